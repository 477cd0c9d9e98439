// The vector types and the pixel tests the vector loops share (blend_loops.cpp, and through
// texel_fetch-inl.h span_loops.cpp and effect_loops.cpp), once per Highway target: included after
// hwy/highway.h by each loop source, whose foreach_target.h includes it again for every target
// (the guard toggles with HWY_TARGET_TOGGLE, as Highway's own -inl headers do). Not for the
// one-lane target, which has no 16-bit pairs.
#if defined(VANTOREL_PIXEL_OPS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VANTOREL_PIXEL_OPS_INL_H_
#undef VANTOREL_PIXEL_OPS_INL_H_
#else
#define VANTOREL_PIXEL_OPS_INL_H_
#endif
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <hwy/highway.h>

#include <cstdint>

#include "platform/render/context.h"
#include "platform/render/simd_dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace platform {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
using D32 = hn::ScalableTag<uint32_t>;
using D16 = hn::Repartition<uint16_t, D32>;
using D8 = hn::Repartition<uint8_t, D32>;
using DF = hn::Repartition<float, D32>;
using DI = hn::Repartition<int32_t, D32>;
using V32 = hn::Vec<D32>;
using V16 = hn::Vec<D16>;
using VI = hn::Vec<DI>;
using VF = hn::Vec<DF>;
using LaneIndices = decltype(hn::IndicesFromVec(DI(), hn::Zero(DI())));

// Whether v & bits is 0 in every lane: on SSE4 and AVX2 one test instruction, in place of a
// mask, a compare and a move of the compare's signs.
template <class V>
HWY_INLINE bool noBitsIn(V v, V bits) {
#if HWY_TARGET == HWY_SSE4
  return _mm_testz_si128(v.raw, bits.raw) != 0;
#elif HWY_TARGET == HWY_AVX2
  return _mm256_testz_si256(v.raw, bits.raw) != 0;
#else
  const hn::DFromV<V> d;
  return hn::AllTrue(d, hn::Eq(hn::And(v, bits), hn::Zero(d)));
#endif
}

// Whether every pixel of s is clear (allClear) or solid (allSolid), each one test instruction on
// SSE4 and AVX2.
HWY_INLINE bool allClear(V32 s) {
  return noBitsIn(s, hn::Set(D32(), kOpaque));
}

HWY_INLINE bool allSolid(V32 s) {
  const D32 d;
  const V32 opaque = hn::Set(d, kOpaque);
#if HWY_TARGET == HWY_SSE4
  return _mm_testc_si128(s.raw, opaque.raw) != 0;  // no alpha bit clear
#elif HWY_TARGET == HWY_AVX2
  return _mm256_testc_si256(s.raw, opaque.raw) != 0;
#else
  return hn::AllTrue(d, hn::Eq(hn::And(s, opaque), opaque));
#endif
}

#endif

}  // namespace HWY_NAMESPACE
}  // namespace platform
HWY_AFTER_NAMESPACE();

#endif
