// Ages on the platform's 31-bit millisecond clock.
#pragma once

#include <cstdint>

// Milliseconds from `start` to `now`; across the clock's wrap, 2^31 is added.
inline int clockAge(int now, int start) {
  int64_t age = static_cast<int64_t>(now) - start;
  if (age < 0) age += int64_t{1} << 31;
  return static_cast<int>(age);
}
