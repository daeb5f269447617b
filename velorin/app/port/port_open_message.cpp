/*
 * Turns what is known of a port into the texts the user reads: the box for a failed open, the tray
 * tooltip, the menu's status line and a reader's name. A caught exception is first reduced to a
 * kind and a message; the kind alone then picks refused or missing, and with it the wording of the
 * box. Separately, the port's condition and last outcome become one shown state, which a long and
 * a short word table put into words. The functions keep no state between calls.
 */
#include "velorin/app/port/port_open_message.h"

#include "platform/utf8.h"
#include "velorin/commx/comm_config.h"
#include "velorin/commx/comm_types.h"

namespace velorin {

namespace {

std::string PortName(std::int32_t portNo) { return "COM" + std::to_string(portNo); }

}  // namespace

std::string PortOpenMessage(std::int32_t portNo) {
    return PortName(portNo) +
           " ポートは現在存在しません。\rUSB仮想COMポートを使用する機器を利用するときはVelorinを起動\r"
           "する前に機器を接続して仮想COMポートを作らせておく必要があります。\r\r"
           "機器を接続後[OK]をクリックしてこのメッセージボックスを閉じます\r"
           "タスクトレイ内にあるＣＯＭアイコンを右クリックし設定画面表示を\r"
           "クリックします。COMポート名から設定したいポートを選択して\r"
           "[閉じてタスクトレイへ常駐]をクリックします。この設定は保存されます。";
}

// The message is copied into the result, so the failure can outlive the catch block that made it.
// An exception that is not an ECommError leaves Kind empty, which FailedOpenOutcome reads as
// missing.
TOpenFailure OpenFailureOf(const std::exception& error) {
    TOpenFailure failure{std::nullopt, error.what()};
    if (const auto* commError = dynamic_cast<const ECommError*>(&error)) failure.Kind = commError->Kind();
    return failure;
}

TOpenOutcome FailedOpenOutcome(const TOpenFailure& failure) {
    if (failure.Kind == cekSettingRefused || failure.Kind == cekTransmitThread) return TOpenOutcome::Refused;
    return TOpenOutcome::Missing;
}

// The view returned may point into failure.Cause, so the failure must outlive its use.
std::string_view ShownCause(const TOpenFailure& failure, std::int32_t bitRate) {
    if (failure.Kind == cekTransmitThread && !CharTime(bitRate)) return commmsg::kBitRate;
    return failure.Cause;
}

std::string PortOpenMessage(std::int32_t portNo, const TOpenFailure& failure, std::int32_t bitRate) {
    const std::string_view cause = ShownCause(failure, bitRate);
    if (FailedOpenOutcome(failure) == TOpenOutcome::Missing) {
        std::string text = PortOpenMessage(portNo);
        // An empty Kind differs from cekCannotOpen too, so an error from outside the serial
        // component does get its cause line.
        if (!cause.empty() && failure.Kind != cekCannotOpen) text.append("\r\r原因: ").append(cause);
        return text;
    }
    return std::string(cause) + "\r" + PortName(portNo) +
           " ポートはありますが、設定を受け付けませんでした。\r\r"
           "[OK]をクリックしてこのメッセージボックスを閉じます\r"
           "タスクトレイ内にあるＣＯＭアイコンを右クリックし設定画面表示を\r"
           "クリックします。ポートの設定を選び直して\r"
           "[閉じてタスクトレイへ常駐]をクリックします。この設定は保存されます。";
}

TPortShown PortShown(TPortCondition condition, TOpenOutcome lastOutcome, bool severalReaders) {
    // A gone port is still open: it waits like a missing one until the keeper has closed it.
    if (condition == TPortCondition::Open) return TPortShown::Connected;
    // The last outcome counts only while the port is closed. Refused is tested before several, so
    // it wins when both hold.
    if (condition == TPortCondition::Closed && lastOutcome == TOpenOutcome::Refused) return TPortShown::Refused;
    if (condition == TPortCondition::Closed && severalReaders) return TPortShown::Several;
    return TPortShown::Waiting;
}

namespace {

const char* LongState(TPortShown shown) {
    switch (shown) {
    case TPortShown::Connected: return " 接続中";
    case TPortShown::Refused: return " 未接続 (ポートが設定を受け付けません)";
    case TPortShown::Several: return " 未接続 (同じ機種のリーダーが複数あるため待っています)";
    case TPortShown::Waiting: break;
    }
    return " 未接続 (接続を待っています)";
}

const char* ShortState(TPortShown shown) {
    switch (shown) {
    case TPortShown::Connected: return " 接続中";
    case TPortShown::Refused: return " 設定不可";
    case TPortShown::Several: return " 複数";
    case TPortShown::Waiting: break;
    }
    return " 未接続";
}

// UTF-16 units of a UTF-8 text: one a character, two for one beyond the BMP.
std::size_t Utf16Units(std::string_view text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes (10xxxxxx) add nothing, so a character is counted once, at its lead
        // byte. A lead byte from 0xF0 up starts a four-byte character, a surrogate pair in UTF-16.
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The first `most` UTF-16 units of a UTF-8 text, cut between characters.
std::string FirstUnits(std::string_view text, std::size_t most) {
    std::size_t units = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t next = end + 1;
        while (next < text.size() && plat::IsUtf8Continuation(static_cast<std::uint8_t>(text[next]))) ++next;
        const std::size_t width = static_cast<unsigned char>(text[end]) >= 0xF0 ? 2 : 1;
        if (units + width > most) break;
        units += width;
        // Moves on only once the whole character fits: with one unit left, a character of two
        // units is dropped entirely.
        end = next;
    }
    return std::string(text.substr(0, end));
}

}  // namespace

std::string TrayHint(std::int32_t portNo, TPortShown shown) { return "Velorin " + PortName(portNo) + LongState(shown); }

std::string ReadersTrayHint(const std::vector<TReaderShown>& readers, std::string_view note) {
    // Long words first, then short. Five waiting readers on one-digit ports take 7 + 5 * 24 = 127
    // units and just fit without a note; a sixth makes 151, and the short words bring that down to
    // 7 + 6 * 12 = 79.
    for (const auto state : {LongState, ShortState}) {
        std::string hint = "Velorin";
        for (const TReaderShown& reader : readers) {
            hint.append("\n").append(std::to_string(reader.Number)).append(": ");
            hint.append(PortName(reader.PortNo)).append(state(reader.Shown));
        }
        hint += note;
        if (Utf16Units(hint) <= kTrayHintMost) return hint;
        // One unit is kept back for the ellipsis. The cut takes the end of the text, so the note
        // is lost first.
        if (state == ShortState) return FirstUnits(hint, kTrayHintMost - 1) + "…";
    }
    return {};
}

std::string ReaderStatusLine(const TReaderShown& reader) {
    return "リーダー" + std::to_string(reader.Number) + " " + PortName(reader.PortNo) + LongState(reader.Shown);
}

std::string ReaderName(int number, std::int32_t portNo) {
    return "リーダー" + std::to_string(number) + " (" + PortName(portNo) + ")";
}

}  // namespace velorin
