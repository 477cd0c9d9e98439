// The arithmetic of textured spans' texels on vectors, once per Highway target: texel positions
// in the scalar loop's float operations, the lanes within a window, and the filter's weighing of
// two texels channel by channel. Included by texel_fetch-inl.h after hwy/highway.h, and again
// with it for every target (the guard toggles with HWY_TARGET_TOGGLE, as Highway's own -inl
// headers do). Not for the one-lane target, nor for sizeless vectors.
#if defined(VANTOREL_TEXEL_MATH_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VANTOREL_TEXEL_MATH_INL_H_
#undef VANTOREL_TEXEL_MATH_INL_H_
#else
#define VANTOREL_TEXEL_MATH_INL_H_
#endif
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

#include "platform/render/simd_dispatch.h"
// The vector types and pixel arithmetic, once per target like this header.
#include "platform/render/pixel_ops-inl.h"

HWY_BEFORE_NAMESPACE();
namespace platform {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR && !VANTOREL_SIZELESS_VECTORS
// Textured spans' texel positions: every lane does the scalar loop's float operations in the same
// order (no fused steps), so every target finds the same texels.

// holdWithin on every lane, written as the scalar one so that NaN holds at 0 on every target.
HWY_INLINE VF holdWithinV(VF x, VF last) {
#if HWY_TARGET == HWY_EMU128
  // The emulation's min and max test every lane for NaN one at a time; the scalar comparisons,
  // lane by lane, become the baseline processor's own vector steps.
  VF held;
  for (size_t i = 0; i < hn::Lanes(DF()); ++i) {
    const float low = x.raw[i] > 0.0f ? x.raw[i] : 0.0f;
    held.raw[i] = low < last.raw[i] ? low : last.raw[i];
  }
  return held;
#elif HWY_ARCH_X86
  // x86's max and min return their second operand where either is NaN: the same lanes.
  return hn::Min(hn::Max(x, hn::Zero(DF())), last);
#else
  const VF zero = hn::Zero(DF());
  const VF low = hn::IfThenElse(hn::Gt(x, zero), x, zero);
  return hn::IfThenElse(hn::Lt(low, last), low, last);
#endif
}

// A held texel position rounded down to its column or row. Highway's conversion also mends lanes
// beyond the int range, which held positions never reach: x86 converts them in one step.
HWY_INLINE VI texelOf(VF held) {
#if HWY_ARCH_X86 && (HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL)
  return VI{_mm512_cvttps_epi32(held.raw)};
#elif HWY_ARCH_X86 && HWY_TARGET == HWY_AVX2
  return VI{_mm256_cvttps_epi32(held.raw)};
#elif HWY_ARCH_X86 && (HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3)
  return VI{_mm_cvttps_epi32(held.raw)};
#elif HWY_TARGET == HWY_EMU128
  // Held positions lie well within the int range: the plain conversion, which the baseline
  // processor does a vector at a time, in place of the emulation's lane-by-lane range checks.
  VI column;
  for (size_t i = 0; i < hn::Lanes(DI()); ++i) column.raw[i] = static_cast<int32_t>(held.raw[i]);
  return column;
#else
  return hn::ConvertTo(DI(), held);
#endif
}

// value + k step, as SpanLines' lines are read.
HWY_INLINE VF lineAt(VF value, VF step, VF k) {
  return hn::Add(value, hn::Mul(k, step));
}

// The pixel numbers first, first + 1, ... of one vector: whole numbers, exact in float.
HWY_INLINE VF pixelNumbers(int first) {
  const DF df;
  return hn::Add(hn::ConvertTo(df, hn::Iota(DI(), 0)), hn::Set(df, static_cast<float>(first)));
}

// The bits of a at or above limitA or'd with those of b at or above limitB, both powers of two.
HWY_INLINE VI bitsAtOrAbove(VI a, int limitA, VI b, int limitB) {
  const auto bitsFrom = [](VI x, int limit)
                            VANTOREL_INLINE { return hn::AndNot(hn::Set(DI(), limit - 1), x); };
  return hn::Or(bitsFrom(a, limitA), bitsFrom(b, limitB));
}

// The lanes where a, read unsigned, lies below limitA and b below limitB, both powers of two (a
// vector's lanes, or two). AVX-512 compares unsigned lanes in one step; below it a comparison
// takes three on x86, and masking the bits at or above a limit one.
HWY_INLINE hn::Mask<DI> lanesBelow(VI a, int limitA, VI b, int limitB) {
#if HWY_ARCH_X86 && (HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL)
  const hn::RebindToUnsigned<DI> du;
  const auto below = [&](VI x, int limit) VANTOREL_INLINE {
    return hn::RebindMask(DI(),
                          hn::Lt(hn::BitCast(du, x), hn::Set(du, static_cast<uint32_t>(limit))));
  };
  return hn::And(below(a, limitA), below(b, limitB));
#else
  return hn::Eq(bitsAtOrAbove(a, limitA, b, limitB), hn::Zero(DI()));
#endif
}

// Whether every lane is lanesBelow: on SSE4 and AVX2 one test instruction on the bits above the
// limits, in place of a compare, a move of its signs and a compare of those.
HWY_INLINE bool allBelow(VI a, int limitA, VI b, int limitB) {
#if HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_AVX2
  const VI high = bitsAtOrAbove(a, limitA, b, limitB);
  return noBitsIn(high, high);
#else
  return hn::AllTrue(DI(), lanesBelow(a, limitA, b, limitB));
#endif
}

// Sampler's lerpTexels on vectors. Each channel has a 16-bit lane of its own (Channels: blue and
// red in `low`, green and alpha in `high`), and a weight f comes as f * 128 in every lane of its
// pixel (weightsOf): then a + (b - a) f / 256, rounded as lerpTexels rounds, is a rounding high
// multiply, exactly: ((b - a) f 128 + 2^14) >> 15 = ((b - a) f + 128) >> 8.
using DS16 = hn::Repartition<int16_t, D32>;
using VS16 = hn::Vec<DS16>;
HWY_INLINE VS16 lowChannels(V32 t) {
  return hn::BitCast(DS16(), hn::And(hn::BitCast(D16(), t), hn::Set(D16(), 0x00FF)));
}
HWY_INLINE VS16 highChannels(V32 t) {
  return hn::BitCast(DS16(), hn::ShiftRight<8>(hn::BitCast(D16(), t)));
}
HWY_INLINE V32 texelsOfChannels(VS16 low, VS16 high) {
  return hn::BitCast(D32(),
                     hn::Or(hn::BitCast(D16(), low), hn::ShiftLeft<8>(hn::BitCast(D16(), high))));
}
HWY_INLINE VS16 lerpChannels(VS16 a, VS16 b, VS16 f) {
#if HWY_TARGET == HWY_EMU128
  // The emulation's rounding high multiply widens every lane; channels of 0 to 255 weighed as
  // (a (256 - f) + b f + 128) / 256, the same sum a 256 + (b - a) f + 128, stay below 2^16 in
  // 16-bit products, which the baseline processor multiplies a vector at a time.
  VS16 mixed;
  for (size_t i = 0; i < hn::Lanes(DS16()); ++i) {
    const unsigned weight = static_cast<uint16_t>(f.raw[i]) >> 7;
    const unsigned sum = static_cast<uint16_t>(a.raw[i]) * (256u - weight) +
                         static_cast<uint16_t>(b.raw[i]) * weight + 128u;
    mixed.raw[i] = static_cast<int16_t>(static_cast<uint16_t>(sum) >> 8);
  }
  return mixed;
#else
  return hn::Add(a, hn::MulFixedPoint15(hn::Sub(b, a), f));
#endif
}
HWY_INLINE V32 lerpTexelsV(V32 a, V32 b, VS16 f) {
  return texelsOfChannels(lerpChannels(lowChannels(a), lowChannels(b), f),
                          lerpChannels(highChannels(a), highChannels(b), f));
}

#endif  // HWY_TARGET != HWY_SCALAR && !VANTOREL_SIZELESS_VECTORS

}  // namespace HWY_NAMESPACE
}  // namespace platform
HWY_AFTER_NAMESPACE();

#endif
