// Ages on the platform's millisecond clock, a 31-bit counter that wraps to 0.
#pragma once

#include <cstdint>

// Milliseconds from `then` to `now`; a `now` below `then` means the clock wrapped in between.
inline int clockAge(int now, int then) {
  int64_t age = int64_t{now} - then;
  if (now < then) age += int64_t{1} << 31;
  return static_cast<int>(age);
}
