#include "velorin/commx/comm_settings.h"

namespace velorin {

void TCommSettings::SendConfig(const char* messageOnRefusal) {
    if (!driver_.SetCommState(port_, portConfig_)) throw ECommError(cekSettingRefused, messageOnRefusal);
}

void TCommSettings::ApplyBitRate() {
    portConfig_.BaudRate = static_cast<std::uint32_t>(bitRate_);
    SendConfig(commmsg::kBitRate);
    BitRateApplied();
}

void TCommSettings::ApplyCharSize() {
    portConfig_.ByteSize = static_cast<std::uint8_t>(charSize_);
    SendConfig(commmsg::kCharSize);
}

void TCommSettings::ApplyParityBit() {
    const auto member = ParityMember(parityBit_);
    if (!member) return;  // outside the enumeration: the driver keeps what it has
    portConfig_.Parity = *member;
    SendConfig(commmsg::kParity);
}

void TCommSettings::ApplyStopBit() {
    const auto member = StopBitsMember(stopBit_);
    if (!member) return;
    portConfig_.StopBits = *member;
    SendConfig(commmsg::kStopBits);
}

void TCommSettings::ApplyFlowCtrl() {
    portConfig_.Flags = FlowControlFlags(FlowCtrl());
    portConfig_.XonLim = FlowControlLimit(bufLenReceive_);
    portConfig_.XoffLim = FlowControlLimit(bufLenReceive_);
    SendConfig(commmsg::kFlowCtrl);
}

void TCommSettings::ApplyXonChar() {
    portConfig_.XonChar = xonChar_;
    SendConfig(commmsg::kXonChar);
}

void TCommSettings::ApplyXoffChar() {
    portConfig_.XoffChar = xoffChar_;
    SendConfig(commmsg::kXoffChar);
}

void TCommSettings::ApplyTimeouts() {
    if (!IsOpen()) return;
    if (!driver_.SetCommTimeouts(port_, PortTimeouts(timeOutReceive_, timeOutTrans_))) {
        throw ECommError(cekSettingRefused, commmsg::kTimeouts);
    }
}

void TCommSettings::ApplyBufferSizes() {
    if (!IsOpen()) return;
    if (!driver_.SetupComm(port_, bufLenReceive_, bufLenTrans_)) {
        throw ECommError(cekSettingRefused, commmsg::kBufferSizes);
    }
}

void TCommSettings::ConfigurePort() {
    ApplyBufferSizes();
    driver_.PurgeComm(port_, kPurgeTransmit);
    driver_.PurgeComm(port_, kPurgeReceive);
    // Fields no setting touches (error, end-of-file and event characters) keep the driver's.
    driver_.GetCommState(port_, portConfig_);
    portConfig_.DCBlength = sizeof(TCommConfig);
    ApplyBitRate();
    ApplyCharSize();
    ApplyParityBit();
    ApplyStopBit();
    ApplyFlowCtrl();
    ApplyTimeouts();
    ApplyXonChar();
    ApplyXoffChar();
    driver_.SetCommMask(port_, kCommEventMask);
}

void TCommSettings::SetBitRate(std::int32_t value) {
    bitRate_ = value;
    if (IsOpen()) ApplyBitRate();
}

void TCommSettings::SetCharSize(std::int32_t value) {
    charSize_ = value;
    if (IsOpen()) ApplyCharSize();
}

void TCommSettings::SetParityBit(TCommParityBits value) {
    parityBit_ = value;
    if (IsOpen()) ApplyParityBit();
}

void TCommSettings::SetStopBit(TCommStopBits value) {
    stopBit_ = value;
    if (IsOpen()) ApplyStopBit();
}

void TCommSettings::SetFlowCtrl(TCommFlowCtrls value) {
    flowCtrl_.store(value, std::memory_order_relaxed);
    FlowCtrlStored();
    if (IsOpen()) ApplyFlowCtrl();
}

void TCommSettings::SetTimeOutTrans(std::int32_t value) {
    timeOutTrans_ = value;
    ApplyTimeouts();
}

void TCommSettings::SetTimeOutReceive(std::int32_t value) {
    timeOutReceive_ = value;
    ApplyTimeouts();
}

void TCommSettings::SetXonChar(char value) {
    xonChar_ = value;
    if (IsOpen()) ApplyXonChar();
}

void TCommSettings::SetXoffChar(char value) {
    xoffChar_ = value;
    if (IsOpen()) ApplyXoffChar();
}

void TCommSettings::SetBufLenTrans(std::int32_t value) {
    bufLenTrans_ = value;
    ApplyBufferSizes();
}

void TCommSettings::SetBufLenReceive(std::int32_t value) {
    bufLenReceive_ = value;
    if (!IsOpen()) return;
    ApplyBufferSizes();
    ApplyFlowCtrl();  // the XON/XOFF limits follow the new size
}

}  // namespace velorin
