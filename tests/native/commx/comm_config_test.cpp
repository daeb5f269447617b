/*
 * Checks the functions that translate serial port settings into the values the Windows comm API
 * takes, with no port or driver involved. Flow control becomes a DCB flag word and a queue limit,
 * parity and stop bits become DCB members, and the bit rate becomes a character time in
 * milliseconds. Port numbers become device names and two timeouts become a timeout structure.
 * Input that has no translation either gives an empty optional or, for flow control, falls back to
 * the word for no flow control.
 */
#include "velorin/commx/comm_config.h"

#include <gtest/gtest.h>

#include <climits>

namespace velorin {
namespace {

struct FlowCase {
    int ordinal;
    std::uint32_t word;
    bool cts, dsr;
    std::uint32_t dtr, rts;
    bool outX, inX;
};

// Each row gives the whole word and also its parts, so a failure shows which field moved. For
// cfcRtsCts the word is fBinary 1, fParity 2, fOutxCtsFlow 4, DTR enable 1 << 4 and RTS handshake
// 2 << 12, together 0x2017. Ordinals 6 and 255 lie outside the enumeration and get the same word
// as cfcNone.
TEST(CommFlowControl, FlagWordPerSetting) {
    static constexpr FlowCase cases[] = {
        {cfcRtsCts, 0x2017, true, false, kDtrControlEnable, kRtsControlHandshake, false, false},
        {cfcDtrDsr, 0x102B, false, true, kDtrControlHandshake, kRtsControlEnable, false, false},
        {cfcXonXoff, 0x1313, false, false, kDtrControlEnable, kRtsControlEnable, true, true},
        {cfcHalfHigh, 0x0013, false, false, kDtrControlEnable, kRtsControlDisable, false, false},
        {cfcHalfLow, 0x1013, false, false, kDtrControlEnable, kRtsControlEnable, false, false},
        {cfcNone, 0x1013, false, false, kDtrControlEnable, kRtsControlEnable, false, false},
        {6, 0x1013, false, false, kDtrControlEnable, kRtsControlEnable, false, false},
        {255, 0x1013, false, false, kDtrControlEnable, kRtsControlEnable, false, false},
    };
    using namespace dcbflag;
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.ordinal);
        const std::uint32_t w = FlowControlFlags(static_cast<TCommFlowCtrls>(c.ordinal));
        EXPECT_EQ(w, c.word);
        EXPECT_TRUE(w & fBinary);
        EXPECT_TRUE(w & fParity);
        EXPECT_EQ(bool(w & fOutxCtsFlow), c.cts);
        EXPECT_EQ(bool(w & fOutxDsrFlow), c.dsr);
        EXPECT_EQ((w >> kDtrControlShift) & 3, c.dtr);
        EXPECT_EQ((w >> kRtsControlShift) & 3, c.rts);
        EXPECT_EQ(bool(w & fOutX), c.outX);
        EXPECT_EQ(bool(w & fInX), c.inX);
        // With fNull clear, received zero bytes are kept, and with fAbortOnError clear, a line
        // error does not block further reads and writes until it is cleared.
        EXPECT_EQ(w & (fDsrSensitivity | fTXContinueOnXoff | fErrorChar | fNull | fAbortOnError), 0u);
        EXPECT_EQ(w >> 15, 0u);  // fDummy2
    }
}

// The DCB holds its XON and XOFF limits in 16 bits, which is why the quotient is cut. A queue of
// 0x40004 * 4 bytes gives 0x40004, of which 0x0004 remains.
TEST(CommFlowControl, LimitsAreAQuarterOfTheInputQueue) {
    static constexpr struct {
        std::int32_t bufLen;
        std::uint16_t limit;
    } cases[] = {
        {2048, 512}, {100, 25}, {7, 1}, {3, 0}, {0, 0},
        {-100, 0xFFE7},          // -25, truncated toward zero, low 16 bits
        {-3, 0},                 // rounds toward zero, not down
        {0x40004 * 4, 0x0004},   // the quotient's low 16 bits only
    };
    for (const auto& c : cases) EXPECT_EQ(FlowControlLimit(c.bufLen), c.limit) << c.bufLen;
}

// The ordinals equal the DCB's own numbering, so valid ones pass through unchanged. An empty
// optional tells the caller to send nothing.
TEST(CommMembers, ParityAndStopBitsOnlyInsideTheEnumerations) {
    EXPECT_EQ(ParityMember(cpbNone), 0);
    EXPECT_EQ(ParityMember(cpbOdd), 1);
    EXPECT_EQ(ParityMember(cpbEven), 2);
    EXPECT_EQ(ParityMember(static_cast<TCommParityBits>(3)), std::nullopt);
    EXPECT_EQ(StopBitsMember(csb1), 0);
    EXPECT_EQ(StopBitsMember(csb1p5), 1);
    EXPECT_EQ(StopBitsMember(csb2), 2);
    EXPECT_EQ(StopBitsMember(static_cast<TCommStopBits>(3)), std::nullopt);
    EXPECT_EQ(StopBitsMember(static_cast<TCommStopBits>(255)), std::nullopt);
}

// The rows fit 1000 / (rate / 10) + 1 in integer arithmetic. For 110 that is 1000 / 11 = 90, plus
// 1 = 91. The inner division truncates first, so 19 gives the same 1001 as 10. Rates from 0 to 9
// would divide by zero, and they are refused along with negative ones.
TEST(CommCharTime, TenBitsPerCharacterPlusOne) {
    static constexpr struct {
        std::int32_t rate;
        int ms;
    } cases[] = {
        {110, 91}, {300, 34}, {1200, 9}, {2400, 5}, {4800, 3}, {7200, 2}, {9600, 2},
        {14400, 1}, {115200, 1}, {10, 1001}, {19, 1001}, {20, 501}, {INT_MAX, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(CharTime(c.rate), c.ms) << c.rate;
    for (std::int32_t rate : {9, 1, 0, -5, -100, INT_MIN}) EXPECT_EQ(CharTime(rate), std::nullopt) << rate;
}

// The prefix takes seven characters, which leaves eight for the number, its sign included:
// 12345678 and -1234567 just fit, and one more digit is refused.
TEST(CommDeviceName, FitsFifteenCharacters) {
    static constexpr struct {
        std::int32_t port;
        const char* name;  // null: refused
    } cases[] = {
        {3, "\\\\.\\COM3"},
        {1, "\\\\.\\COM1"},
        {0, "\\\\.\\COM0"},
        {12, "\\\\.\\COM12"},
        {12345678, "\\\\.\\COM12345678"},
        {-1234567, "\\\\.\\COM-1234567"},
        {123456789, nullptr},
        {-12345678, nullptr},
        {INT_MAX, nullptr},
        {INT_MIN, nullptr},
    };
    for (const auto& c : cases) {
        const auto name = DeviceName(c.port);
        if (c.name) {
            // ASSERT rather than EXPECT, because the next lines dereference the optional.
            ASSERT_TRUE(name) << c.port;
            EXPECT_EQ(*name, c.name);
            EXPECT_LE(name->size(), 15u);
        } else {
            EXPECT_EQ(name, std::nullopt) << c.port;
        }
    }
}

// With zero multipliers the limit does not grow with the length of a transfer, and the maximal
// interval keeps gaps between bytes from ending a read early.
TEST(CommTimeouts, TotalTimeOnlyForBothDirections) {
    const TCommTimeouts t = PortTimeouts(1234, 5678);
    EXPECT_EQ(t.ReadIntervalTimeout, 0xFFFFFFFFu);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 1234u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 5678u);
}

}  // namespace
}  // namespace velorin
