/*
 * Composes the port-open error text and the tray tooltip from the port number; the overload with a
 * cause extends the plain message, so both share one wording.
 */
#include "velorin/app/port_open_message.h"

#include "velorin/commx/comm_types.h"

namespace velorin {

std::string PortOpenMessage(std::int32_t portNo) {
    return "COM" + std::to_string(portNo) +
           " ポートは現在存在しません。\rUSB仮想COMポートを使用する機器を利用するときはVelorinを起動\r"
           "する前に機器を接続して仮想COMポートを作らせておく必要があります。\r\r"
           "機器を接続後[OK]をクリックしてこのメッセージボックスを閉じます\r"
           "タスクトレイ内にあるＣＯＭアイコンを右クリックし設定画面表示を\r"
           "クリックします。COMポート名から設定したいポートを選択して\r"
           "[閉じてタスクトレイへ常駐]をクリックします。この設定は保存されます。";
}

std::string PortOpenMessage(std::int32_t portNo, std::string_view cause) {
    std::string text = PortOpenMessage(portNo);
    // A cause equal to kCannotOpen adds nothing, so the result is then the same as the
    // one-argument overload's.
    if (!cause.empty() && cause != commmsg::kCannotOpen) text.append("\r\r原因: ").append(cause);
    return text;
}

std::string TrayHint(std::int32_t portNo, bool connected) {
    return "Velorin COM" + std::to_string(portNo) + (connected ? " 接続中" : " 未接続 (接続を待っています)");
}

}  // namespace velorin
