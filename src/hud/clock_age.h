// Ages on the platform's 31-bit millisecond clock.
#pragma once

#include <cstdint>

constexpr int64_t kClockWrap = int64_t{1} << 31;

// Milliseconds from `start` to `now`; across the clock's wrap, 2^31 is added.
inline int clockAge(int now, int start) {
  int64_t age = static_cast<int64_t>(now) - start;
  if (age < 0) age += kClockWrap;
  return static_cast<int>(age);
}

// The clock reading `ms` milliseconds before `now`, wrapped as the clock wraps.
inline int clockBefore(int now, int ms) {
  int64_t reading = static_cast<int64_t>(now) - ms;
  if (reading < 0) reading += kClockWrap;
  return static_cast<int>(reading % kClockWrap);
}
