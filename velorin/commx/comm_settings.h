#pragma once
// The port settings of the serial component and how each reaches the driver. Writing a setting
// stores it; while the port is open it is applied at once: the whole configuration record goes
// to the driver again, so a refused value is sent (and refused) again with every later write
// until it is corrected. A refusal raises ECommError with the setting's message and leaves the
// port open. Owner thread only. Portable: the driver is reached through CommDriver.

#include "velorin/commx/comm_config.h"
#include "velorin/commx/comm_driver.h"
#include "velorin/commx/comm_types.h"

#include <atomic>
#include <cstdint>

namespace velorin {

class TCommSettings {
public:
    explicit TCommSettings(CommDriver& driver) : driver_(driver) {}
    virtual ~TCommSettings() = default;
    TCommSettings(const TCommSettings&) = delete;
    TCommSettings& operator=(const TCommSettings&) = delete;

    // The open port, or kInvalidPort.
    PortHandle Handle() const { return port_; }
    bool IsOpen() const { return port_ != kInvalidPort; }

    std::int32_t PortNo() const { return portNo_; }
    std::int32_t BitRate() const { return bitRate_; }
    std::int32_t CharSize() const { return charSize_; }
    TCommParityBits ParityBit() const { return parityBit_; }
    TCommStopBits StopBit() const { return stopBit_; }
    TCommFlowCtrls FlowCtrl() const { return flowCtrl_.load(std::memory_order_relaxed); }
    std::int32_t TimeOutTrans() const { return timeOutTrans_; }
    std::int32_t TimeOutReceive() const { return timeOutReceive_; }
    char XonChar() const { return xonChar_; }
    char XoffChar() const { return xoffChar_; }
    std::int32_t BufLenTrans() const { return bufLenTrans_; }
    std::int32_t BufLenReceive() const { return bufLenReceive_; }

    void SetBitRate(std::int32_t value);
    void SetCharSize(std::int32_t value);
    void SetParityBit(TCommParityBits value);
    void SetStopBit(TCommStopBits value);
    void SetFlowCtrl(TCommFlowCtrls value);
    void SetTimeOutTrans(std::int32_t value);
    void SetTimeOutReceive(std::int32_t value);
    void SetXonChar(char value);
    void SetXoffChar(char value);
    void SetBufLenTrans(std::int32_t value);
    void SetBufLenReceive(std::int32_t value);

    // The record as last built for the open port.
    const TCommConfig& PortConfig() const { return portConfig_; }

protected:
    // The driver side of opening, once the device is open: queue sizes, purges, the driver's
    // current record, every setting in its fixed order, the comm event mask.
    void ConfigurePort();
    void ApplyTimeouts();
    void ApplyBufferSizes();
    // Called after the driver has accepted a new bit rate on the open port.
    virtual void BitRateApplied() {}
    // Called when FlowCtrl has been stored, before it goes to the driver.
    virtual void FlowCtrlStored() {}

    CommDriver& Driver() { return driver_; }
    void StorePortNo(std::int32_t value) { portNo_ = value; }
    void SetHandle(PortHandle port) { port_ = port; }

private:
    void ApplyBitRate();
    void ApplyCharSize();
    void ApplyParityBit();
    void ApplyStopBit();
    void ApplyFlowCtrl();
    void ApplyXonChar();
    void ApplyXoffChar();
    void SendConfig(const char* messageOnRefusal);

    CommDriver& driver_;
    PortHandle port_ = kInvalidPort;
    std::int32_t portNo_ = 1;
    std::int32_t bitRate_ = 9600;
    std::int32_t charSize_ = 8;
    TCommParityBits parityBit_ = cpbNone;
    TCommStopBits stopBit_ = csb1;
    // Read by the transmit thread without a lock: a single byte.
    std::atomic<TCommFlowCtrls> flowCtrl_{cfcRtsCts};
    std::int32_t timeOutTrans_ = 3000;
    std::int32_t timeOutReceive_ = 3000;
    char xonChar_ = 17;   // DC1
    char xoffChar_ = 19;  // DC3
    std::int32_t bufLenTrans_ = 2048;
    std::int32_t bufLenReceive_ = 2048;
    TCommConfig portConfig_;
};

}  // namespace velorin
