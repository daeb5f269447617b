#include "velorin/commx/settings_trial.h"

#include "velorin/commx/comm_config.h"
#include "velorin/commx/comm_types.h"

namespace velorin {

namespace {

// A second settings holder with the same values, configured on the trial's handle by the very code
// that configures an opened component, so that the trial and a real Open never disagree.
class TrialSettings final : public TCommSettings {
public:
    TrialSettings(CommDriver& driver, const TCommSettings& from) : TCommSettings(driver) {
        // The handle is not set yet: each setter only stores its value.
        SetBufLenTrans(from.BufLenTrans());
        SetBufLenReceive(from.BufLenReceive());
        SetBitRate(from.BitRate());
        SetCharSize(from.CharSize());
        SetParityBit(from.ParityBit());
        SetStopBit(from.StopBit());
        SetFlowCtrl(from.FlowCtrl());
        SetTimeOutTrans(from.TimeOutTrans());
        SetTimeOutReceive(from.TimeOutReceive());
        SetXonChar(from.XonChar());
        SetXoffChar(from.XoffChar());
    }
    // True when the port took every setting.
    bool TakenBy(PortHandle port) {
        SetHandle(port);
        bool taken = true;
        try {
            ConfigurePort();
        } catch (const ECommError&) {
            taken = false;
        }
        SetHandle(kInvalidPort);
        // Open refuses a rate without a character time too (its transmit thread needs one).
        return taken && CharTime(BitRate()).has_value();
    }
};

}  // namespace

TSettingsTrial TrySettingsOn(CommDriver& driver, const TCommSettings& settings, std::int32_t portNo) {
    const std::optional<std::string> name = DeviceName(portNo);
    if (!name) return TSettingsTrial::NotOpened;
    const PortHandle port = driver.OpenPort(*name);
    if (port == kInvalidPort) return TSettingsTrial::NotOpened;
    TrialSettings trial(driver, settings);
    const bool taken = trial.TakenBy(port);
    driver.ClosePort(port);
    return taken ? TSettingsTrial::Taken : TSettingsTrial::Refused;
}

}  // namespace velorin
