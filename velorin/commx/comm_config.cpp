#include "velorin/commx/comm_config.h"

namespace velorin {

std::uint32_t FlowControlFlags(TCommFlowCtrls flow) {
    using namespace dcbflag;
    // fParity is set whatever the parity setting; every flag not named here stays clear.
    const std::uint32_t common = fBinary | fParity;
    const auto dtr = [](std::uint32_t v) { return v << kDtrControlShift; };
    const auto rts = [](std::uint32_t v) { return v << kRtsControlShift; };
    switch (flow) {
    case cfcRtsCts:
        return common | fOutxCtsFlow | dtr(kDtrControlEnable) | rts(kRtsControlHandshake);
    case cfcDtrDsr:
        return common | fOutxDsrFlow | dtr(kDtrControlHandshake) | rts(kRtsControlEnable);
    case cfcXonXoff:
        return common | fOutX | fInX | dtr(kDtrControlEnable) | rts(kRtsControlEnable);
    case cfcHalfHigh:
        // RTS rests low and the transmit thread raises it around each batch.
        return common | dtr(kDtrControlEnable) | rts(kRtsControlDisable);
    case cfcHalfLow:
    case cfcNone:
    default:
        return common | dtr(kDtrControlEnable) | rts(kRtsControlEnable);
    }
}

std::uint16_t FlowControlLimit(std::int32_t bufLenReceive) {
    return static_cast<std::uint16_t>(bufLenReceive / 4);
}

std::optional<std::uint8_t> ParityMember(TCommParityBits parity) {
    switch (parity) {
    case cpbNone: return 0;  // NOPARITY
    case cpbOdd: return 1;   // ODDPARITY
    case cpbEven: return 2;  // EVENPARITY
    }
    return std::nullopt;
}

std::optional<std::uint8_t> StopBitsMember(TCommStopBits stopBits) {
    switch (stopBits) {
    case csb1: return 0;    // ONESTOPBIT
    case csb1p5: return 1;  // ONE5STOPBITS
    case csb2: return 2;    // TWOSTOPBITS
    }
    return std::nullopt;
}

std::optional<int> CharTime(std::int32_t bitRate) {
    if (bitRate < 10) return std::nullopt;
    return 1000 / (bitRate / 10) + 1;
}

std::optional<std::string> DeviceName(std::int32_t portNo) {
    std::string number = std::to_string(portNo);
    if (number.size() > 8) return std::nullopt;
    return "\\\\.\\COM" + number;
}

TCommTimeouts PortTimeouts(std::int32_t timeOutReceive, std::int32_t timeOutTrans) {
    TCommTimeouts t;
    t.ReadIntervalTimeout = 0xFFFFFFFF;
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = static_cast<std::uint32_t>(timeOutReceive);
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = static_cast<std::uint32_t>(timeOutTrans);
    return t;
}

}  // namespace velorin
