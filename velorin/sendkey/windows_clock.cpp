/*
 * Keeps one process-wide flag, initially off, which TypingWaits::TimedOut reads afresh at each
 * call.
 */
#include "velorin/sendkey/windows_clock.h"

namespace velorin {
namespace {

bool g_simulated = false;

}  // namespace

void SimulateWindowsClock(bool on) { g_simulated = on; }
bool WindowsClockSimulated() { return g_simulated; }

}  // namespace velorin
