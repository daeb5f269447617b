#include "velorin/sendkey/windows_clock.h"

#include <gtest/gtest.h>

namespace velorin {
namespace {

// A plain wait on Windows' default clock ends at the first tick at or after it is due: a 1 ms
// doze lasts up to a whole tick, a wait due on a tick ends there.
TEST(WindowsClock, APlainWaitEndsAtTheFirstTickAtOrAfterItIsDue) {
    struct Case {
        std::uint64_t start, length, end;
    };
    const Case cases[] = {
        {0, 1000, 15625},           // a doze from a tick: the whole tick
        {15000, 1000, 31250},       // due just past a tick: to the next
        {14000, 1000, 15625},       // due before it: that tick
        {0, 15625, 15625},          // due on a tick
        {0, 10000, 15625},          // the 10 ms pause
        {20000, 200000, 234375},    // a 200 ms time-out
        {31250, 0, 31250},          // nothing to wait, on a tick
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowsTickEnd(c.start, c.length), c.end) << c.start << " + " << c.length;
    }
    static_assert(WindowsTickEnd(1, 1) == kWindowsTickMicroseconds);
}

}  // namespace
}  // namespace velorin
