#pragma once
// The scan failure state: what became of the typing of the scan at hand, block by block.
// Portable; the text stays code page 932 until it is shown.
// Owns: the scan's typing failure, whether a block of it had a parse error, its text as received
// (up to kMostKeptBytes), and the target its typing began with.
// Promises:
//   - After a typing failure none of the scan's later blocks is typed; the scan is told once, when
//     its last block has come, with its text so that it can be typed by hand.
//   - After a parse error (a scan cut into blocks by a bound) none of its later blocks is typed
//     either, and nothing more is told: the parse error had its own box.
//   - The next scan starts afresh.

#include "velorin/app/scan/scan_assembler.h"
#include "velorin/sendkey/typing_failure.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velorin {

// Why a block was not typed.
enum class TScanStop : std::uint8_t {
    None,        // it is typed
    Refused,     // an earlier block of its scan had a typing failure
    ParseError,  // an earlier block of its scan had a parse error
};

// A scan with a typing failure, to be told.
struct TFailedScan {
    TTypingFailure Reason = TTypingFailure::tfNone;
    std::string Text;  // its bytes as received, the first kMostKeptBytes of them
    bool Cut = false;  // more came than Text holds
};

class TScanFailureState {
public:
    // More than a person will type by hand, and what a message box can still show.
    static constexpr std::size_t kMostKeptBytes = 1000;

    // A block is about to be handled (typed or shown): notes its bytes as part of its scan.
    // False when it is not to be typed: an earlier block of its scan had a typing failure or a
    // parse error (Stop says which).
    bool Begin(const TScanBlock& block);
    // Why the block that Begin refused is not typed.
    TScanStop Stop() const;
    // The block has been typed with `failure` (tfNone when all went in, or when it was not
    // typed); `parseError` when its text had a parse error (its box already told). The scan to
    // tell about, once its last block is in: never one stopped by a parse error.
    std::optional<TFailedScan> End(const TScanBlock& block, TTypingFailure failure, bool parseError = false);
    // What was in front when the scan's typing began, for the typing of its later blocks.
    std::optional<TTypingTarget>& Target() { return target_; }

private:
    bool scanEnded_ = true;  // the last block handled ended its scan: the next begins another
    TTypingFailure failure_ = TTypingFailure::tfNone;
    bool parseError_ = false;  // a block of the scan had a parse error
    std::string text_;
    bool cut_ = false;
    std::optional<TTypingTarget> target_;
};

// A scan's text for a message box, still ANSI: control characters spelled out ("[CR]", "[LF]",
// "[TAB]", others as "[1B]"), "…" after a cut one.
std::string ShownScanText(std::string_view text, bool cut);

// The box's text (UTF-8) for a scan that was not typed: what happened, why, and `shownText` (the
// scan's text as ShownScanText makes it, in UTF-8).
std::string FailedScanMessage(TTypingFailure reason, std::string_view shownText);

}  // namespace velorin
