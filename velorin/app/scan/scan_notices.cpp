#include "velorin/app/scan/scan_notices.h"

namespace velorin {

TScanNoticeKind NoticeKindOf(TTypingFailure failure) {
    switch (failure) {
    case TTypingFailure::tfPostRefused: return TScanNoticeKind::snPostRefused;
    case TTypingFailure::tfInputRefused: return TScanNoticeKind::snInputRefused;
    case TTypingFailure::tfTargetChanged: return TScanNoticeKind::snTargetChanged;
    case TTypingFailure::tfNoTarget: return TScanNoticeKind::snNoTarget;
    case TTypingFailure::tfCharacterRefused: return TScanNoticeKind::snCharacterRefused;
    case TTypingFailure::tfCharacterNotTaken: return TScanNoticeKind::snCharacterNotTaken;
    case TTypingFailure::tfNotWellFormed: return TScanNoticeKind::snNotWellFormed;
    case TTypingFailure::tfOwnWindow:
    case TTypingFailure::tfNone: break;
    }
    return TScanNoticeKind::snOwnWindow;
}

TScanNotices::TNotice TScanNotices::Add(TScanNoticeKind kind, std::string_view message, std::string_view shownScan,
                                        bool stillUp, std::string_view journalFolder) {
    int& count = counts_[static_cast<std::size_t>(kind)];
    count = stillUp ? count + 1 : 1;
    if (count == 1) return {std::string(message), true, 1};
    return {CountedNoticeText(message, count, shownScan, journalFolder), false, count};
}

std::string CountedNoticeText(std::string_view message, int count, std::string_view shownScan,
                              std::string_view journalFolder) {
    const std::size_t lineEnd = message.find("\r\n");
    std::string_view first = message.substr(0, lineEnd);
    const std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : message.substr(lineEnd);
    constexpr std::string_view kFullStop = "。";
    const bool stop = first.ends_with(kFullStop);
    if (stop) first.remove_suffix(kFullStop.size());
    std::string text(first);
    text.append(" (").append(std::to_string(count)).append(" 件)");
    if (stop) text.append(kFullStop);
    text.append(rest);
    if (!shownScan.empty() && message.find(shownScan) == std::string_view::npos) {
        text.append("\r\n最後の受信データ: ").append(shownScan);
    }
    if (!journalFolder.empty()) {
        text.append("\r\n\r\nすべてのスキャンは受信ログにあります: ").append(journalFolder);
    }
    return text;
}

}  // namespace velorin
