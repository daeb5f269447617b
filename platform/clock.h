#pragma once
// A millisecond clock that only moves forward and does not wrap, shared by every thread of the
// program, so that times taken on one thread compare with times taken on another.

#include <cstdint>

namespace plat {

std::uint64_t MonotonicMs();
// The same clock in microseconds, for the short waits of typing.
std::uint64_t MonotonicMicroseconds();

}  // namespace plat
