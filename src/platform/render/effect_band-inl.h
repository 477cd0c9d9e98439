// The drawing of one band of an effect's rows (bandOf), once per Highway target: the fused
// fetch, depth test and blend of the one-pass effect loops. Included after hwy/highway.h by
// effect_loops.cpp, which hands each band to bandOf, and by effect_band.cpp, which instantiates
// one of bandOf's four forms for every target: the forms compile side by side, not one after
// another (the guard toggles with HWY_TARGET_TOGGLE, as Highway's own -inl headers do).
#if defined(VANTOREL_EFFECT_BAND_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VANTOREL_EFFECT_BAND_INL_H_
#undef VANTOREL_EFFECT_BAND_INL_H_
#else
#define VANTOREL_EFFECT_BAND_INL_H_
#endif
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/render/blend.h"
#include "platform/render/context.h"
#include "platform/render/simd_dispatch.h"
#include "platform/render/spans.h"
// The texel fetch, once per target like this header.
#include "platform/render/texel_fetch-inl.h"

HWY_BEFORE_NAMESPACE();
namespace platform {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
// One row of an effect's band: its part [lo, hi), its depth line from x0, and whether it is
// depth tested at all (not where the whole span lies nearer than anything in its row).
struct BandRow {
  uint32_t* row;
  const uint32_t* zRow;
  int x0, lo, hi, width;
  bool tested;
  float z, dz;
};

#if HWY_TARGET == HWY_SCALAR || VANTOREL_SIZELESS_VECTORS
// One lane: the plain loops' pixels, drawn straight into the rows.

// An effect span, each pixel sampled (`How`: filteredPixels where filtered) and blended:
// texturedPixels and the blend kernel.
template <Sampling How>
void plainRow(const BandRow& r, const SpanLines& l, const Sampler& s, uint32_t param) {
  for (int x = r.lo; x < r.hi; ++x) {
    const auto k = static_cast<float>(x - r.x0);
    if (r.tested && !(depthAt(l, k) <= loadDepth(r.zRow, static_cast<size_t>(x)))) continue;
    const float w = wAt(l, k);
    const float u = (l.u + k * l.du) * w, v = (l.v + k * l.dv) * w;
    plot<kOver, true, false>(r.row[x], sampleOf<How>(s, u, v), param);
  }
}

// The rows of a block-sampled effect that share a sample row: one sample for every two columns,
// each blended over its block in every row: blockPixels and the blend kernel, with a quarter to
// an eighth of the divisions.
template <Sampling How>
void blockRowsSharing(const Sampler& s, int anchor, const SpanLines& sample, const BandRow* rows,
                      int count, uint32_t param) {
  int lo = rows[0].lo, hi = rows[0].hi;
  for (int i = 1; i < count; ++i) {
    lo = std::min(lo, rows[i].lo);
    hi = std::max(hi, rows[i].hi);
  }
  for (int x = blockColumn(lo); x < hi; x += 2) {
    const auto k = static_cast<float>(x - anchor);
    const float w = wAt(sample, k);
    const float u = (sample.u + k * sample.du) * w, v = (sample.v + k * sample.dv) * w;
    const uint32_t texel = sampleOf<How>(s, u, v);
    if (alphaOf(texel) == 0) continue;
    for (int i = 0; i < count; ++i) {
      const BandRow& r = rows[i];
      for (int px = std::max(x, r.lo); px < std::min(x + 2, r.hi); ++px) {
        const float zf = holdWithin(r.z + static_cast<float>(px - r.x0) * r.dz, 1.0f);
        if (r.tested && !(zf <= loadDepth(r.zRow, static_cast<size_t>(px)))) continue;
        plot<kOver, true, false>(r.row[px], texel, param);
      }
    }
  }
}

template <bool Test, bool SquareToView, bool Weighted, Sampling How>
void spanPixels(const BandRow& r, const SpanLines& l, const Sampler& s, uint32_t param) {
  plainRow<How>(r, l, s, param);
}
template <bool SquareToView, bool Weighted, Sampling How>
void blockRows(const Sampler& s, int anchor, const SpanLines& sample, const BandRow* rows,
               int count, uint32_t param) {
  blockRowsSharing<How>(s, anchor, sample, rows, count, param);
}
#else
using M32 = hn::Mask<D32>;

// The low 16 bits of the products, lane by lane. The emulation widens each product to 64 bits,
// which the compiler then works out a lane at a time; 16-bit ones become the baseline processor's
// vector multiply.
HWY_INLINE V16 mulLow16(V16 a, V16 b) {
#if HWY_TARGET == HWY_EMU128
  V16 products;
  for (size_t i = 0; i < hn::Lanes(D16()); ++i) {
    products.raw[i] = static_cast<uint16_t>(static_cast<uint32_t>(a.raw[i]) * b.raw[i]);
  }
  return products;
#else
  return hn::Mul(a, b);
#endif
}

// d (255 - a) + s a - 128 * 255 in every 16-bit lane, from the unsigned byte pairs (255 - a, a)
// of `weights` and the signed ones (d - 128, s - 128) of `pairs`: in [-32640, 32385], so it never
// saturates. x86 multiplies and adds byte pairs in one step; elsewhere the same sums in 16 bits.
HWY_INLINE V16 mulAddPairs(V16 weights, V16 pairs) {
#if HWY_ARCH_X86 && (HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL)
  return V16{_mm512_maddubs_epi16(weights.raw, pairs.raw)};
#elif HWY_ARCH_X86 && HWY_TARGET == HWY_AVX2
  return V16{_mm256_maddubs_epi16(weights.raw, pairs.raw)};
#elif HWY_ARCH_X86 && (HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3)
  return V16{_mm_maddubs_epi16(weights.raw, pairs.raw)};
#else
  const hn::Repartition<int16_t, D32> di16;
  const auto p = hn::BitCast(di16, pairs);
  const auto low = hn::BitCast(D16(), hn::ShiftRight<8>(hn::ShiftLeft<8>(p)));  // sign-extended
  const auto high = hn::BitCast(D16(), hn::ShiftRight<8>(p));
  const auto wLow = hn::And(weights, hn::Set(D16(), 0xFF));
  const auto wHigh = hn::ShiftRight<8>(weights);
  return hn::Add(mulLow16(low, wLow), mulLow16(high, wHigh));
#endif
}

// The x86 targets, whose vectors are one register each (the emulated target's are arrays). Set
// again for every target this file is compiled for.
#undef VANTOREL_X86_REGISTERS
#if HWY_ARCH_X86 && (defined(__GNUC__) || defined(__clang__)) &&                    \
    (HWY_TARGET == HWY_SSSE3 || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_AVX2 || \
     HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL)
#define VANTOREL_X86_REGISTERS 1
#else
#define VANTOREL_X86_REGISTERS 0
#endif

// Hides a loop constant's value from the compiler, which then keeps it (in a register, or on the
// stack where registers run short, read from there as an operand) in place of building it afresh
// from a general register in every pass of a loop: three steps, through the one port that moves
// values between the two kinds of register.
template <class V>
HWY_INLINE void keepInRegister(V& v) {
#if VANTOREL_X86_REGISTERS
  __asm__("" : "+v"(v.raw));
#else
  (void)v;
#endif
}

// What every vector of one effect's band uses, set once for the band.
struct Constants {
  V32 alphaBits, forceOpaque, byteBias, lowBytes, highBytes;
  V32 spreadAlpha;  // byte indices: each pixel's alpha byte into all four of its bytes
  V16 weight, signBit, c128, c257, c255;
  VF lanePixels;  // 0, 1, 2, ...

  Constants(const Sampler& s, uint32_t param) {
    const D32 d;
    const D16 d16;
    alphaBits = hn::Set(d, kOpaque);
    forceOpaque = hn::Set(d, s.forceOpaque);
    byteBias = hn::Set(d, 0x80808080u);
    lowBytes = hn::Set(d, 0x00FF00FFu);
    highBytes = hn::Set(d, 0xFF00FF00u);
    // Byte lookups stay within 128-bit blocks: lane i's alpha is byte 4 (i mod 4) + 3 there.
    // Weighted, into the low byte of both 16-bit lanes (0x80 picks 0); else into all four.
    const V32 inBlock = hn::And(hn::Iota(d, 0), hn::Set(d, 3u));
    const V32 alphaByte = hn::Add(hn::ShiftLeft<2>(inBlock), hn::Set(d, 3u));
    spreadAlpha = hn::Mul(alphaByte, hn::Set(d, 0x01010101u));
    if (param != 255)
      spreadAlpha = hn::Or(hn::Mul(alphaByte, hn::Set(d, 0x00010001u)), hn::Set(d, 0x80008000u));
    weight = hn::Set(d16, static_cast<uint16_t>(param));
    signBit = hn::Set(d16, 0x8000);
    c128 = hn::Set(d16, 128);
    c257 = hn::Set(d16, 257);
    c255 = hn::Set(d16, 255);
    lanePixels = hn::ConvertTo(DF(), hn::Iota(DI(), 0));
  }

  // Keeps them for the loops that follow. AVX-512's 32 registers hold them all; AVX2 and SSE4
  // read some from the stack, which costs less than GCC's rebuilding them in every pass (the
  // steady smoke pass took 1.27 to 1.30 times AVX-512's time on AVX2 that way, 1.20 kept).
  HWY_INLINE void keep() {
#if VANTOREL_X86_REGISTERS
    for (V32* v : {&alphaBits, &forceOpaque, &byteBias, &lowBytes, &highBytes, &spreadAlpha}) {
      keepInRegister(*v);
    }
    for (V16* v : {&weight, &signBit, &c128, &c257, &c255}) keepInRegister(*v);
    keepInRegister(lanePixels);
#endif
  }
};

// div255 on 16-bit lanes (every lane <= 255 * 255), as (x + 128) * 257 >> 16: the same rounded
// quotient over that range in two steps.
HWY_INLINE V16 div255Fast(V16 x, const Constants& c) {
  return hn::MulHigh(hn::Add(x, c.c128), c.c257);
}

// A vector of source pixels made ready to blend over any row: what the blend works out from the
// source alone. A block sample serves every row of its block, so this is done once for them all.
struct Source {
  V32 src;  // with forceOpaque
  // The source bytes less 128 at the top of each 16-bit lane (blue and red, green and alpha),
  // 0x80 below them: the target byte's place, flipped as the target's byte will be.
  V32 blueRed, greenAlpha;
  V16 weights;  // each pixel's (255 - a, a) in both of its 16-bit lanes, a its weighted alpha
  M32 shown;    // the pixels that are not clear
  bool copy;    // every shown one solid at full weight: copied, as the kernels copy them

  // Written out, so that it is built for the target like the loops (an implicit one is not).
  HWY_INLINE Source() {}
};

// Weighted: the blend parameter is below 255, so each texel's alpha is weighted by it.
template <bool Weighted>
HWY_INLINE Source sourceOf(V32 texels, const Constants& c) {
  const D32 d;
  const D16 d16;
  Source s;
  s.src = hn::Or(texels, c.forceOpaque);
  const V32 alpha = hn::And(s.src, c.alphaBits);
  s.shown = hn::Ne(alpha, hn::Zero(d));
  s.copy = !Weighted && hn::AllTrue(d, hn::Or(hn::Not(s.shown), hn::Eq(alpha, c.alphaBits)));
  if (s.copy) {  // the blend is not worked out (a solid picture's every vector)
    s.blueRed = s.greenAlpha = hn::Zero(d);
    s.weights = hn::Zero(d16);
    return s;
  }
  s.blueRed = hn::Xor(hn::BitCast(d, hn::ShiftLeft<8>(hn::BitCast(d16, s.src))), c.byteBias);
  s.greenAlpha = hn::Xor(hn::And(s.src, c.highBytes), c.byteBias);
#if HWY_TARGET == HWY_EMU128
  // The emulation looks bytes up one at a time; shifts give the same spread alpha.
  const V32 alpha8 = hn::ShiftRight<24>(s.src);
  const V32 pair = Weighted ? alpha8 : hn::Or(alpha8, hn::ShiftLeft<8>(alpha8));
  const V16 spread = hn::BitCast(d16, hn::Or(pair, hn::ShiftLeft<16>(pair)));
#else
  const V16 spread = hn::BitCast(d16, hn::TableLookupBytesOr0(s.src, c.spreadAlpha));
#endif
  if constexpr (Weighted) {
    const V16 a = div255Fast(hn::Mul(spread, c.weight), c);
    s.weights = hn::Add(hn::Mul(a, c.c255), c.c255);  // 255 (a + 1): (255 - a, a)
  } else {
    s.weights = hn::Xor(spread, hn::BitCast(d16, c.lowBytes));  // (a, a) to (255 - a, a)
  }
  return s;
}

// The source over opaque pixels `dst`, every lane: overOpaque() lane by lane. Each 16-bit lane
// pairs one channel of the source with the same channel of the target (blue and red, then green
// and alpha), so one multiply-add weighs both.
HWY_INLINE V32 overOpaqueFrom(const Source& s, V32 dst, const Constants& c) {
  const D32 d;
  const D16 d16;
  const V32 blueRed = hn::Xor(hn::And(dst, c.lowBytes), s.blueRed);
  const V32 greenAlpha =
      hn::Xor(hn::BitCast(d, hn::ShiftRight<8>(hn::BitCast(d16, dst))), s.greenAlpha);
  const auto mix = [&](V32 pairs) VANTOREL_INLINE {
    // Flipping the sign bit adds the 128 * 255 back and div255's rounding 128 with it.
    const V16 sum = hn::Xor(mulAddPairs(s.weights, hn::BitCast(d16, pairs)), c.signBit);
    return hn::BitCast(d, hn::MulHigh(sum, c.c257));
  };
  return hn::Or(hn::Or(mix(blueRed), hn::ShiftLeft<8>(mix(greenAlpha))), c.alphaBits);
}

// The lanes of `shown` whose pixels (the vector from column x of row r) pass the depth test
// against the stored depths `stored`.
HWY_INLINE M32 nearEnough(M32 shown, const BandRow& r, int x, hn::Vec<D32> stored,
                          const Constants& c) {
  const DF df;
  // Pixel numbers along the row's span: whole numbers far below 2^24, exact.
  const VF k = hn::Add(hn::Set(df, static_cast<float>(x - r.x0)), c.lanePixels);
  const VF zf = holdWithinV(lineAt(hn::Set(df, r.z), hn::Set(df, r.dz), k), hn::Set(df, 1.0f));
  const V32 depth = hn::Xor(stored, hn::Set(D32(), DepthBuffer::kFarBits));
  return hn::And(shown, hn::RebindMask(D32(), hn::Le(zf, hn::BitCast(df, depth))));
}

// The shown lanes of `dst` blended under the source. `copy` is s.copy: known as the loops are
// built (std::true_type or std::false_type), each loop has a copying and a blending body, and
// neither makes the other's preparations; known at run time (a bool) on the rare paths.
template <class Copy>
HWY_INLINE V32 blended(const Source& s, M32 shown, V32 dst, Copy copy, const Constants& c) {
  return hn::IfThenElse(shown, copy ? s.src : overOpaqueFrom(s, dst, c), dst);
}

// Blends a source over the vector of pixels from column x of row r, all of them in its part;
// k: their pixel numbers along the row's span.
template <bool Test, class Copy>
HWY_INLINE void blendWhole(const Source& s, const BandRow& r, int x, Copy copy,
                           const Constants& c) {
  const D32 d;
  M32 shown = s.shown;
  if constexpr (Test) {
    shown = nearEnough(shown, r, x, hn::LoadU(d, r.zRow + x), c);
    if (hn::AllFalse(d, shown)) return;
  }
  uint32_t* at = r.row + x;
  hn::StoreU(blended(s, shown, hn::LoadU(d, at), copy, c), d, at);
}

// blendPart for a vector reaching past the row's end: only its lanes' memory is read or written,
// through a small buffer. Rare (a row's last pixels at most), so kept out of the loops. The source
// comes as a copy, made on this path alone: by reference, the loops would keep every vector's
// source in memory for it.
inline HWY_NOINLINE void blendAtRowEnd(const Source s, M32 shown, const BandRow& r, int x,
                                       int first, int end, const Constants& c) {
  const D32 d;
  constexpr size_t kMax = HWY_MAX_BYTES / sizeof(uint32_t);
  alignas(HWY_MAX_BYTES) uint32_t pixels[kMax] = {};
  alignas(HWY_MAX_BYTES) uint32_t depths[kMax] = {};
  uint32_t* at = r.row + x;
  std::copy(at + first, at + end, pixels + first);
  if (r.tested) {
    std::copy(r.zRow + x + first, r.zRow + x + end, depths + first);
    shown = nearEnough(shown, r, x, hn::Load(d, depths), c);
    if (hn::AllFalse(d, shown)) return;
  }
  hn::Store(blended(s, shown, hn::Load(d, pixels), s.copy, c), d, pixels);
  std::copy(pixels + first, pixels + end, at + first);
}

// blendWhole for the lanes [first, end) of the vector only. The thread drawing a band owns its
// rows whole, so within the row the other lanes are read and written back unchanged.
template <class Copy>
HWY_INLINE void blendPart(const Source& s, const BandRow& r, int x, int first, int end, Copy copy,
                          const Constants& c) {
  const D32 d;
  const DI di;
  const VI lane = hn::Iota(di, 0);
  const M32 part = hn::RebindMask(
      d, hn::And(hn::Gt(lane, hn::Set(di, first - 1)), hn::Lt(lane, hn::Set(di, end))));
  M32 shown = hn::And(s.shown, part);
  if (hn::AllFalse(d, shown)) return;
  if (x + static_cast<int>(hn::Lanes(d)) > r.width) {
    return blendAtRowEnd(s, shown, r, x, first, end, c);
  }
  if (r.tested) {
    shown = nearEnough(shown, r, x, hn::LoadU(d, r.zRow + x), c);
    if (hn::AllFalse(d, shown)) return;
  }
  uint32_t* at = r.row + x;
  hn::StoreU(blended(s, shown, hn::LoadU(d, at), copy, c), d, at);
}

// Pixels a span fetches the texels of before it blends them: fetching takes a long chain of steps
// (division, rounding, a vector lane to an address, the loads), blending short ones, so that apart
// each runs at its own pace.
constexpr int kFetchedPixels = 256;

// An effect span [r.lo, r.hi) on its lines `l`, every pixel sampled: texturedPixels and the blend
// kernel. Every lane of every vector is fetched, past the span's end too: positions there are held
// within the picture like any other, and the blend leaves them out.
template <bool Test, bool SquareToView, bool Weighted, Sampling How>
HWY_INLINE void spanPixels(const BandRow& r, const SpanLines& l, const Sampler& s,
                           const Constants& c) {
  const D32 d;
  const DI di;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const TexelLines<SquareToView> texelLines(l, s);
  const auto every = hn::FirstN(di, static_cast<size_t>(lanes));
  const VF step = hn::Set(DF(), static_cast<float>(lanes));
  alignas(HWY_MAX_BYTES) uint32_t fetched[kFetchedPixels];
  constexpr bool kMixed = How != Sampling::kNearest && SquareToView;
  alignas(HWY_MAX_BYTES) uint32_t mixedTexels[kMixed ? kMixedColumns : 1];
  MixedRow mixed;
  if constexpr (kMixed) {
    // Every lane of the last vector is fetched, past the span's end too.
    const int n = r.hi - r.lo;
    mixed = texelLines.mixRow(l, s, static_cast<float>(r.lo - r.x0),
                              static_cast<float>(r.lo - r.x0 + n + lanes), n, mixedTexels);
  }
  for (int block = r.lo; block < r.hi; block += kFetchedPixels) {
    const int end = std::min(r.hi, block + kFetchedPixels);
    // Whole numbers far below 2^24: adding `lanes` stays exact.
    const VF first = hn::Add(hn::Set(DF(), static_cast<float>(block - r.x0)), c.lanePixels);
    VF k = first;
    for (int x = block; x < end; x += lanes, k = hn::Add(k, step)) {
      const V32 texels = texelLines.template sampledAt<How>(k, every, s, &mixed);
      hn::Store(texels, d, fetched + (x - block));
    }
    for (int x = block; x < end; x += lanes) {
      const Source src = sourceOf<Weighted>(hn::Load(d, fetched + (x - block)), c);
      if (hn::AllFalse(d, src.shown)) continue;  // clear texels, the margins of most pictures
      const auto blend = [&](auto copy) VANTOREL_INLINE {
        if (x + lanes <= r.hi) {
          blendWhole<Test>(src, r, x, copy, c);
        } else {
          blendPart(src, r, x, 0, r.hi - x, copy, c);
        }
      };
      if (src.copy) {
        blend(std::true_type{});
      } else {
        blend(std::false_type{});
      }
    }
  }
}

// Blends a source over the vector of pixels from column x of row r, where they lie in its part.
template <class Copy>
HWY_INLINE void blendInPart(const Source& s, const BandRow& r, int x, Copy copy,
                            const Constants& c) {
  const int lanes = static_cast<int>(hn::Lanes(D32()));
  if (x >= r.hi || x + lanes <= r.lo) return;
  if (x < r.lo || x + lanes > r.hi) {
    blendPart(s, r, x, std::max(r.lo - x, 0), std::min(r.hi - x, lanes), copy, c);
  } else if (r.tested) {
    blendWhole<true>(s, r, x, copy, c);
  } else {
    blendWhole<false>(s, r, x, copy, c);
  }
}

// The rows of a block-sampled effect that share a sample row: their texels are fetched once, one
// sample for every two columns, on `sample`, the sample row's lines from column `anchor`, and each
// sample is blended over the two columns of its block in every row: blockPixels and the blend
// kernel.
template <bool SquareToView, bool Weighted, Sampling How>
HWY_INLINE void blockRows(const Sampler& s, int anchor, const SpanLines& sample,
                          const BandRow* rows, int count, const Constants& c) {
  const D32 d;
  const DI di;
  const DF df;
  const int lanes = static_cast<int>(hn::Lanes(d));
  int lo = rows[0].lo, hi = rows[0].hi;
  for (int i = 1; i < count; ++i) {
    lo = std::min(lo, rows[i].lo);
    hi = std::max(hi, rows[i].hi);
  }
  const TexelLines<SquareToView> texelLines(sample, s);
  const VI lane = hn::Iota(di, 0);
  const VF twice = hn::ConvertTo(df, hn::Add(lane, lane));
  const VF step = hn::Set(df, static_cast<float>(2 * lanes));
  // Each half of the samples, every one doubled, covers a vector of columns.
  const auto leftHalf = hn::IndicesFromVec(di, hn::ShiftRight<1>(lane));
  const auto rightHalf =
      hn::IndicesFromVec(di, hn::Add(hn::Set(di, lanes / 2), hn::ShiftRight<1>(lane)));
  alignas(HWY_MAX_BYTES) uint32_t fetched[kFetchedPixels];
  alignas(HWY_MAX_BYTES) uint32_t mixedTexels[SquareToView ? kMixedColumns : 1];
  MixedRow mixed;
  const auto every = hn::FirstN(di, static_cast<size_t>(lanes));
  if constexpr (SquareToView) {
    // Samples from blockColumn(lo), every two columns, whole vectors of them.
    const int samples = (hi - blockColumn(lo) + 1) / 2;
    const int first = blockColumn(lo) - anchor;
    mixed =
        texelLines.mixRow(sample, s, static_cast<float>(first),
                          static_cast<float>(first + 2 * (samples + lanes)), samples, mixedTexels);
  }
  for (int block = blockColumn(lo); block < hi; block += 2 * kFetchedPixels) {
    const int end = std::min(hi, block + 2 * kFetchedPixels);
    // block - anchor is even: lane i samples column block + 2 i, exactly.
    VF k = hn::Add(hn::Set(df, static_cast<float>(block - anchor)), twice);
    for (int x = block, i = 0; x < end; x += 2 * lanes, i += lanes, k = hn::Add(k, step)) {
      hn::Store(texelLines.template sampledAt<How>(k, every, s, &mixed), d, fetched + i);
    }
    for (int x = block, i = 0; x < end; x += 2 * lanes, i += lanes) {
      const VI texels = hn::BitCast(di, hn::Load(d, fetched + i));
#if HWY_TARGET == HWY_EMU128
      // Four lanes: each half doubled is an interleave, which the emulation does without indices.
      const Source left =
          sourceOf<Weighted>(hn::BitCast(d, hn::InterleaveLower(texels, texels)), c);
      const Source right =
          sourceOf<Weighted>(hn::BitCast(d, hn::InterleaveUpper(di, texels, texels)), c);
      (void)leftHalf;
      (void)rightHalf;
#else
      const Source left =
          sourceOf<Weighted>(hn::BitCast(d, hn::TableLookupLanes(texels, leftHalf)), c);
      const Source right =
          sourceOf<Weighted>(hn::BitCast(d, hn::TableLookupLanes(texels, rightHalf)), c);
#endif
      const bool leftShows = !hn::AllFalse(d, left.shown);
      const bool rightShows = !hn::AllFalse(d, right.shown);
#if HWY_TARGET == HWY_EMU128
      // The emulation's sources live in memory either way: one pass over the rows serves both.
      for (int j = 0; j < count; ++j) {
        if (leftShows) blendInPart(left, rows[j], x, left.copy, c);
        if (rightShows) blendInPart(right, rows[j], x + lanes, right.copy, c);
      }
#else
      // Each half over its columns of every row (the halves' columns are apart): one source held
      // in registers at a time, where both would run short of them.
      const auto blendOver = [&](const Source& src, bool shows, int at) VANTOREL_INLINE {
        if (!shows) return;
        for (int j = 0; j < count; ++j) blendInPart(src, rows[j], at, src.copy, c);
      };
      blendOver(left, leftShows, x);
      blendOver(right, rightShows, x + lanes);
#endif
    }
  }
}
#endif

// One row's span, with or without the depth test.
template <bool SquareToView, bool Weighted, Sampling How, class C>
HWY_INLINE void spanPixelsOf(const BandRow& r, const SpanLines& l, const Sampler& s, const C& c) {
  if (r.tested) {
    spanPixels<true, SquareToView, Weighted, How>(r, l, s, c);
  } else {
    spanPixels<false, SquareToView, Weighted, How>(r, l, s, c);
  }
}

// A band's rows of one effect, each span's lines and depth test worked out first (each a short
// chain of steps: side by side they overlap), then its pixels.
template <bool SquareToView, bool Weighted>
void bandOf(const TexturedSpan& t, const BandRow* band, const SpanLines* lines,
            const int* sampleRows, int count, uint32_t param) {
  const Sampler& s = *t.sampler;
#if HWY_TARGET == HWY_SCALAR || VANTOREL_SIZELESS_VECTORS
  const uint32_t c = param;
#else
  Constants c(s, param);
  c.keep();
#endif
  const Sampling how = t.block.sampling();
  if (!t.block.on()) {  // only block-sampled effects read a magnified copy
    for (int i = 0; i < count; ++i) {
      if (how == Sampling::kFiltered) {
        spanPixelsOf<SquareToView, Weighted, Sampling::kFiltered>(band[i], lines[i], s, c);
      } else {
        spanPixelsOf<SquareToView, Weighted, Sampling::kNearest>(band[i], lines[i], s, c);
      }
    }
    return;
  }
  for (int i = 0; i < count;) {
    int n = 1;
    while (i + n < count && sampleRows[i + n] == sampleRows[i]) ++n;
    if (how == Sampling::kFilteredDown) {
      blockRows<SquareToView, Weighted, Sampling::kFilteredDown>(s, t.block.anchor, lines[i],
                                                                 band + i, n, c);
    } else if (how == Sampling::kFiltered) {
      blockRows<SquareToView, Weighted, Sampling::kFiltered>(s, t.block.anchor, lines[i], band + i,
                                                             n, c);
    } else {
      // A copy filtered both ways, read at its nearest texel; or filtering turned off for a
      // measurement, the loops of a build without the filter.
      blockRows<SquareToView, Weighted, Sampling::kNearest>(s, t.block.anchor, lines[i], band + i,
                                                            n, c);
    }
    i += n;
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace platform
HWY_AFTER_NAMESPACE();

#endif
