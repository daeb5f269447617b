#pragma once
// The settings half of the component, opened on the fake driver as Open does it once the device
// is open: what the commx tests compare the driver's calls against.

#include "velorin/commx/comm_settings.h"

#include "fake_comm_driver.h"

namespace velorin::testing {

class TestSettings final : public TCommSettings {
public:
    using TCommSettings::TCommSettings;
    void Configure() {
        SetHandle(FakeCommDriver::kPort);
        try {
            ConfigurePort();
        } catch (...) {
            SetHandle(kInvalidPort);
            throw;
        }
    }
    int ratesApplied = 0;

protected:
    void BitRateApplied() override { ++ratesApplied; }
};

}  // namespace velorin::testing
