// What the drawing fuzz targets share: numbers taken from the fuzzer's bytes, and a check that
// stops the run when it fails.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>

inline void require(bool condition) {
  if (!condition) std::abort();
}

// Mostly an ordinary value in [-range, range], now and then any bit pattern at all (NaN and the
// infinities included). Bits is the unsigned integer of Real's size.
template <typename Real, typename Bits>
Real anyReal(FuzzedDataProvider& in, Real range) {
  static_assert(sizeof(Real) == sizeof(Bits));
  if (in.ConsumeIntegralInRange(0, 15) == 0) {
    const auto bits = in.ConsumeIntegral<Bits>();
    Real value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  return in.ConsumeFloatingPointInRange(-range, range);
}
