// The vector row loops of the blend kernels and the depth runs, written once with Highway and
// compiled for every instruction set it offers here (foreach_target.h); simd.cpp picks one set.
// Each does plot()'s arithmetic bit for bit on whole vectors and returns how many pixels it did.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/render/blend_loops.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <limits>
#include <type_traits>

#include "platform/render/context.h"
#include "platform/render/simd.h"
#include "platform/render/simd_dispatch.h"
// After highway.h, once per target.
#include "platform/render/pixel_ops-inl.h"

HWY_BEFORE_NAMESPACE();
namespace platform {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// Highway's one-lane stand-in (GCC before 12.3 cannot build its 128-bit emulation) has no pairs
// of 16-bit lanes: the portable target leaves every pixel to the plain loops, which the compiler
// vectorises for the baseline processor where it can.
int noLoop(uint32_t*, const uint32_t*, int, uint32_t) {
  return 0;
}
int noDepthRun(uint32_t*, uint32_t*, int, float, uint32_t, bool, bool) {
  return 0;
}
int noNearestDepth(const uint32_t*, int, float&) {
  return 0;
}

void FillBlendLoops(Loops* loops) {
  for (RowLoop* l :
       {&loops->overOpaque[0], &loops->overOpaque[1], &loops->overAlpha[0], &loops->overAlpha[1],
        &loops->add[0], &loops->add[1], &loops->copySkipping[0], &loops->copySkipping[1]}) {
    *l = &noLoop;
  }
  loops->depthRun = &noDepthRun;
  loops->nearestDepth = &noNearestDepth;
}
#else
template <bool Trans>
int overOpaqueLoop(uint32_t* dst, const uint32_t* src, int n, uint32_t param) {
  const D32 d;
  return wholeVectors(n, [&](int i) {
    const V32 s = hn::LoadU(d, src + i);
    if constexpr (Trans) {
      // Runs of clear or solid pixels, the bulk of most pictures, skip the arithmetic.
      if (allClear(s)) return;
      if (param == 255 && allSolid(s)) return hn::StoreU(s, d, dst + i);
    }
    hn::StoreU(overOpaqueOf(s, hn::LoadU(d, dst + i), weightsOf<Trans>(s, param)), d, dst + i);
  });
}

// overAlpha where neither shortcut holds, weights a (32-bit lanes, 1..255), dividing in floats:
// every value is an integer below 2^24, which floats hold exactly, and the quotient (below 256,
// where a float step is at most 2^-16) is either whole, divided exactly, or at least 1 / total
// >= 1 / 65025 short of the next whole number, more than half a step: truncation gives the exact
// floor.
HWY_INLINE V32 overTranslucent(V32 s, V32 dst, V32 a) {
  const D32 d;
  const DF df;
  const DI di;
  const auto toFloat = [&](V32 x) { return hn::ConvertTo(df, hn::BitCast(di, x)); };
  const auto toInt = [&](hn::Vec<DF> x) { return hn::BitCast(d, hn::ConvertTo(di, x)); };
  const auto af = toFloat(a);
  const auto full = hn::Set(df, 255.0f);
  const auto ws = hn::Mul(af, full);
  const auto wd = hn::Mul(toFloat(hn::ShiftRight<24>(dst)), hn::Sub(full, af));
  const auto total = hn::Add(ws, wd);
  const auto half = toFloat(hn::ShiftRight<1>(toInt(total)));
  const V32 byte = hn::Set(d, 0xFFu);
  const auto channel = [&](auto shift) {
    constexpr int kShift = decltype(shift)::value;
    const auto sc = toFloat(hn::And(hn::ShiftRight<kShift>(s), byte));
    const auto dc = toFloat(hn::And(hn::ShiftRight<kShift>(dst), byte));
    const auto n = hn::Add(hn::Add(hn::Mul(sc, ws), hn::Mul(dc, wd)), half);
    return hn::ShiftLeft<kShift>(toInt(hn::Div(n, total)));
  };
  const V32 t = hn::Add(toInt(wd), hn::Set(d, 128u));
  const V32 alpha = hn::Add(a, hn::ShiftRight<8>(hn::Add(t, hn::ShiftRight<8>(t))));
  return hn::Or(
      hn::Or(channel(std::integral_constant<int, 16>()), channel(std::integral_constant<int, 8>())),
      hn::Or(channel(std::integral_constant<int, 0>()), hn::ShiftLeft<24>(alpha)));
}

// Over onto a target with alpha. Opaque target pixels blend as over an opaque target, clear ones
// take the source colour with its weight as alpha, any others the full formula.
template <bool Trans>
int overAlphaLoop(uint32_t* dst, const uint32_t* src, int n, uint32_t param) {
  const D32 d;
  const V32 opaque = hn::Set(d, kOpaque);
  return wholeVectors(n, [&](int i) {
    const V32 s = hn::LoadU(d, src + i);
    if (Trans && allClear(s)) return;
    // Solid over anything is the source.
    if (Trans && param == 255 && allSolid(s)) return hn::StoreU(s, d, dst + i);
    const V32 old = hn::LoadU(d, dst + i);
    const V16 a = weightsOf<Trans>(s, param);
    if (allSolid(old)) return hn::StoreU(overOpaqueOf(s, old, a), d, dst + i);
    const V32 a32 = hn::And(hn::BitCast(d, a), hn::Set(d, 0xFFFFu));
    const V32 result = allClear(old) ? hn::Or(hn::AndNot(opaque, s), hn::ShiftLeft<24>(a32))
                                     : overTranslucent(s, old, a32);
    // Weight 0 leaves the pixel alone.
    hn::StoreU(hn::IfThenElse(hn::Eq(a32, hn::Zero(d)), old, result), d, dst + i);
  });
}

// Adds source times weight to the colour, saturating; the target's alpha byte gets nothing.
template <bool Trans>
int addLoop(uint32_t* dst, const uint32_t* src, int n, uint32_t param) {
  const D32 d;
  const D8 d8;
  const V32 opaque = hn::Set(d, kOpaque);
  const auto addTo = [&](int at, V32 colour) {
    const auto sum = hn::SaturatedAdd(hn::BitCast(d8, hn::LoadU(d, dst + at)),
                                      hn::BitCast(d8, hn::AndNot(opaque, colour)));
    hn::StoreU(hn::BitCast(d, sum), d, dst + at);
  };
  return wholeVectors(n, [&](int i) {
    const V32 s = hn::LoadU(d, src + i);
    if (Trans && allClear(s)) return;
    // Full weight adds the colour itself.
    if (param == 255 && (!Trans || allSolid(s))) return addTo(i, s);
    const V16 a = weightsOf<Trans>(s, param);
    addTo(i, colourOf(div255x(hn::Mul(bytePairs<0>(s), a)), div255x(hn::Mul(bytePairs<8>(s), a))));
  });
}

// Copies every source pixel that is not clear.
template <bool DstAlpha>
int copySkippingLoop(uint32_t* dst, const uint32_t* src, int n, uint32_t) {
  const D32 d;
  const V32 opaque = hn::Set(d, kOpaque);
  return wholeVectors(n, [&](int i) {
    const V32 s = hn::LoadU(d, src + i);
    const auto clear = hn::Eq(hn::And(s, opaque), hn::Zero(d));
    if (hn::AllTrue(d, clear)) return;
    const V32 colour = DstAlpha ? s : hn::Or(s, opaque);
    if (hn::AllFalse(d, clear)) return hn::StoreU(colour, d, dst + i);
    hn::StoreU(hn::IfThenElse(clear, hn::LoadU(d, dst + i), colour), d, dst + i);
  });
}

// The comparison is the scalar one negated, so a stored NaN lets the pixel through as it does
// there.
int depthRunLoop(uint32_t* pixels, uint32_t* depthBits, int n, float z, uint32_t opaque, bool test,
                 bool write) {
  const D32 d;
  const DF df;
  const V32 far = hn::Set(d, DepthBuffer::kFarBits);
  const auto depth = hn::Set(df, z);
  const V32 zBits = hn::Xor(hn::BitCast(d, depth), far);
  const V32 colour = hn::Set(d, opaque);
  const int lanes = static_cast<int>(hn::Lanes(d));
  int k = 0;
  for (; k + lanes <= n; k += lanes) {
    const V32 stored = hn::LoadU(d, depthBits + k);
    auto pass = hn::Eq(colour, colour);
    if (test) {
      const auto old = hn::BitCast(df, hn::Xor(stored, far));
      pass = hn::RebindMask(d, hn::Not(hn::Gt(depth, old)));
    }
    if (write) hn::StoreU(hn::IfThenElse(pass, zBits, stored), d, depthBits + k);
    hn::StoreU(hn::IfThenElse(pass, colour, hn::LoadU(d, pixels + k)), d, pixels + k);
  }
  return k;
}

// Four minimums side by side: one chain of them waits on each one before it. The nearest depth
// is the same whichever way they are taken; a NaN anywhere makes it -infinity.
int nearestDepthLoop(const uint32_t* zRow, int n, float& nearest) {
  const D32 d;
  const DF df;
  const V32 far = hn::Set(d, DepthBuffer::kFarBits);
  const int lanes = static_cast<int>(hn::Lanes(d));
  auto n0 = hn::Set(df, nearest), n1 = n0, n2 = n0, n3 = n0;
  auto unordered = hn::Zero(df);
  const auto take = [&](int at, hn::Vec<DF>& into) {
    const auto depth = hn::BitCast(df, hn::Xor(hn::LoadU(d, zRow + at), far));
    unordered = hn::Or(unordered, hn::VecFromMask(df, hn::Ne(depth, depth)));
    into = hn::Min(depth, into);
  };
  int x = 0;
  for (; x + 4 * lanes <= n; x += 4 * lanes) {
    take(x, n0);
    take(x + lanes, n1);
    take(x + 2 * lanes, n2);
    take(x + 3 * lanes, n3);
  }
  for (; x + lanes <= n; x += lanes) take(x, n0);
  if (!hn::AllTrue(df, hn::Eq(unordered, hn::Zero(df)))) {
    nearest = -std::numeric_limits<float>::infinity();
  } else {
    nearest = hn::GetLane(hn::MinOfLanes(df, hn::Min(hn::Min(n0, n1), hn::Min(n2, n3))));
  }
  return x;
}

void FillBlendLoops(Loops* loops) {
  loops->overOpaque[0] = &overOpaqueLoop<false>;
  loops->overOpaque[1] = &overOpaqueLoop<true>;
  loops->overAlpha[0] = &overAlphaLoop<false>;
  loops->overAlpha[1] = &overAlphaLoop<true>;
  loops->add[0] = &addLoop<false>;
  loops->add[1] = &addLoop<true>;
  loops->copySkipping[0] = &copySkippingLoop<false>;
  loops->copySkipping[1] = &copySkippingLoop<true>;
  loops->depthRun = &depthRunLoop;
  loops->nearestDepth = &nearestDepthLoop;
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace platform
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace platform {
HWY_EXPORT(FillBlendLoops);

void fillBlendLoops(int64_t target, Loops& loops) {
  dispatchFor(HWY_DISPATCH_TABLE(FillBlendLoops), target)(&loops);
}
}  // namespace platform
#endif
