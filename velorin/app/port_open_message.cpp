#include "velorin/app/port_open_message.h"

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

}  // namespace velorin
