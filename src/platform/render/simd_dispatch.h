// For the vector loop sources only, after hwy/highway.h: the entry of a Highway dispatch table
// (HWY_EXPORT) for one target, so that the one choice made in simd.cpp picks every table's entry.
#pragma once
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <bit>
#include <cstddef>
#include <cstdint>

// SVE's and RVV's vectors are sizeless types, which no struct may hold. The span and effect loops
// keep theirs in structs (a span's lines, a band's constants), so on those targets they are built
// as the one-lane loops and simd.cpp hands those targets the NEON loops instead.
#define VANTOREL_SIZELESS_VECTORS \
  ((HWY_TARGET & (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128 | HWY_RVV)) != 0)

// The vector loops' bodies and helpers are often lambdas, which the compiler would otherwise call
// where they are big: a call in a loop costs its vector values their registers (the portable
// target's, held in memory, most of all).
#define VANTOREL_INLINE __attribute__((always_inline))

namespace platform {

// HWY_EXPORT's table: the initialising entry, one entry per dynamic target in the order of their
// bits, then the fallback (the portable target); a single entry where only one target is built.
template <typename Fn, size_t N>
Fn dispatchFor(Fn const (&table)[N], int64_t target) {
  if constexpr (N == 1) {
    return table[0];
  } else {
    if (target == HWY_EMU128 || target == HWY_SCALAR) return table[N - 1];
    const int bit = std::countr_zero(static_cast<uint64_t>(target));
    return table[static_cast<size_t>(1 + bit -
                                     (HWY_HIGHEST_TARGET_BIT + 1 - HWY_MAX_DYNAMIC_TARGETS))];
  }
}

}  // namespace platform
