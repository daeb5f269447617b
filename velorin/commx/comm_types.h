#pragma once
// The serial component's vocabulary, shared by the component and its users:
// - the setting enumerations (parity, stop bits, flow control);
// - the event types, raised on the owner thread while the port is open;
// - ECommError, the one error the component raises: a kind to decide by and a fixed message
//   (UTF-8, from commmsg) to show;
// - the notification numbers and the Win32 driver constants it uses, with Win32's values.
// Portable: no Windows header here.

#include "platform/errors.h"

#include <cstdint>
#include <functional>
#include <string>

namespace velorin {

class TCustomCommX;

enum TCommParityBits : std::uint8_t { cpbNone = 0, cpbOdd = 1, cpbEven = 2 };
enum TCommStopBits : std::uint8_t { csb1 = 0, csb1p5 = 1, csb2 = 2 };
enum TCommFlowCtrls : std::uint8_t {
    cfcRtsCts = 0,    // RTS/CTS hardware handshake
    cfcDtrDsr = 1,    // DTR/DSR hardware handshake
    cfcXonXoff = 2,   // XON/XOFF software handshake
    cfcHalfHigh = 3,  // half duplex, RTS raised while sending
    cfcHalfLow = 4,   // half duplex, RTS lowered while sending
    cfcNone = 5,
};

// Events are raised on the owner thread only, while the port is open.
using TCommReceiveEvent = std::function<void(TCustomCommX* sender, int receiveSize)>;
using TCommBreakEvent = std::function<void(TCustomCommX* sender)>;
using TCommErrEvent = std::function<void(TCustomCommX* sender, int errorState)>;
// The port stopped answering (its device was unplugged): raised once per open; the port stays
// open (and dead) until Close.
using TCommGoneEvent = std::function<void(TCustomCommX* sender)>;

// What failed: the kind to decide by (a missing port, a refusing one), the message only to show.
enum TCommErrorKind : std::uint8_t {
    cekCannotOpen = 0,      // the port could not be opened: absent, held elsewhere, or no such name
    cekSettingRefused = 1,  // the driver refused a setting: queue sizes, a configuration field, time-outs
    cekAlreadyOpen = 2,     // Open on a port that is open, or opening
    cekTransmitThread = 3,  // the transmit thread: a bit rate below 10 bit/s (no character time), or no thread
    cekReceiveThread = 4,   // the receive thread could not be made
};

// The only error the component raises itself: a kind and a fixed message (commmsg).
class ECommError : public plat::Exception {
public:
    ECommError(TCommErrorKind kind, const std::string& message) : plat::Exception(message), kind_(kind) {}
    TCommErrorKind Kind() const { return kind_; }

private:
    TCommErrorKind kind_;
};

namespace commmsg {
inline constexpr const char* kBufferSizes = "通信用ポートのバッファを準備できませんでした";
inline constexpr const char* kBitRate = "通信速度の設定でエラーが発生しました";
inline constexpr const char* kCharSize = "通信ビット数の設定でエラーが発生しました";
inline constexpr const char* kParity = "通信パリティチェックの設定でエラーが発生しました";
inline constexpr const char* kStopBits = "通信ストップビット数の設定でエラーが発生しました";
inline constexpr const char* kFlowCtrl = "通信フロー制御の設定で失敗しました";
inline constexpr const char* kTimeouts = "通信タイムアウト時間の設定で失敗しました";
inline constexpr const char* kXonChar = "Ｘｏｎ文字の設定でエラーが発生しました";
inline constexpr const char* kXoffChar = "Ｘｏｆｆ文字の設定でエラーが発生しました";
inline constexpr const char* kAlreadyOpen = "ポートは、すでにオープンされています";
inline constexpr const char* kCannotOpen = "ポートをオープンできませんでした";
inline constexpr const char* kTransmitThread = "送信用スレッドを生成できませんでした";
inline constexpr const char* kReceiveThread = "受信用スレッドを生成できませんでした";
}  // namespace commmsg

// Notifications to the component's window (sent) and messages to the transmit thread (posted).
// The same numbers serve both queues.
inline constexpr std::uint32_t CXM_RECEIVE = 0x500;
inline constexpr std::uint32_t CXM_BREAK = 0x501;
inline constexpr std::uint32_t CXM_ERROR = 0x502;
inline constexpr std::uint32_t CXM_GONE = 0x503;  // not waited for: its handler may close the port
inline constexpr std::uint32_t CXM_SEND = 0x500;
inline constexpr std::uint32_t CXM_WAKE = 0x501;

// Driver constants, with the values Win32 gives them.
inline constexpr std::uint32_t kEvRxChar = 0x0001;
inline constexpr std::uint32_t kEvBreak = 0x0040;
inline constexpr std::uint32_t kEvErr = 0x0080;
inline constexpr std::uint32_t kCommEventMask = kEvRxChar | kEvBreak | kEvErr;  // 0x00C1

inline constexpr std::uint32_t kCeOverrun = 0x0002;
inline constexpr std::uint32_t kCeRxParity = 0x0004;
inline constexpr std::uint32_t kCeFrame = 0x0008;
inline constexpr std::uint32_t kCeBreak = 0x0010;
inline constexpr std::uint32_t kReportedErrors = kCeOverrun | kCeRxParity | kCeFrame;  // 0x000E

inline constexpr std::uint32_t kPurgeTxAbort = 0x0001;
inline constexpr std::uint32_t kPurgeRxAbort = 0x0002;
inline constexpr std::uint32_t kPurgeTxClear = 0x0004;
inline constexpr std::uint32_t kPurgeRxClear = 0x0008;
inline constexpr std::uint32_t kPurgeTransmit = kPurgeTxAbort | kPurgeTxClear;
inline constexpr std::uint32_t kPurgeReceive = kPurgeRxAbort | kPurgeRxClear;

inline constexpr std::uint32_t kSetRts = 3;
inline constexpr std::uint32_t kClrRts = 4;
inline constexpr std::uint32_t kSetDtr = 5;
inline constexpr std::uint32_t kClrDtr = 6;

// At most this many blocks are handed to the transmit thread and not yet done with.
inline constexpr int kMaxPendingBlocks = 32;

}  // namespace velorin
