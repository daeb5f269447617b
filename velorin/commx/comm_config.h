#pragma once
// The driver configuration record and time-outs as the component builds them from its settings,
// and the other values derived from settings: the flow-control flag word, the XON/XOFF limits,
// the character time and the device name. Portable; the Win32 driver copies the records into
// DCB and COMMTIMEOUTS, whose layouts they share.

#include "velorin/commx/comm_types.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velorin {

// Member for member the Win32 DCB (28 bytes); the bit fields are one 32-bit word here.
struct TCommConfig {
    std::uint32_t DCBlength = 28;
    std::uint32_t BaudRate = 0;
    std::uint32_t Flags = 0;
    std::uint16_t wReserved = 0;
    std::uint16_t XonLim = 0;
    std::uint16_t XoffLim = 0;
    std::uint8_t ByteSize = 0;
    std::uint8_t Parity = 0;
    std::uint8_t StopBits = 0;
    char XonChar = 0;
    char XoffChar = 0;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
    std::uint16_t wReserved1 = 0;

    bool operator==(const TCommConfig&) const = default;
};
static_assert(sizeof(TCommConfig) == 28);

struct TCommTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;

    bool operator==(const TCommTimeouts&) const = default;
};

// Bits of TCommConfig::Flags, as DCB lays out its bit fields.
namespace dcbflag {
inline constexpr std::uint32_t fBinary = 1u << 0;
inline constexpr std::uint32_t fParity = 1u << 1;
inline constexpr std::uint32_t fOutxCtsFlow = 1u << 2;
inline constexpr std::uint32_t fOutxDsrFlow = 1u << 3;
inline constexpr int kDtrControlShift = 4;  // two bits
inline constexpr std::uint32_t fDsrSensitivity = 1u << 6;
inline constexpr std::uint32_t fTXContinueOnXoff = 1u << 7;
inline constexpr std::uint32_t fOutX = 1u << 8;
inline constexpr std::uint32_t fInX = 1u << 9;
inline constexpr std::uint32_t fErrorChar = 1u << 10;
inline constexpr std::uint32_t fNull = 1u << 11;
inline constexpr int kRtsControlShift = 12;  // two bits
inline constexpr std::uint32_t fAbortOnError = 1u << 14;
}  // namespace dcbflag

inline constexpr std::uint32_t kDtrControlDisable = 0, kDtrControlEnable = 1, kDtrControlHandshake = 2;
inline constexpr std::uint32_t kRtsControlDisable = 0, kRtsControlEnable = 1, kRtsControlHandshake = 2;

// The whole flag word for a flow-control setting; values outside the enumeration act as cfcNone.
std::uint32_t FlowControlFlags(TCommFlowCtrls flow);
// XonLim and XoffLim: a quarter of the input queue size, low 16 bits of the quotient.
std::uint16_t FlowControlLimit(std::int32_t bufLenReceive);
// The DCB parity and stop-bit members, or nothing for a value outside the enumeration.
std::optional<std::uint8_t> ParityMember(TCommParityBits parity);
std::optional<std::uint8_t> StopBitsMember(TCommStopBits stopBits);

// Milliseconds of one character at ten bits, plus one; nothing below 10 bit/s.
std::optional<int> CharTime(std::int32_t bitRate);

// "\\.\COM" and the port number in decimal; nothing when the number has more than 8
// characters, as the name must fit 15 characters.
std::optional<std::string> DeviceName(std::int32_t portNo);

// The time-outs for the stored settings: a read or a write may take the given time in total.
TCommTimeouts PortTimeouts(std::int32_t timeOutReceive, std::int32_t timeOutTrans);

}  // namespace velorin
