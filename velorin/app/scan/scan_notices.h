#pragma once
// Failed scans told in notices, one notice a kind of failure. Portable; texts are UTF-8.
// Owns: how many failures of each kind the notice now up has told.
// Promises:
//   - The first failure of a kind (or the first after its notice was closed) is told with its
//     own text, exactly as a notice of its own would tell it.
//   - Each later one, while that notice is up, updates it in place: its first line with the count
//     ("読み取ったデータを入力できませんでした (12 件)。"), the rest of the latest failure's text,
//     the latest scan's text when that text does not hold it, and where the journal is (which
//     holds a line for every scan).
//   - So however many scans fail while nobody is at the desk, the notices are as many as the
//     kinds, each answered with one click.

#include "velorin/sendkey/typing_failure.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velorin {

enum class TScanNoticeKind : std::uint8_t {
    snUnclosedBrace,  // "不正な文字があります"
    snBadCount,       // a count that is no integer, or above the bound
    snPostRefused,    // the typing failures (TTypingFailure), one kind each
    snInputRefused,
    snTargetChanged,
    snNoTarget,
    snOwnWindow,
    snCharacterRefused,   // a full field did not take a character
    snCharacterNotTaken,  // an ANSI window and a character without a Shift-JIS form
    snNotWellFormed,      // a block not valid in its encoding
};
inline constexpr std::size_t kScanNoticeKinds = 10;

// The kind of a scan that failed with `failure` (not tfNone).
TScanNoticeKind NoticeKindOf(TTypingFailure failure);

class TScanNotices {
public:
    struct TNotice {
        std::string Text;
        bool New = true;  // a notice to make; false: the kind's notice is updated with Text
        int Count = 1;    // failures it tells
    };
    // One more failure of `kind`: `message` is its own notice's text, `shownScan` the scan's text
    // as shown (ShownScanText, UTF-8; empty when not known), `journalFolder` where the journal
    // writes (empty: it is off). `stillUp`: the kind's notice is still shown.
    TNotice Add(TScanNoticeKind kind, std::string_view message, std::string_view shownScan, bool stillUp,
                std::string_view journalFolder);

private:
    std::array<int, kScanNoticeKinds> counts_{};
};

// `message` told for the `count`th time (see TScanNotices::Add).
std::string CountedNoticeText(std::string_view message, int count, std::string_view shownScan,
                              std::string_view journalFolder);

}  // namespace velorin
