#include "velorin/app/scan/scan_failure.h"

#include "platform/code_page_932.h"

#include <cstdio>

namespace velorin {

bool TScanFailureState::Begin(const TScanBlock& block) {
    // The reset waits for the next scan's first block, so Stop still answers for a finished scan
    // until then.
    if (scanEnded_) {
        failure_ = TTypingFailure::tfNone;
        parseError_ = false;
        text_.clear();
        cut_ = false;
        target_.reset();
    }
    scanEnded_ = block.EndsScan;
    // Cannot wrap below zero: both branches below add at most room bytes, so text_ stays within
    // kMostKeptBytes.
    const std::size_t room = kMostKeptBytes - text_.size();
    if (cut_) {
        // Kept up to where it was cut: the text shown is the scan's beginning, whole.
    } else if (block.Bytes.size() > room) {
        // Cut where no double-byte character is split.
        std::size_t keep = 0;
        const std::string_view bytes = block.Bytes;
        // With 5 bytes of room and three double-byte characters, keep goes to 2, then 4, and stops
        // there because 6 would pass 5.
        while (keep < room) {
            const std::size_t length = plat::IsLeadByte932(static_cast<unsigned char>(bytes[keep])) ? 2 : 1;
            if (keep + length > room) break;
            keep += length;
        }
        text_.append(bytes.substr(0, keep));
        cut_ = true;
    } else {
        text_ += block.Bytes;
    }
    return Stop() == TScanStop::None;
}

TScanStop TScanFailureState::Stop() const {
    if (failure_ != TTypingFailure::tfNone) return TScanStop::Refused;
    return parseError_ ? TScanStop::ParseError : TScanStop::None;
}

std::optional<TFailedScan> TScanFailureState::End(const TScanBlock& block, TTypingFailure failure, bool parseError) {
    // The first stop counts: a scan stopped by a parse error types nothing more, so it has no
    // typing failure to tell, and one with a typing failure keeps it.
    if (Stop() == TScanStop::None) {
        failure_ = failure;
        // A block with both a typing failure and a parse error counts as a typing failure, so its
        // scan is still told.
        parseError_ = parseError && failure == TTypingFailure::tfNone;
    }
    // A scan stopped by a parse error has failure_ at tfNone and so leaves here with nothing to
    // tell.
    if (!block.EndsScan || failure_ == TTypingFailure::tfNone) return std::nullopt;
    return TFailedScan{failure_, text_, cut_};
}

std::string ShownScanText(std::string_view text, bool cut) {
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A first byte at the very end of the text has no partner and falls through to the last
        // branch, which adds it as it is.
        if (plat::IsLeadByte932(byte) && i + 1 < text.size()) {
            shown += text.substr(i, 2);  // its second byte may be any, a control byte not
            ++i;
        } else if (byte == '\r') {
            shown += "[CR]";
        } else if (byte == '\n') {
            shown += "[LF]";
        } else if (byte == '\t') {
            shown += "[TAB]";
        } else if (byte < 0x20 || byte == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "[%02X]", byte);
            shown += hex;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    // U+2026 in code page 932.
    if (cut) shown += "\x81\x63";
    return shown;
}

std::string FailedScanMessage(TTypingFailure reason, std::string_view shownText) {
    std::string message = "読み取ったデータを入力できませんでした。\r\n";
    switch (reason) {
    case TTypingFailure::tfPostRefused:
        message +=
            "入力先のウィンドウがキー入力を受け付けませんでした。ウィンドウが閉じられたか、"
            "管理者として実行されているなど、Velorinより高い権限で動いています。\r\n";
        break;
    case TTypingFailure::tfInputRefused:
        message +=
            "キー入力がWindowsに拒否されました。\r\n"
            "管理者として実行されているアプリケーションなど、Velorinより高い権限で動いている"
            "ウィンドウが前面にあると入力できません。\r\n";
        break;
    case TTypingFailure::tfTargetChanged:
        message +=
            "入力中に前面のウィンドウまたは入力欄が切り替わったため、ほかの場所に入力しないよう"
            "止めました。\r\n";
        break;
    case TTypingFailure::tfNoTarget:
        message +=
            "前面に入力欄がありません(デスクトップが前面にある、または入力欄が選ばれていません)。\r\n"
            "入力したいアプリケーションの入力欄をクリックしてから読み取ってください。\r\n";
        break;
    case TTypingFailure::tfOwnWindow:
        message += "Velorinのウィンドウが前面にあったため、入力しませんでした。\r\n";
        break;
    case TTypingFailure::tfCharacterRefused:
        message += "入力欄が文字を受け付けませんでした(入力できる文字数を超えています)。\r\n";
        break;
    case TTypingFailure::tfCharacterNotTaken:
        message +=
            "入力先のウィンドウは Shift-JIS にない文字(ハングル、簡体字、絵文字など)を受け取れないため、"
            "「?」にならないよう入力しませんでした。\r\n";
        break;
    case TTypingFailure::tfNotWellFormed:
        message +=
            "受信データが UTF-8 として正しくありません(文字にならないバイト、途中で切れた文字)。"
            "リーダーの文字コードの設定と Velorin.ini の [RX_DATA] Encoding を確かめてください。\r\n";
        break;
    case TTypingFailure::tfNone: break;
    }
    message += "このデータの残りは入力されていません(途中まで入力されていることがあります)。\r\n";
    message += "受信データ: ";
    message += shownText;
    return message;
}

}  // namespace velorin
