// A trial of the settings on another port: it must ask the driver exactly what an opening
// component asks once the device is open, tell a refusal from a port that cannot be opened, and
// always close what it opened.

#include "velorin/commx/settings_trial.h"

#include "fake_comm_driver.h"
#include "test_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velorin {
namespace {

using testing::FakeCommDriver;
using testing::TestSettings;
using Lines = std::vector<std::string>;

// One row of the trial test. Both functions run twice, once on the reference pair and once on the
// tried pair, so neither may depend on an earlier call.
struct TrialCase {
    const char* name;
    std::function<void(TCommSettings&)> settings;
    std::function<void(FakeCommDriver&)> script;
    TSettingsTrial expected;
};

// Gives the two directions different values (500 and 700, 512 and 4096), so that mixing them up
// changes the logged line.
void Odd(TCommSettings& s) {
    s.SetBitRate(19200);
    s.SetCharSize(7);
    s.SetParityBit(cpbEven);
    s.SetStopBit(csb2);
    s.SetFlowCtrl(cfcXonXoff);
    s.SetTimeOutTrans(500);
    s.SetTimeOutReceive(700);
    s.SetXonChar('Q');
    s.SetXoffChar('S');
    s.SetBufLenTrans(512);
    s.SetBufLenReceive(4096);
}

// The refusing rows stop at different driver calls. The last scripts no refusal at all: the fake
// takes rate 5, so Refused there has to come from the settings code.
const TrialCase kTrialCases[] = {
    {"the defaults taken", [](TCommSettings&) {}, [](FakeCommDriver&) {}, TSettingsTrial::Taken},
    {"every setting changed, taken", Odd, [](FakeCommDriver&) {}, TSettingsTrial::Taken},
    {"a character size the driver refuses", [](TCommSettings& s) { s.SetCharSize(9); },
     [](FakeCommDriver& d) { d.refuseState = [](const TCommConfig& c) { return c.ByteSize == 9; }; },
     TSettingsTrial::Refused},
    {"the buffer sizes refused", [](TCommSettings&) {}, [](FakeCommDriver& d) { d.refuseSetupComm = true; },
     TSettingsTrial::Refused},
    {"the time-outs refused", Odd, [](FakeCommDriver& d) { d.refuseTimeouts = true; }, TSettingsTrial::Refused},
    {"a rate the driver takes but no character time has", [](TCommSettings& s) { s.SetBitRate(5); },
     [](FakeCommDriver&) {}, TSettingsTrial::Refused},
};

// GoogleTest finds this by the argument's namespace and prints the name of a failing row instead
// of its raw bytes.
void PrintTo(const TrialCase& c, std::ostream* os) { *os << c.name; }

class SettingsTrialCases : public ::testing::TestWithParam<TrialCase> {};

TEST_P(SettingsTrialCases, AsksWhatAnOpenAsksAndClosesWhatItOpened) {
    const TrialCase& c = GetParam();
    FakeCommDriver reference;
    c.script(reference);
    TestSettings opened(reference);  // what an opening component sends
    c.settings(opened);
    // A refused row throws here. The exception is dropped because only the calls logged up to the
    // refusal matter.
    try {
        opened.Configure();
    } catch (const ECommError&) {
    }
    // Configure sets the handle itself and opens nothing, so the open and the close around its
    // calls are added by hand.
    Lines expected{"OpenPort \\\\.\\COM7"};
    for (const std::string& line : reference.Log()) expected.push_back(line);
    expected.push_back("ClosePort 0x40");

    FakeCommDriver driver;
    c.script(driver);
    FakeCommDriver settingsDriver;  // the settings' own driver is never used
    TCommSettings settings(settingsDriver);
    c.settings(settings);
    EXPECT_EQ(TrySettingsOn(driver, settings, 7), c.expected) << c.name;
    EXPECT_EQ(driver.Log(), expected) << c.name;
    EXPECT_TRUE(settingsDriver.Log().empty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(SettingsTrial, SettingsTrialCases, ::testing::ValuesIn(kTrialCases));

// With openFails set, a lone OpenPort line proves that no ClosePort follows a failed open.
TEST(SettingsTrial, APortThatCannotBeOpenedOrNamedIsNotOpened) {
    FakeCommDriver driver;
    TCommSettings settings(driver);
    driver.openFails = true;
    EXPECT_EQ(TrySettingsOn(driver, settings, 7), TSettingsTrial::NotOpened);
    EXPECT_EQ(driver.Log(), (Lines{"OpenPort \\\\.\\COM7"}));

    // The driver would open again now, so the second NotOpened can only come from the port number.
    driver.ClearLog();
    driver.openFails = false;
    EXPECT_EQ(TrySettingsOn(driver, settings, 123456789), TSettingsTrial::NotOpened);
    EXPECT_TRUE(driver.Log().empty()) << "a name too long for the device was opened";
}

}  // namespace
}  // namespace velorin
