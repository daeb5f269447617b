/*
 * Drives a settings object against a fake driver that logs its calls, and compares the log with
 * the lines expected. On a closed port a write only stores its value; Configure then sends
 * everything in a fixed order, and later writes go to the driver at once. The object keeps one
 * port configuration that collects the settings, and a state change sends it whole. A refusal
 * raises ECommError with the message of the setting being written, while the stored value and the
 * open port stay as they are.
 */
#include "velorin/commx/comm_settings.h"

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

class CommSettingsTest : public ::testing::Test {
protected:
    // The driver has to be declared before comm, since members are constructed in that order and
    // comm is built on it.
    FakeCommDriver driver;
    TestSettings comm{driver};

    // Clearing the log afterwards leaves only the calls made by the test's own writes.
    void OpenAndClearLog() {
        comm.Configure();
        driver.ClearLog();
    }
    // The message of the refusal `action` raises.
    std::string ExpectThrows(const std::function<void()>& action) {
        try {
            action();
        } catch (const ECommError& e) {
            EXPECT_EQ(e.Kind(), cekSettingRefused);
            return e.what();
        }
        // Reached only when the action returned normally. ADD_FAILURE is used because the ASSERT
        // macros return without a value and so do not compile in a function that returns a string.
        ADD_FAILURE() << "no ECommError";
        return "";
    }
};

TEST_F(CommSettingsTest, DefaultsAndClosedPortWritesOnlyStore) {
    EXPECT_EQ(comm.PortNo(), 1);
    EXPECT_EQ(comm.BitRate(), 9600);
    EXPECT_EQ(comm.CharSize(), 8);
    EXPECT_EQ(comm.ParityBit(), cpbNone);
    EXPECT_EQ(comm.StopBit(), csb1);
    EXPECT_EQ(comm.FlowCtrl(), cfcRtsCts);
    EXPECT_EQ(comm.TimeOutTrans(), 3000);
    EXPECT_EQ(comm.TimeOutReceive(), 3000);
    EXPECT_EQ(comm.XonChar(), 17);
    EXPECT_EQ(comm.XoffChar(), 19);
    EXPECT_EQ(comm.BufLenTrans(), 2048);
    EXPECT_EQ(comm.BufLenReceive(), 2048);
    EXPECT_EQ(comm.Handle(), kInvalidPort);
    EXPECT_EQ(comm.PortConfig().DCBlength, 28u);

    // Several of these values could not be translated for a driver: 5 is too slow for a character
    // time, 264 does not fit a byte, and 3 and 9 lie outside their enumerations. The setters still
    // take them and the getters give them back unchanged, because translation waits until the port
    // is open.
    comm.SetBitRate(5);
    comm.SetCharSize(264);
    comm.SetParityBit(static_cast<TCommParityBits>(3));
    comm.SetStopBit(csb2);
    comm.SetFlowCtrl(static_cast<TCommFlowCtrls>(9));
    comm.SetTimeOutTrans(-1);
    comm.SetTimeOutReceive(0);
    comm.SetXonChar('A');
    comm.SetXoffChar('B');
    comm.SetBufLenTrans(0);
    comm.SetBufLenReceive(-4);
    EXPECT_TRUE(driver.Log().empty());
    EXPECT_EQ(comm.BitRate(), 5);
    EXPECT_EQ(comm.CharSize(), 264);
    EXPECT_EQ(comm.ParityBit(), 3);
    EXPECT_EQ(comm.FlowCtrl(), 9);
    EXPECT_EQ(comm.BufLenReceive(), -4);
}

// The configuration read from the driver is changed one setting at a time and sent after each
// change, so each SetCommState line adds one setting to the line before. The flow control step
// fills in the flags and both limits together, 2048 / 4 = 512. The timeouts go out between flow
// control and the XON character, and the event mask comes last.
TEST_F(CommSettingsTest, OpeningAppliesEverySettingInItsOrder) {
    // These two are planted in the driver's own configuration, to show that opening starts from
    // what GetCommState returned and not from a blank structure.
    driver.driverConfig.ErrorChar = '?';
    driver.driverConfig.EofChar = 26;
    comm.SetBitRate(19200);
    comm.SetParityBit(cpbEven);
    comm.SetStopBit(csb1p5);
    comm.SetFlowCtrl(cfcXonXoff);
    comm.SetTimeOutReceive(100);
    comm.Configure();
    const std::string base = "SetCommState baud=19200 size=8 parity=2 stop=1 flags=0x1313 lim=512/512 chars=17/19";
    const Lines expected = {
        "SetupComm 2048 2048",
        "PurgeComm 0x5",
        "PurgeComm 0xA",
        "GetCommState",
        "SetCommState baud=19200 size=0 parity=0 stop=0 flags=0x0 lim=0/0 chars=0/0",
        "SetCommState baud=19200 size=8 parity=0 stop=0 flags=0x0 lim=0/0 chars=0/0",
        "SetCommState baud=19200 size=8 parity=2 stop=0 flags=0x0 lim=0/0 chars=0/0",
        "SetCommState baud=19200 size=8 parity=2 stop=1 flags=0x0 lim=0/0 chars=0/0",
        "SetCommState baud=19200 size=8 parity=2 stop=1 flags=0x1313 lim=512/512 chars=0/0",
        "SetCommTimeouts 4294967295 0 100 0 3000",
        "SetCommState baud=19200 size=8 parity=2 stop=1 flags=0x1313 lim=512/512 chars=17/0",
        base,
        "SetCommMask 0xC1",
    };
    EXPECT_EQ(driver.Log(), expected);
    EXPECT_EQ(comm.ratesApplied, 1);
    // Fields no setting touches keep the driver's values.
    EXPECT_EQ(driver.accepted.ErrorChar, '?');
    EXPECT_EQ(driver.accepted.EofChar, 26);
    EXPECT_EQ(driver.accepted.DCBlength, 28u);
}

// A full opening makes seven SetCommState calls. Parity and stop bits have no member for ordinal
// 3, so their two steps are skipped without an error and the port keeps the driver's values for
// them.
TEST_F(CommSettingsTest, OrdinalsOutsideTheEnumerationsSendNothingWhenOpening) {
    comm.SetParityBit(static_cast<TCommParityBits>(3));
    comm.SetStopBit(static_cast<TCommStopBits>(3));
    comm.Configure();
    EXPECT_EQ(driver.Count("SetCommState"), 5);  // rate, size, flow, XON, XOFF
}

TEST_F(CommSettingsTest, EachWriteOnAnOpenPortReachesTheDriver) {
    struct Case {
        const char* name;
        std::function<void(TCommSettings&)> write;
        Lines log;
    };
    // The tail shared by the cases that leave the limits and the XON and XOFF characters alone;
    // the others spell theirs out.
    const std::string rest = " lim=512/512 chars=17/19";
    // Both queue sizes go out in one SetupComm call, receive size first, whichever of them was
    // written. Only the receive size also resends the state, because the flow limits are derived
    // from it: 100 / 4 = 25. An ordinal outside the enumeration sends nothing for parity and stop
    // bits, but for flow control it sends the word for none.
    const std::vector<Case> cases = {
        {"BitRate", [](TCommSettings& c) { c.SetBitRate(2400); },
         {"SetCommState baud=2400 size=8 parity=0 stop=0 flags=0x2017" + rest}},
        {"CharSize 264 sends its low 8 bits", [](TCommSettings& c) { c.SetCharSize(264); },
         {"SetCommState baud=9600 size=8 parity=0 stop=0 flags=0x2017" + rest}},
        {"CharSize", [](TCommSettings& c) { c.SetCharSize(7); },
         {"SetCommState baud=9600 size=7 parity=0 stop=0 flags=0x2017" + rest}},
        {"ParityBit", [](TCommSettings& c) { c.SetParityBit(cpbOdd); },
         {"SetCommState baud=9600 size=8 parity=1 stop=0 flags=0x2017" + rest}},
        {"ParityBit 3", [](TCommSettings& c) { c.SetParityBit(static_cast<TCommParityBits>(3)); }, {}},
        {"StopBit", [](TCommSettings& c) { c.SetStopBit(csb2); },
         {"SetCommState baud=9600 size=8 parity=0 stop=2 flags=0x2017" + rest}},
        {"StopBit 3", [](TCommSettings& c) { c.SetStopBit(static_cast<TCommStopBits>(3)); }, {}},
        {"FlowCtrl", [](TCommSettings& c) { c.SetFlowCtrl(cfcDtrDsr); },
         {"SetCommState baud=9600 size=8 parity=0 stop=0 flags=0x102B" + rest}},
        {"FlowCtrl 7 acts as none", [](TCommSettings& c) { c.SetFlowCtrl(static_cast<TCommFlowCtrls>(7)); },
         {"SetCommState baud=9600 size=8 parity=0 stop=0 flags=0x1013" + rest}},
        {"TimeOutTrans", [](TCommSettings& c) { c.SetTimeOutTrans(50); }, {"SetCommTimeouts 4294967295 0 3000 0 50"}},
        {"TimeOutReceive", [](TCommSettings& c) { c.SetTimeOutReceive(70); },
         {"SetCommTimeouts 4294967295 0 70 0 3000"}},
        {"XonChar", [](TCommSettings& c) { c.SetXonChar('Q'); },
         {"SetCommState baud=9600 size=8 parity=0 stop=0 flags=0x2017 lim=512/512 chars=81/19"}},
        {"XoffChar", [](TCommSettings& c) { c.SetXoffChar('S'); },
         {"SetCommState baud=9600 size=8 parity=0 stop=0 flags=0x2017 lim=512/512 chars=17/83"}},
        {"BufLenTrans", [](TCommSettings& c) { c.SetBufLenTrans(512); }, {"SetupComm 2048 512"}},
        {"BufLenReceive 100 moves the limits", [](TCommSettings& c) { c.SetBufLenReceive(100); },
         {"SetupComm 100 2048", "SetCommState baud=9600 size=8 parity=0 stop=0 flags=0x2017 lim=25/25 chars=17/19"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new driver and port for each case, so that no write carries over into the next case's
        // expected line.
        FakeCommDriver fresh;
        TestSettings port(fresh);
        port.Configure();
        fresh.ClearLog();
        c.write(port);
        EXPECT_EQ(fresh.Log(), c.log);
    }
    // The getter returns the full number written, although an open port would send only its low 8
    // bits, 264 - 256 = 8.
    comm.SetCharSize(264);
    EXPECT_EQ(comm.CharSize(), 264);
}

TEST_F(CommSettingsTest, ARefusalRaisesTheSettingsMessage) {
    struct Case {
        std::function<void(TCommSettings&)> write;
        const char* message;
    };
    // SetBufLenReceive reports the flow control message: SetupComm still succeeds here, and it is
    // the state with the new limits that is refused.
    const std::vector<Case> cases = {
        {[](TCommSettings& c) { c.SetBitRate(1); }, commmsg::kBitRate},
        {[](TCommSettings& c) { c.SetCharSize(1); }, commmsg::kCharSize},
        {[](TCommSettings& c) { c.SetParityBit(cpbEven); }, commmsg::kParity},
        {[](TCommSettings& c) { c.SetStopBit(csb2); }, commmsg::kStopBits},
        {[](TCommSettings& c) { c.SetFlowCtrl(cfcNone); }, commmsg::kFlowCtrl},
        {[](TCommSettings& c) { c.SetBufLenReceive(4); }, commmsg::kFlowCtrl},
        {[](TCommSettings& c) { c.SetXonChar('x'); }, commmsg::kXonChar},
        {[](TCommSettings& c) { c.SetXoffChar('y'); }, commmsg::kXoffChar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FakeCommDriver fresh;
        TestSettings port(fresh);
        port.Configure();
        // Set only after Configure, since the opening itself would otherwise be refused.
        fresh.refuseState = [](const TCommConfig&) { return true; };
        std::string message;
        try {
            c.write(port);
        } catch (const ECommError& e) {
            EXPECT_EQ(e.Kind(), cekSettingRefused);
            message = e.what();
        }
        // A write that throws nothing leaves the message unset, so this comparison also catches a
        // missing exception.
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(port.IsOpen());
    }
}

// The transmit and receive values travel in the same driver call, so either write raises the same
// message. A refused timeout stays stored, like any other refused value.
TEST_F(CommSettingsTest, RefusedQueueSizesAndTimeouts) {
    comm.Configure();
    driver.refuseSetupComm = true;
    EXPECT_EQ(ExpectThrows([&] { comm.SetBufLenTrans(1); }), commmsg::kBufferSizes);
    EXPECT_EQ(ExpectThrows([&] { comm.SetBufLenReceive(1); }), commmsg::kBufferSizes);
    driver.refuseTimeouts = true;
    EXPECT_EQ(ExpectThrows([&] { comm.SetTimeOutTrans(1); }), commmsg::kTimeouts);
    EXPECT_EQ(ExpectThrows([&] { comm.SetTimeOutReceive(1); }), commmsg::kTimeouts);
    EXPECT_EQ(comm.TimeOutReceive(), 1);
}

TEST_F(CommSettingsTest, ARefusedValueIsSentAgainWithEveryLaterWrite) {
    OpenAndClearLog();
    const TCommConfig before = driver.accepted;
    // The refusal depends on the rate in the configuration and not on the setting being written,
    // so any later state that still carries 12345 is refused as well.
    driver.refuseState = [](const TCommConfig& c) { return c.BaudRate == 12345; };
    EXPECT_EQ(ExpectThrows([&] { comm.SetBitRate(12345); }), commmsg::kBitRate);
    EXPECT_TRUE(comm.IsOpen());
    EXPECT_EQ(comm.BitRate(), 12345);
    EXPECT_EQ(comm.PortConfig().BaudRate, 12345u);
    EXPECT_EQ(driver.accepted, before);  // the driver keeps its configuration
    EXPECT_EQ(comm.ratesApplied, 1);     // only the opening's rate reached the thread

    // The size itself is acceptable; the rate left over from the refused write makes this call
    // fail. The message still names the character size, because it follows the setting being
    // written and not the cause.
    EXPECT_EQ(ExpectThrows([&] { comm.SetCharSize(7); }), commmsg::kCharSize);
    EXPECT_EQ(driver.Log().back(), "SetCommState baud=12345 size=7 parity=0 stop=0 flags=0x2017 lim=512/512 chars=17/19");

    comm.SetBitRate(9600);  // corrected: the size written meanwhile goes along
    EXPECT_EQ(driver.accepted.ByteSize, 7);
    // One for the opening and one for the corrected rate; the refused 12345 did not count.
    EXPECT_EQ(comm.ratesApplied, 2);
}

TEST_F(CommSettingsTest, OpeningEndsAtTheFirstRefusal) {
    comm.SetCharSize(5);
    // The first state sent carries the new rate but still the driver's size 0, so it passes. The
    // second carries size 5 and is refused, which makes two calls, and the later steps, the event
    // mask among them, never run.
    driver.refuseState = [](const TCommConfig& c) { return c.ByteSize == 5; };
    EXPECT_EQ(ExpectThrows([&] { comm.Configure(); }), commmsg::kCharSize);
    const Lines log = driver.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "SetCommState baud=9600 size=5 parity=0 stop=0 flags=0x0 lim=0/0 chars=0/0");
    EXPECT_EQ(driver.Count("SetCommState"), 2);
    EXPECT_EQ(driver.Count("SetCommMask"), 0);

    // SetupComm is the first call of an opening, so refusing it leaves nothing else in the log.
    FakeCommDriver refusing;
    refusing.refuseSetupComm = true;
    TestSettings other(refusing);
    EXPECT_EQ(ExpectThrows([&] { other.Configure(); }), commmsg::kBufferSizes);
    EXPECT_EQ(refusing.Log(), Lines{"SetupComm 2048 2048"});
}

}  // namespace
}  // namespace velorin
