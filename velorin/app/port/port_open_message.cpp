/*
 * Turns a failed open into what the user sees. OpenFailureOf reduces the exception to a kind and a
 * cause, FailedOpenOutcome sorts it into missing or refused, and the message text follows that
 * choice. PortShown and TrayHint do the same for the tray icon, working from the keeper's
 * condition and last outcome.
 */
#include "velorin/app/port/port_open_message.h"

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

TOpenFailure OpenFailureOf(const std::exception& error) {
    TOpenFailure failure{std::nullopt, error.what()};
    // Any other exception leaves the kind empty, which FailedOpenOutcome then treats as Missing.
    if (const auto* commError = dynamic_cast<const ECommError*>(&error)) failure.Kind = commError->Kind();
    return failure;
}

TOpenOutcome FailedOpenOutcome(const TOpenFailure& failure) {
    if (failure.Kind == cekSettingRefused || failure.Kind == cekTransmitThread) return TOpenOutcome::Refused;
    return TOpenOutcome::Missing;
}

std::string_view ShownCause(const TOpenFailure& failure, std::int32_t bitRate) {
    // When CharTime has no result for the bit rate, the rate itself is named as the cause in place
    // of the transmit thread's error.
    if (failure.Kind == cekTransmitThread && !CharTime(bitRate)) return commmsg::kBitRate;
    return failure.Cause;
}

std::string PortOpenMessage(std::int32_t portNo, const TOpenFailure& failure, std::int32_t bitRate) {
    const std::string_view cause = ShownCause(failure, bitRate);
    if (FailedOpenOutcome(failure) == TOpenOutcome::Missing) {
        std::string text = PortOpenMessage(portNo);
        // The cause is appended only when it is not empty and the kind is not cekCannotOpen, which
        // gets the standard text alone.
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
    // The last outcome counts only while the port is closed. Refused is tested before Several, so
    // a port that refuses its settings is shown as such even when several readers were found.
    if (condition == TPortCondition::Closed && lastOutcome == TOpenOutcome::Refused) return TPortShown::Refused;
    if (condition == TPortCondition::Closed && severalReaders) return TPortShown::Several;
    return TPortShown::Waiting;
}

std::string TrayHint(std::int32_t portNo, TPortShown shown) {
    // The text for Waiting, kept unless one of the branches below replaces it.
    const char* state = " 未接続 (接続を待っています)";
    if (shown == TPortShown::Connected) {
        state = " 接続中";
    } else if (shown == TPortShown::Refused) {
        state = " 未接続 (ポートが設定を受け付けません)";
    } else if (shown == TPortShown::Several) {
        state = " 未接続 (同じ機種のリーダーが複数あるため待っています)";
    }
    return "Velorin " + PortName(portNo) + state;
}

}  // namespace velorin
