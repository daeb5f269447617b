#pragma once
// The scan's last step: where each block goes (the details page's sample field, the receive box,
// typing, nowhere), what its journal line says, and whether a notice comes. Portable: the window
// lends it the receive box, the typist, the journal and the notices (TScanRouteSeam) and keeps
// the Win32 calls. Main thread only.
// Owns: the scan failure state (a scan with a typing failure types no more and is told once) and
// the block being typed, for the session's end.
// Promises:
//   - Where a block goes is decided once, before its typing starts: into the sample field when
//     the settings window is shown and the field takes it, into the receive box while the window
//     is shown, otherwise typed into the focused application.
//   - The receive box shows what the reader sent, not what a rule would make of it.
//   - A journal line a block, when the journal is on: its outcome as the typing ended. None when
//     the session ended during its typing (the session's end journals it: TakeBlockBeingTyped).
//   - A notice a failed scan, once all of it is in; a count's error at once. None once the
//     session has ended.

#include "velorin/app/journal/journal_lines.h"
#include "velorin/app/scan/scan_assembler.h"
#include "velorin/app/scan/scan_failure.h"
#include "velorin/app/scan/scan_notices.h"
#include "velorin/app/scan/scan_shaping.h"
#include "velorin/sendkey/key_action.h"
#include "velorin/sendkey/typing_failure.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

// What the route asks of the window.
class TScanRouteSeam {
public:
    // The receive box and the details page's sample field.
    virtual bool SettingsWindowShown() = 0;
    // Whether the details page (open, its sample field focused) takes the block: `bytes` UTF-8
    // when `utf8`, else code page 932.
    virtual bool SampleFieldTakes(std::string_view bytes, bool beginsScan, bool utf8) = 0;
    virtual std::string ReceiveBoxText() = 0;                    // UTF-8
    virtual void ShowInReceiveBox(const std::string& text) = 0;  // the whole box's text, its end shown
    // Code page 932 to UTF-8, as the system converts it.
    virtual std::string AnsiToUtf8(std::string_view ansi) = 0;
    // The typist, as SendKeys types (its failures, its parse end, the controls it went into; a
    // count that is no integer raises plat::EConvertError).
    virtual TTypingFailure TypeKeys(std::string_view keys, std::optional<TTypingTarget>* scanTarget,
                                    TKeyParseEnd* parseEnd, std::vector<std::string>* controls,
                                    TKeyTextEncoding encoding) = 0;
    // The journal: whether it is on, the window in front for its line, the line.
    virtual bool JournalOn() = 0;
    virtual TJournalWindow DescribeForegroundWindow() = 0;
    virtual void JournalBlock(const TScanBlock& block, std::string_view outcome, std::string_view typedKeys = {}) = 0;
    // The notices: a text named for the block's reader (with several readers), and a failed
    // scan's notice (`shownScan`: UTF-8).
    virtual std::string NamedForReader(const TScanBlock& block, std::string_view text) = 0;
    virtual void TellFailedScan(TScanNoticeKind kind, const std::string& message, const std::string& shownScan) = 0;
    // The session has ended (Windows is shutting down), or the program is ending.
    virtual bool SessionEnded() = 0;
    virtual bool ProgramEnding() = 0;

protected:
    ~TScanRouteSeam() = default;
};

class TScanRoute {
public:
    explicit TScanRoute(TScanRouteSeam& seam) : seam_(seam) {}

    // Shows or types `block` with its reader's `shaping` and line ends, journals it, tells a
    // failed scan. Raises what the typist raises but a count's error (told here).
    void Route(const TScanBlock& block, TScanShaping& shaping, bool addCR, bool addLF);
    // The block being typed (none between blocks), and taken: the session's end journals it.
    const TScanBlock* BlockBeingTyped() const { return blockBeingTyped_; }
    const TScanBlock* TakeBlockBeingTyped();
    // The start of what the block's scan sent, as the failed scan's notice shows it (UTF-8).
    std::string ShownBlockText(const TScanBlock& block);

private:
    TScanRouteSeam& seam_;
    TScanFailureState scanFailureState_;
    const TScanBlock* blockBeingTyped_ = nullptr;
};

}  // namespace velorin
