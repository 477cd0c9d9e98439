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
// Highway's one-lane stand-in (built only where its 128-bit emulation is not, such as GCC before
// 12.3 on a processor with no vector unit) has no pairs of 16-bit lanes: there every pixel is
// left to the plain loops, which the compiler vectorises for the baseline processor where it can.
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
// x / 255 rounded to nearest for t = x + 128, x <= 255 * 255: (t + (t >> 8)) >> 8, which is the
// high half of t * 257 (t * 257 = (t << 8) + t, and the low byte of t cannot carry past the
// sixteen bits that the high half drops). One multiply in place of two shifts and an add.
HWY_INLINE V16 div255Biased(V16 t) {
  return hn::MulHigh(t, hn::Set(D16(), 257));
}

// x86 up to AVX2 moves a pixel's bytes about in one byte shuffle, in place of two or three shifts,
// masks and ors. AVX-512 keeps the shifts until it has been timed on a processor that has it.
#undef VANTOREL_BYTE_SHUFFLES
#if HWY_ARCH_X86 && HWY_TARGET >= HWY_AVX2 && HWY_TARGET <= HWY_SSSE3
#define VANTOREL_BYTE_SHUFFLES 1
// The bytes of s that `from` names, block by block (the shuffle works within 128-bit blocks, so
// the table serves each); 0x80 gives 0.
HWY_INLINE V16 shuffledBytes(V32 s, const uint8_t (&from)[16]) {
  const D8 d8;
  return hn::BitCast(D16(), hn::TableLookupBytesOr0(hn::BitCast(d8, s), hn::LoadDup128(d8, from)));
}
constexpr uint8_t kNoByte = 0x80;
#else
#define VANTOREL_BYTE_SHUFFLES 0
#endif

// Each pixel's alpha in both 16-bit lanes of its 32-bit lane.
HWY_INLINE V16 alphaPairs(V32 s) {
#if VANTOREL_BYTE_SHUFFLES
  alignas(16) static constexpr uint8_t kFrom[16] = {3,  kNoByte, 3,  kNoByte, 7,  kNoByte,
                                                    7,  kNoByte, 11, kNoByte, 11, kNoByte,
                                                    15, kNoByte, 15, kNoByte};
  return shuffledBytes(s, kFrom);
#else
  const V32 alpha = hn::ShiftRight<24>(s);
  return hn::BitCast(D16(), hn::Or(alpha, hn::ShiftLeft<16>(alpha)));
#endif
}

// Each pixel's green in the low 16-bit lane of its 32-bit lane, 0 in the high one.
HWY_INLINE V16 greenAlone(V32 s) {
#if VANTOREL_BYTE_SHUFFLES
  alignas(16) static constexpr uint8_t kFrom[16] = {
      1, kNoByte, kNoByte, kNoByte, 5,  kNoByte, kNoByte, kNoByte,
      9, kNoByte, kNoByte, kNoByte, 13, kNoByte, kNoByte, kNoByte};
  return shuffledBytes(s, kFrom);
#else
  const D32 d;
  return hn::BitCast(D16(), hn::And(hn::ShiftRight<8>(s), hn::Set(d, 0xFFu)));
#endif
}

// Each pixel's weight in both 16-bit lanes of its 32-bit lane: its alpha times `param` / 255
// when the alpha counts (`Full`: param is 255, the alpha itself), else param.
template <bool Trans, bool Full>
HWY_INLINE V16 pairWeights(V32 s, V16 param) {
  if constexpr (!Trans) {
    return param;
  } else if constexpr (Full) {
    return alphaPairs(s);
  } else {
    return div255Biased(hn::Add(hn::Mul(alphaPairs(s), param), hn::Set(D16(), 128)));
  }
}

// Source over an opaque pixel with weights a (16-bit lane pairs, 0..255), as overOpaque rounds
// it: s a + d (255 - a) is d 255 + (s - d) a, one multiply a channel. The difference and the
// product wrap around in 16 bits, but the sum, with the rounding 128 folded into d 256 + (128 -
// d), lies in 0..65153, so the wrapped sum is the exact one. The pixel's low bytes (blue, red)
// and high bytes (green, alpha) take a vector of 16-bit lanes each.
HWY_INLINE V32 mixOpaque(V32 s, V32 dst, V16 a) {
  const D32 d;
  const D16 d16;
  const V16 src = hn::BitCast(d16, s);
  const V16 old = hn::BitCast(d16, dst);
  const V16 low = hn::Set(d16, 0xFF);
  const V16 bias = hn::Set(d16, 128);
  const V16 oldLow = hn::And(old, low);
  const V16 oldHigh = hn::ShiftRight<8>(old);
  const V16 baseLow = hn::Add(hn::ShiftLeft<8>(old), hn::Sub(bias, oldLow));
  const V16 baseHigh = hn::Add(hn::AndNot(low, old), hn::Sub(bias, oldHigh));
  const V16 mixLow = hn::Add(hn::Mul(hn::Sub(hn::And(src, low), oldLow), a), baseLow);
  const V16 mixHigh = hn::Add(hn::Mul(hn::Sub(hn::ShiftRight<8>(src), oldHigh), a), baseHigh);
  const V16 out = hn::Or(div255Biased(mixLow), hn::ShiftLeft<8>(div255Biased(mixHigh)));
  return hn::Or(hn::BitCast(d, out), hn::Set(d, kOpaque));
}

// Vectors tested together for a run of clear or solid source pixels: with narrow vectors a test
// a vector costs as much as the work it saves, and a test a group of sixteen pixels or more does
// not. The group's loops are unrolled: GCC unrolls groups of two by itself, but with four (the
// 128-bit targets) it kept the group's vectors on the stack and stored solid ones through a copy
// loop, a fifth of the translucent blend's instructions and a quarter of the cleared screen's.
constexpr int kGroup = HWY_MAX(2, 64 / HWY_MAX_BYTES);

// Runs `each(i, s)` for the first pixel i of every whole vector of a row of n, s its source
// pixels; returns where the vectors end. Whole groups of clear source pixels are skipped when
// `Skip`, and groups of solid ones go to `solid(i, s)` instead when `whenSolid`. The weights of
// the others may be anything: a test a vector would mostly fail within a group that mixes them,
// and `each` gives the same pixels without it.
template <bool Skip, class Each, class Solid>
HWY_INLINE int groupedVectors(const uint32_t* src, int n, bool whenSolid, const Each& each,
                              const Solid& solid) {
  const D32 d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  int i = 0;
  if constexpr (Skip) {
    for (; i + kGroup * lanes <= n; i += kGroup * lanes) {
#if VANTOREL_SIZELESS_VECTORS
      // No array may hold sizeless vectors: the group is read again below.
      const auto s = [&](int k) { return hn::LoadU(d, src + i + k * lanes); };
#else
      V32 vectors[kGroup];
#pragma GCC unroll 16
      for (int k = 0; k < kGroup; ++k) vectors[k] = hn::LoadU(d, src + i + k * lanes);
      const auto s = [&](int k) { return vectors[k]; };
#endif
      V32 any = s(0);
      V32 every = s(0);
#pragma GCC unroll 16
      for (int k = 1; k < kGroup; ++k) {
        any = hn::Or(any, s(k));
        every = hn::And(every, s(k));
      }
      if (allClear(any)) continue;
      const bool allSolidHere = whenSolid && allSolid(every);
#pragma GCC unroll 16
      for (int k = 0; k < kGroup; ++k) {
        if (allSolidHere) {
          solid(i + k * lanes, s(k));
        } else {
          each(i + k * lanes, s(k));
        }
      }
    }
  }
  for (; i + lanes <= n; i += lanes) each(i, hn::LoadU(d, src + i));
  return i;
}

// Calls `walk(full)` with full a std::bool_constant that says whether param is 255, so that each
// loop is built once for each and tests it once a row rather than once a vector.
template <class Walk>
HWY_INLINE int byFullWeight(uint32_t param, const Walk& walk) {
  return param == 255 ? walk(std::true_type{}) : walk(std::false_type{});
}

// The walk of both over loops: clear source pixels are skipped and, at full weight, solid ones
// stored; `blend(i, s, a, full)` does the rest, a the pixels' weights, full as byFullWeight's.
template <bool Trans, class Blend>
HWY_INLINE int overVectors(uint32_t* dst, const uint32_t* src, int n, uint32_t param,
                           const Blend& blend) {
  const D32 d;
  const V16 weight = hn::Set(D16(), static_cast<uint16_t>(param));
  const auto store = [&](int i, V32 s) { hn::StoreU(s, d, dst + i); };
  return byFullWeight(param, [&](auto full) VANTOREL_INLINE {
    constexpr bool kFull = decltype(full)::value;
    // Runs of clear or solid pixels, the bulk of most pictures, skip the arithmetic.
    return groupedVectors<Trans>(
        src, n, kFull,
        [&](int i, V32 s)
            VANTOREL_INLINE { blend(i, s, pairWeights<Trans, kFull>(s, weight), full); },
        store);
  });
}

template <bool Trans>
int overOpaqueLoop(uint32_t* dst, const uint32_t* src, int n, uint32_t param) {
  const D32 d;
  return overVectors<Trans>(dst, src, n, param, [&](int i, V32 s, V16 a, auto) VANTOREL_INLINE {
    hn::StoreU(mixOpaque(s, hn::LoadU(d, dst + i), a), d, dst + i);
  });
}

// A whole float below 2^24 in magnitude as an integer. x86's conversion rounds to nearest, which
// keeps a whole number as it is; Highway's adds the handling of overflow, which cannot happen
// here.
HWY_INLINE hn::Vec<DI> wholeToInt(hn::Vec<DF> v) {
#if HWY_TARGET == HWY_SSE4
  return hn::Vec<DI>{_mm_cvtps_epi32(v.raw)};
#elif HWY_TARGET == HWY_AVX2
  return hn::Vec<DI>{_mm256_cvtps_epi32(v.raw)};
#elif HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
  return hn::Vec<DI>{_mm512_cvtps_epi32(v.raw)};
#else
  return hn::NearestInt(v);
#endif
}

// overAlpha where neither shortcut holds, weights a (32-bit lanes, 0..255). With total = ws + wd,
// a channel's (s ws + d wd + floor(total / 2)) / total, floored, is d + floor((s - d) ws / total +
// 1 / 2) (no whole number lies between the two numerators over total), so only the change from
// the target's colour is divided, in floats. (s - d) ws is an integer of magnitude below 2^24,
// which floats hold exactly, and the quotient y rounds once: a half-way quotient is exact (k + 1/2
// is a float below 256), any other lies at least 1 / (2 total) >= 1 / 130050 from one, more than
// half a float step below 256 (2^-17), so y + 1/2 floors the same way. The three changes add to
// the target's colour without carries between its bytes, each result being a byte.
HWY_INLINE V32 overTranslucent(V32 s, V32 dst, V32 a) {
  const D32 d;
  const D16 d16;
  const DF df;
  const DI di;
  // Products below 2^16 of values below 2^16: the high 16-bit lanes hold 0 times 0.
  const auto mulLow = [&](V32 x, V32 y) {
    return hn::BitCast(d, hn::Mul(hn::BitCast(d16, x), hn::BitCast(d16, y)));
  };
  const V32 full = hn::Set(d, 255u);
  const V32 ws = mulLow(a, full);
  const V32 wd = mulLow(hn::ShiftRight<24>(dst), hn::Sub(full, a));
  // Weight 0 onto a clear pixel weighs nothing at all: a total of 1 leaves it as it was, as
  // weight 0 does anywhere else (no change, the old alpha).
  const V32 total = hn::Max(hn::Add(ws, wd), hn::Set(d, 1u));
  const auto wsF = hn::ConvertTo(df, hn::BitCast(di, ws));
  const auto totalF = hn::ConvertTo(df, hn::BitCast(di, total));
  // s - d of every channel in 16-bit lanes: blue and red, green and alpha.
  const V16 src = hn::BitCast(d16, s);
  const V16 old = hn::BitCast(d16, dst);
  const V16 low = hn::Set(d16, 0xFF);
  const auto lowChange = hn::BitCast(di, hn::Sub(hn::And(src, low), hn::And(old, low)));
  const auto highChange = hn::BitCast(di, hn::Sub(hn::ShiftRight<8>(src), hn::ShiftRight<8>(old)));
  const auto quotient = [&](hn::Vec<DI> change) {
    const auto y = hn::Div(hn::Mul(hn::ConvertTo(df, change), wsF), totalF);
    return hn::BitCast(d, wholeToInt(hn::Floor(hn::Add(y, hn::Set(df, 0.5f)))));
  };
  // Each 16-bit change sign-extended to its own lane.
  const V32 blue = quotient(hn::ShiftRight<16>(hn::ShiftLeft<16>(lowChange)));
  const V32 red = quotient(hn::ShiftRight<16>(lowChange));
  const V32 green = quotient(hn::ShiftRight<16>(hn::ShiftLeft<16>(highChange)));
  // Signed changes, added with wrap-around: each channel's sum is a byte.
  const V32 changes = hn::Add(hn::Add(blue, hn::ShiftLeft<16>(red)), hn::ShiftLeft<8>(green));
  const V32 colour = hn::Add(hn::And(dst, hn::Set(d, 0xFFFFFFu)), changes);
  const V32 rounded = hn::BitCast(
      d, div255Biased(hn::BitCast(d16, hn::Add(wd, hn::Set(d, 128u)))));  // high lanes: 128 -> 0
  return hn::Or(colour, hn::ShiftLeft<24>(hn::Add(a, rounded)));
}

// Over onto a target with alpha. Opaque target pixels blend as over an opaque target, clear ones
// take the source colour with its weight as alpha, any others the full formula.
template <bool Trans>
int overAlphaLoop(uint32_t* dst, const uint32_t* src, int n, uint32_t param) {
  const D32 d;
  const V32 opaque = hn::Set(d, kOpaque);
  return overVectors<Trans>(
      dst, src, n, param, [&](int i, V32 s, V16 a, auto full) VANTOREL_INLINE {
        // At full weight the source's alpha is its weight: a clear target takes it as it is.
        constexpr bool asItIs = Trans && decltype(full)::value;
        const V32 old = hn::LoadU(d, dst + i);
        if (allSolid(old)) return hn::StoreU(mixOpaque(s, old, a), d, dst + i);
        const V32 a32 = hn::And(hn::BitCast(d, a), hn::Set(d, 0xFFFFu));
        if (!allClear(old)) return hn::StoreU(overTranslucent(s, old, a32), d, dst + i);
        const V32 result = asItIs ? s : hn::Or(hn::AndNot(opaque, s), hn::ShiftLeft<24>(a32));
        // Weight 0 leaves the pixel alone.
        hn::StoreU(hn::IfThenElse(hn::Eq(a32, hn::Zero(d)), old, result), d, dst + i);
      });
}

// Adds source times weight to the colour, saturating; the target's alpha byte gets nothing.
template <bool Trans>
int addLoop(uint32_t* dst, const uint32_t* src, int n, uint32_t param) {
  const D32 d;
  const D16 d16;
  const D8 d8;
  const V32 opaque = hn::Set(d, kOpaque);
  const V16 low = hn::Set(d16, 0xFF);
  const V16 bias = hn::Set(d16, 128);
  const V16 weight = hn::Set(d16, static_cast<uint16_t>(param));
  const auto addTo = [&](int at, V32 colour) {
    const auto sum =
        hn::SaturatedAdd(hn::BitCast(d8, hn::LoadU(d, dst + at)), hn::BitCast(d8, colour));
    hn::StoreU(hn::BitCast(d, sum), d, dst + at);
  };
  // Full weight adds the colour itself.
  const auto addColour = [&](int i, V32 s) { addTo(i, hn::AndNot(opaque, s)); };
  return byFullWeight(param, [&](auto full) VANTOREL_INLINE {
    constexpr bool kFull = decltype(full)::value;
    return groupedVectors<Trans>(
        src, n, kFull,
        [&](int i, V32 s) VANTOREL_INLINE {
          if constexpr (kFull && !Trans) {
            addColour(i, s);
          } else {
            const V16 a = pairWeights<Trans, kFull>(s, weight);
            const V16 lowPart =
                div255Biased(hn::Add(hn::Mul(hn::And(hn::BitCast(d16, s), low), a), bias));
            // The alpha byte gets nothing: green is weighed alone.
            const V16 highPart = div255Biased(hn::Add(hn::Mul(greenAlone(s), a), bias));
            addTo(i, hn::BitCast(d, hn::Or(lowPart, hn::ShiftLeft<8>(highPart))));
          }
        },
        addColour);
  });
}

// Copies every source pixel that is not clear.
template <bool DstAlpha>
int copySkippingLoop(uint32_t* dst, const uint32_t* src, int n, uint32_t) {
  const D32 d;
  const V32 opaque = hn::Set(d, kOpaque);
  return groupedVectors<true>(
      src, n, false,
      [&](int i, V32 s) VANTOREL_INLINE {
        const auto clear = hn::Eq(hn::And(s, opaque), hn::Zero(d));
        if (hn::AllTrue(d, clear)) return;
        const V32 colour = DstAlpha ? s : hn::Or(s, opaque);
        if (hn::AllFalse(d, clear)) return hn::StoreU(colour, d, dst + i);
        hn::StoreU(hn::IfThenElse(clear, hn::LoadU(d, dst + i), colour), d, dst + i);
      },
      [](int, V32) {});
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
