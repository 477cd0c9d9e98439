// The vector types and the pixel arithmetic the vector loops share (blend_loops.cpp, and through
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

// div255 on 16-bit lanes (every lane <= 255 * 255).
HWY_INLINE V16 div255x(V16 x) {
  const D16 d16;
  const V16 t = hn::Add(x, hn::Set(d16, 128));
  return hn::ShiftRight<8>(hn::Add(t, hn::ShiftRight<8>(t)));
}

// A pixel's blue and red (or green and alpha, `Shift` 8) bytes in the two 16-bit lanes of its
// 32-bit lane.
template <int Shift>
HWY_INLINE V16 bytePairs(V32 px) {
  const D32 d;
  return hn::BitCast(D16(), hn::And(hn::ShiftRight<Shift>(px), hn::Set(d, 0x00FF00FFu)));
}

// Runs `body(i)` for the first pixel i of every whole vector of a row of n; returns where the
// vectors end.
template <class Body>
HWY_INLINE int wholeVectors(int n, const Body& body) {
  const int lanes = static_cast<int>(hn::Lanes(D32()));
  int i = 0;
  for (; i + lanes <= n; i += lanes) body(i);
  return i;
}

// A pixel's colour from its blue and red byte pairs (`rb`) and its green and alpha ones (`ga`),
// opaque.
HWY_INLINE V32 colourOf(V16 rb, V16 ga) {
  const D32 d;
  const V32 green = hn::ShiftLeft<8>(hn::And(hn::BitCast(d, ga), hn::Set(d, 0xFFu)));
  return hn::Or(hn::Or(hn::BitCast(d, rb), green), hn::Set(d, kOpaque));
}

HWY_INLINE bool allClear(V32 s) {
  const D32 d;
  return hn::AllTrue(d, hn::Eq(hn::And(s, hn::Set(d, kOpaque)), hn::Zero(d)));
}

HWY_INLINE bool allSolid(V32 s) {
  const D32 d;
  const V32 opaque = hn::Set(d, kOpaque);
  return hn::AllTrue(d, hn::Eq(hn::And(s, opaque), opaque));
}

// Each pixel's weight in both 16-bit lanes of its 32-bit lane: the source alpha times param / 255
// when the alpha counts, else param.
template <bool Trans>
HWY_INLINE V16 weightsOf(V32 s, uint32_t param) {
  const D32 d;
  const V16 weight = hn::BitCast(D16(), hn::Set(d, param | (param << 16)));
  if constexpr (!Trans) {
    return weight;
  } else {
    const V32 alpha = hn::ShiftRight<24>(s);
    const V16 a = hn::BitCast(D16(), hn::Or(alpha, hn::ShiftLeft<16>(alpha)));
    return param == 255 ? a : div255x(hn::Mul(a, weight));
  }
}

// overOpaque with weights a (16-bit lane pairs, 0..255): 0 leaves the colour, 255 takes the
// source's; the result is opaque.
HWY_INLINE V32 overOpaqueOf(V32 s, V32 dst, V16 a) {
  const D16 d16;
  const V16 na = hn::Sub(hn::Set(d16, 255), a);
  const V16 rb = div255x(hn::Add(hn::Mul(bytePairs<0>(s), a), hn::Mul(bytePairs<0>(dst), na)));
  const V16 ga = div255x(hn::Add(hn::Mul(bytePairs<8>(s), a), hn::Mul(bytePairs<8>(dst), na)));
  return colourOf(rb, ga);
}

#endif

}  // namespace HWY_NAMESPACE
}  // namespace platform
HWY_AFTER_NAMESPACE();

#endif
