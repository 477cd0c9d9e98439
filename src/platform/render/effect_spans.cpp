// Effects: plain textured spans blended over an opaque target, depth tested but not written (the
// smoke and the tracers, most of a heavy frame's pixels). Where the processor has AVX-512 they are
// drawn sixteen pixels at a time, one division for the sixteen, straight into the target: a span
// fetches the texels of a block of groups, then tests and blends them. Every step is
// texturedSpan's and the blend kernel's arithmetic, so the pixels are the same as on any other
// processor. effect_queue.cpp queues the effects and hands them over a band of rows at a time,
// each span cut to the columns where its picture can show (ShownRows, shown_columns.cpp).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/render/blend.h"
#include "platform/render/context.h"
#include "platform/render/spans.h"

namespace platform {

#if defined(__x86_64__)
namespace {
// GCC 12 takes the deliberately undefined vectors inside its own AVX-512 intrinsics for
// uninitialised reads.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

// What every group of one effect span uses, worked out once for the span.
struct EffectConstants {
  __m512i c128, c257, c255, weight;     // 16-bit lanes; weight: the blend parameter
  __m512i pairBase, signBit, byteBias;  // 0xFF00 and 0x8000 a word, 0x80 a byte: see mixPairs
  __m512i pickLow, pickHigh;            // each pixel's weight pair to its four channel pairs
  __m512i alphaBits, forceOpaque, far;
  __m512i sixteen, two, lastBase, width;
  __m512 zero, lastU, lastV, one, groupStep;
};

VANTOREL_AVX512 inline EffectConstants effectConstants(const Sampler& s, uint32_t param) {
  EffectConstants c;
  c.c128 = _mm512_set1_epi16(128);
  c.c257 = _mm512_set1_epi16(257);
  c.c255 = _mm512_set1_epi16(255);
  c.weight = _mm512_set1_epi16(static_cast<short>(param));
  c.pairBase = _mm512_set1_epi16(static_cast<short>(0xFF00));
  c.signBit = _mm512_set1_epi16(static_cast<short>(0x8000));
  c.byteBias = _mm512_set1_epi8(static_cast<char>(0x80));
  // The low and the high pixel pair of every 128-bit lane, as the byte unpacks lay them out.
  c.pickLow = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5));
  c.pickHigh =
      _mm512_broadcast_i32x4(_mm_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
  c.alphaBits = _mm512_set1_epi32(static_cast<int>(kOpaque));
  c.forceOpaque = _mm512_set1_epi32(static_cast<int>(s.forceOpaque));
  c.far = _mm512_set1_epi32(static_cast<int>(DepthBuffer::kFarBits));
  c.sixteen = _mm512_set1_epi32(16);
  c.two = _mm512_set1_epi32(2);
  c.lastBase = _mm512_set1_epi32(s.width - 16);
  c.width = _mm512_set1_epi32(s.width);
  c.zero = _mm512_setzero_ps();
  c.lastU = _mm512_set1_ps(s.lastU);
  c.lastV = _mm512_set1_ps(s.lastV);
  c.one = _mm512_set1_ps(1.0f);
  c.groupStep = _mm512_set1_ps(16.0f);
  return c;
}

// Pins every constant in a register for the loop that follows.
VANTOREL_AVX512 inline void keepInRegisters(EffectConstants& c) {
  VANTOREL_KEEP(c.c128);
  VANTOREL_KEEP(c.c257);
  VANTOREL_KEEP(c.c255);
  VANTOREL_KEEP(c.weight);
  VANTOREL_KEEP(c.pairBase);
  VANTOREL_KEEP(c.signBit);
  VANTOREL_KEEP(c.byteBias);
  VANTOREL_KEEP(c.pickLow);
  VANTOREL_KEEP(c.pickHigh);
  VANTOREL_KEEP(c.alphaBits);
  VANTOREL_KEEP(c.forceOpaque);
  VANTOREL_KEEP(c.sixteen);
  VANTOREL_KEEP(c.two);
  VANTOREL_KEEP(c.lastBase);
  VANTOREL_KEEP(c.zero);
  VANTOREL_KEEP(c.lastU);
  VANTOREL_KEEP(c.lastV);
}

// div255 on thirty-two 16-bit lanes (every lane <= 255 * 255), as (x + 128) * 257 >> 16: the
// same rounded quotient over that whole range, in two steps instead of four.
VANTOREL_AVX512 inline __m512i div255x32(__m512i x, const EffectConstants& c) {
  return _mm512_mulhi_epu16(_mm512_add_epi16(x, c.c128), c.c257);
}

// Each pixel's weight a (its alpha, times the blend parameter where Weighted) as the byte pair
// a, 255 - a at the bottom of its lane: 0xFF00 - 255 a.
template <bool Weighted>
VANTOREL_AVX512 inline __m512i weightPairs(__m512i s, const EffectConstants& c) {
  __m512i a = _mm512_srli_epi32(s, 24);
  if constexpr (Weighted) a = div255x32(_mm512_mullo_epi16(a, c.weight), c);
  return _mm512_sub_epi16(c.pairBase, _mm512_mullo_epi16(a, c.c255));
}

// div255(s a + d (255 - a)) on thirty-two channels, from their weight pairs and their interleaved
// source and target bytes, each less 128 so that it is a signed byte. One multiply-add then gives
// s a + d (255 - a) - 128 * 255 in [-32640, 32385], without saturating; flipping its sign bit adds
// the 32640 back and div255's rounding 128 with it.
VANTOREL_AVX512 inline __m512i mixPairs(__m512i weights, __m512i biasedPairs,
                                        const EffectConstants& c) {
  const __m512i rounded = _mm512_xor_si512(_mm512_maddubs_epi16(weights, biasedPairs), c.signBit);
  return _mm512_mulhi_epu16(rounded, c.c257);
}

// Sixteen source pixels over sixteen opaque ones, each weighted by div255(its alpha * param)
// where Weighted (by its alpha alone otherwise, param being 255): overOpaque() lane by lane.
template <bool Weighted>
VANTOREL_AVX512 inline __m512i overOpaque16(__m512i s, __m512i d, const EffectConstants& c) {
  const __m512i pairs = weightPairs<Weighted>(s, c);
  const __m512i sb = _mm512_xor_si512(s, c.byteBias);
  const __m512i db = _mm512_xor_si512(d, c.byteBias);
  const __m512i lo =
      mixPairs(_mm512_shuffle_epi8(pairs, c.pickLow), _mm512_unpacklo_epi8(sb, db), c);
  const __m512i hi =
      mixPairs(_mm512_shuffle_epi8(pairs, c.pickHigh), _mm512_unpackhi_epi8(sb, db), c);
  return _mm512_or_si512(_mm512_packus_epi16(lo, hi), c.alphaBits);
}

// SpanLines' value + k step at sixteen pixels.
VANTOREL_AVX512 inline __m512 lineAt16(__m512 value, __m512 step, __m512 k) {
  return _mm512_add_ps(value, _mm512_mul_ps(k, step));
}

// holdWithin, then rounded down, on sixteen lanes.
VANTOREL_AVX512 inline __m512i holdTexel16(__m512 x, __m512 zero, __m512 last) {
  return _mm512_cvttps_epi32(_mm512_min_ps(_mm512_max_ps(x, zero), last));
}

// The texels of one group of sixteen pixels, every lane of it, past the span's end too: positions
// there are held within the picture like any other, so the loads stay inside it, and the blend
// leaves their texels out. (Fetching only the lanes in the span costs a branch and a mask a
// group, about 5 % of the loop.) Where the texels lie within sixteen columns of one or two
// neighbouring rows (a magnified picture, the common case), row loads and permutes stand in for
// the gather. Along a span the texel column and row each run one way only: `firstColumnLane` and
// `firstRowLane` (each all 0 or all 15) pick the lanes that hold the group's smallest. Pictures
// narrower than a group are always gathered. Offsets into a picture fit in 32 bits: no side is
// longer than kMaxPngSide.
VANTOREL_AVX512 inline __m512i texelsOf(const int* pixels, int width, int height,
                                        const EffectConstants& c, __m512i firstColumnLane,
                                        __m512i firstRowLane, __m512i column, __m512i texelRow) {
  const __m512i base =
      _mm512_min_epi32(_mm512_permutexvar_epi32(firstColumnLane, column), c.lastBase);
  const __m512i top = _mm512_permutexvar_epi32(firstRowLane, texelRow);
  const __m512i index = _mm512_sub_epi32(column, base);
  const __m512i down = _mm512_sub_epi32(texelRow, top);
  const __mmask16 near =
      _mm512_cmplt_epu32_mask(index, c.sixteen) & _mm512_cmplt_epu32_mask(down, c.two);
  if (width >= 16 && near == 0xFFFF) {
    // One lane's offset leaves the vectors instead of its row and column apart.
    const int offset =
        _mm512_cvtsi512_si32(_mm512_add_epi32(_mm512_mullo_epi32(top, c.width), base));
    const int* topRow = pixels + offset;
    // The row below, or the last row itself again at the picture's bottom. It is read whether or
    // not a lane wants it: a branch on it would go each way by turns as a span crosses rows.
    const int* nextRow = offset < width * (height - 1) ? topRow + width : topRow;
    const __mmask16 lower = _mm512_cmpneq_epi32_mask(down, _mm512_setzero_si512());
    return _mm512_mask_permutexvar_epi32(
        _mm512_permutexvar_epi32(index, _mm512_loadu_si512(topRow)), lower, index,
        _mm512_loadu_si512(nextRow));
  }
  return _mm512_i32gather_epi32(_mm512_add_epi32(_mm512_mullo_epi32(texelRow, c.width), column),
                                pixels, 4);
}

// A span's lines for its texel positions, as vectors: the texels of sixteen pixels at a time,
// pixel k of the lines at each lane of `k`. SquareToView: squareToView(l), so one division and one
// texel row serve the whole span.
template <bool SquareToView>
struct TexelLines16 {
  __m512 q, dq, u, du, v, dv, spanW;
  __m512i firstColumnLane, firstRowLane, spanRow;

  VANTOREL_AVX512 TexelLines16(const SpanLines& l, const Sampler& s)
      : q(_mm512_set1_ps(l.q)),
        dq(_mm512_set1_ps(l.dq)),
        u(_mm512_set1_ps(l.u)),
        du(_mm512_set1_ps(l.du)),
        v(_mm512_set1_ps(l.v)),
        dv(_mm512_set1_ps(l.dv)),
        spanW(_mm512_set1_ps(wAt(l, 0.0f))),
        firstColumnLane(_mm512_set1_epi32(growsAlong(l.u, l.du, l.q, l.dq) ? 0 : 15)),
        firstRowLane(_mm512_set1_epi32(growsAlong(l.v, l.dv, l.q, l.dq) ? 0 : 15)),
        spanRow(_mm512_set1_epi32(firstTexelRow(l, s))) {}

  VANTOREL_AVX512 __m512i texelsAt(__m512 k, const Sampler& s, const EffectConstants& c) const {
    const __m512 w = SquareToView ? spanW : _mm512_div_ps(c.one, lineAt16(q, dq, k));
    const __m512i column = holdTexel16(_mm512_mul_ps(lineAt16(u, du, k), w), c.zero, c.lastU);
    const __m512i texelRow =
        SquareToView ? spanRow : holdTexel16(_mm512_mul_ps(lineAt16(v, dv, k), w), c.zero, c.lastV);
    return texelsOf(reinterpret_cast<const int*>(s.pixels), s.width, s.height, c, firstColumnLane,
                    firstRowLane, column, texelRow);
  }
};

// Pixel k of a span for the sixteen lanes of the group `first` pixels into it: whole numbers far
// below 2^24, exact.
VANTOREL_AVX512 inline __m512 kAt(int first, __m512 lanes) {
  return _mm512_add_ps(_mm512_set1_ps(static_cast<float>(first)), lanes);
}

// The lanes of a group that lie within the span, `left` pixels of it being left.
inline __mmask16 wantedAt(int left) {
  return static_cast<__mmask16>(left >= 16 ? 0xFFFFu : (1u << left) - 1);
}

// The lanes of `shown` whose depth (before holding it to [0, 1]) passes the test against the
// depths stored from `x` of `zRow`.
VANTOREL_AVX512 inline __mmask16 nearEnough(__mmask16 shown, const uint32_t* zRow, int x,
                                            __m512 depth, const EffectConstants& c) {
  const __m512 zf = _mm512_min_ps(_mm512_max_ps(depth, c.zero), c.one);
  const __m512i stored = _mm512_maskz_loadu_epi32(shown, zRow + x);
  return _mm512_mask_cmp_ps_mask(shown, zf, _mm512_castsi512_ps(_mm512_xor_si512(stored, c.far)),
                                 _CMP_LE_OQ);
}

// Blends the `wanted` lanes of one group of sixteen texels over the pixels from `x` of `row`,
// depth tested against `zRow` where Test. Whole: all sixteen lanes are wanted (every group of a
// span but its last), so the group is read and written whole (masked stores are slow on some
// processors); the last one is masked so that no pixel past the span is touched.
template <bool Test, bool Weighted, bool Whole>
VANTOREL_AVX512 inline void blendGroup(__m512i texels, uint32_t* row, const uint32_t* zRow, int x,
                                       __mmask16 wanted, __m512 z, __m512 dz, __m512 k,
                                       const EffectConstants& c) {
  const __m512i src = _mm512_or_si512(texels, c.forceOpaque);
  // Clear texels, the margins of most effect pictures, change nothing: their depths are not read.
  __mmask16 shown = _mm512_mask_test_epi32_mask(wanted, src, c.alphaBits);
  if (shown == 0) return;
  if constexpr (Test) {
    shown = nearEnough(shown, zRow, x, lineAt16(z, dz, k), c);
    if (shown == 0) return;
  }
  // Solid texels at full weight are copied, as the kernels copy them.
  bool copy = false;
  if constexpr (!Weighted) {
    copy = _mm512_mask_cmpeq_epi32_mask(shown, _mm512_and_si512(src, c.alphaBits), c.alphaBits) ==
           shown;
  }
  uint32_t* at = row + x;
  if constexpr (Whole) {
    const __m512i d = _mm512_loadu_si512(at);
    const __m512i out = copy ? src : overOpaque16<Weighted>(src, d, c);
    _mm512_storeu_si512(at, _mm512_mask_blend_epi32(shown, d, out));
  } else {
    const __m512i d = _mm512_maskz_loadu_epi32(shown, at);
    _mm512_mask_storeu_epi32(at, shown, copy ? src : overOpaque16<Weighted>(src, d, c));
  }
}

// Groups a span fetches the texels of before it blends them: fetching takes a long chain of steps
// (division, rounding, a vector lane to an address, the loads), blending short ones, so that apart
// each runs at its own pace. Blocks of four groups take about 14 % longer; working out only where
// the texels are first and loading them with the blends, as this loop once did, about 19 % longer.
constexpr int kFetchedGroups = 16;

// texturedSpan and the blend kernel for an effect span, sixteen pixels at a time: the same texel
// positions and depths as the scalar loop, lane for lane.
// SquareToView: squareToView(l), so one division and one texel row serve the whole span.
// Weighted: the blend parameter is below 255, so each texel's alpha is weighted by it.
template <bool Test, bool SquareToView, bool Weighted>
VANTOREL_AVX512 inline void effectSpanOf(const TexturedSpan& t, const SpanLines& l,
                                         const EffectConstants& c, uint32_t* row,
                                         const uint32_t* zRow, int x0, int from, int x1) {
  const Sampler& s = *t.sampler;
  const TexelLines16<SquareToView> texelLines(l, s);
  const __m512 z = _mm512_set1_ps(l.z), dz = _mm512_set1_ps(l.dz);
  const __m512 lanes = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  alignas(64) __m512i texels[kFetchedGroups];
  for (int block = from; block < x1; block += 16 * kFetchedGroups) {
    const int blockEnd = std::min(x1, block + 16 * kFetchedGroups);
    // k holds whole numbers far below 2^24: adding 16 is exact.
    __m512 k = kAt(block - x0, lanes);
    for (int x = block, g = 0; x < blockEnd; x += 16, ++g, k = _mm512_add_ps(k, c.groupStep)) {
      texels[g] = texelLines.texelsAt(k, s, c);
    }
    for (int x = block, g = 0; x < blockEnd; x += 16, ++g) {
      const __m512 groupK = kAt(x - x0, lanes);  // for the depths
      if (x + 16 <= x1) {
        blendGroup<Test, Weighted, true>(texels[g], row, zRow, x, 0xFFFF, z, dz, groupK, c);
      } else {
        blendGroup<Test, Weighted, false>(texels[g], row, zRow, x, wantedAt(x1 - x), z, dz, groupK,
                                          c);
      }
    }
  }
}

// The lanes of a group at column x that lie within [lo, hi).
inline __mmask16 lanesWithin(int x, int64_t lo, int64_t hi) {
  const int64_t first = std::max<int64_t>(0, lo - x), end = std::min<int64_t>(16, hi - x);
  if (first >= end) return 0;
  return static_cast<__mmask16>(((1u << end) - 1) & ~((1u << first) - 1));
}

// Sixteen source pixels made ready to blend over any row: what overOpaque16 works out from the
// source alone. A block sample serves every row of its block, so this is done once for them all.
struct Source16 {
  __m512i src;        // with forceOpaque
  __m512i low, high;  // the weight pairs for the low and high pixel pairs, as mixPairs wants
  __m512i biased;     // the source bytes less 128
  __mmask16 shown;    // the pixels that are not clear
  bool copy;  // every shown one solid at full weight: copied, as the kernels do (blending them
              // at full weight leaves the same pixels)
};

template <bool Weighted>
VANTOREL_AVX512 inline Source16 sourceOf(__m512i texels, const EffectConstants& c) {
  Source16 s;
  s.src = _mm512_or_si512(texels, c.forceOpaque);
  s.shown = _mm512_test_epi32_mask(s.src, c.alphaBits);
  const __m512i pairs = weightPairs<Weighted>(s.src, c);
  s.low = _mm512_shuffle_epi8(pairs, c.pickLow);
  s.high = _mm512_shuffle_epi8(pairs, c.pickHigh);
  s.biased = _mm512_xor_si512(s.src, c.byteBias);
  s.copy = false;
  if constexpr (!Weighted) {
    s.copy = _mm512_mask_cmpeq_epi32_mask(s.shown, _mm512_and_si512(s.src, c.alphaBits),
                                          c.alphaBits) == s.shown;
  }
  return s;
}

// overOpaque16 of a prepared source.
VANTOREL_AVX512 inline __m512i overOpaqueFrom(const Source16& s, __m512i d,
                                              const EffectConstants& c) {
  const __m512i db = _mm512_xor_si512(d, c.byteBias);
  const __m512i lo = mixPairs(s.low, _mm512_unpacklo_epi8(s.biased, db), c);
  const __m512i hi = mixPairs(s.high, _mm512_unpackhi_epi8(s.biased, db), c);
  return _mm512_or_si512(_mm512_packus_epi16(lo, hi), c.alphaBits);
}

// blendGroup for a prepared source: its `wanted` lanes over the pixels from `x` of `row`, depth
// tested where Test (z, dz: the row's depth line; k: the group's pixel numbers along its span).
template <bool Test, bool Whole>
VANTOREL_AVX512 inline void blendSource(const Source16& s, uint32_t* row, const uint32_t* zRow,
                                        int x, __mmask16 wanted, __m512 z, __m512 dz, __m512 k,
                                        const EffectConstants& c) {
  __mmask16 shown = s.shown & wanted;
  if (shown == 0) return;
  if constexpr (Test) {
    shown = nearEnough(shown, zRow, x, lineAt16(z, dz, k), c);
    if (shown == 0) return;
  }
  uint32_t* at = row + x;
  if constexpr (Whole) {
    const __m512i d = _mm512_loadu_si512(at);
    const __m512i out = s.copy ? s.src : overOpaqueFrom(s, d, c);
    _mm512_storeu_si512(at, _mm512_mask_blend_epi32(shown, d, out));
  } else {
    const __m512i d = _mm512_maskz_loadu_epi32(shown, at);
    _mm512_mask_storeu_epi32(at, shown, s.copy ? s.src : overOpaqueFrom(s, d, c));
  }
}

// One row of a block of block-sampled rows: its part, depth line and whether it is depth tested.
struct BlockRow {
  uint32_t* row;
  const uint32_t* zRow;
  int x0;
  int64_t lo, hi;
  bool tested;
  __m512 z, dz;
};

// Blends a prepared source over the sixteen pixels from column x of a row, where they lie in its
// part.
VANTOREL_AVX512 inline void blendInPart(const Source16& s, const BlockRow& r, int x, __m512 lanes,
                                        const EffectConstants& c) {
  if (x >= r.hi || x + 16 <= r.lo) return;
  const __m512 k = kAt(x - r.x0, lanes);
  if (x >= r.lo && x + 16 <= r.hi) {
    if (r.tested) {
      blendSource<true, true>(s, r.row, r.zRow, x, 0xFFFF, r.z, r.dz, k, c);
    } else {
      blendSource<false, true>(s, r.row, r.zRow, x, 0xFFFF, r.z, r.dz, k, c);
    }
  } else {
    const __mmask16 wanted = lanesWithin(x, r.lo, r.hi);
    if (r.tested) {
      blendSource<true, false>(s, r.row, r.zRow, x, wanted, r.z, r.dz, k, c);
    } else {
      blendSource<false, false>(s, r.row, r.zRow, x, wanted, r.z, r.dz, k, c);
    }
  }
}

// The rows of a block-sampled effect (see BlockSampling) that share a sample row, up to four:
// their texels are fetched once, sixteen samples for every thirty-two columns, on `sample`, the
// sample row's lines from column `anchor`, and each sample is blended over the two columns of its
// block in every row. The same pixels as blockPixels.
template <bool SquareToView, bool Weighted>
VANTOREL_AVX512 inline void blockRowsSharingOf(const TexturedSpan& t, const EffectRow* rows,
                                               const SpanLines* lines, const bool* tested,
                                               int count, const SpanLines& sample,
                                               const EffectConstants& c) {
  const Sampler& s = *t.sampler;
  const int anchor = t.block.anchor;
  const TexelLines16<SquareToView> texelLines(sample, s);
  const __m512 sampleLanes =
      _mm512_setr_ps(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512 lanes = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512 sampleStep = _mm512_set1_ps(32.0f);
  const __m512i leftHalf = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
  const __m512i rightHalf =
      _mm512_setr_epi32(8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
  std::array<BlockRow, 4> sharing;
  int64_t lo = rows[0].part.lo, hi = rows[0].part.hi;
  for (int i = 0; i < count; ++i) {
    const EffectRow& r = rows[i];
    sharing[static_cast<size_t>(i)] = {r.row,
                                       r.zRow,
                                       r.x0,
                                       r.part.lo,
                                       r.part.hi,
                                       tested[i],
                                       _mm512_set1_ps(lines[i].z),
                                       _mm512_set1_ps(lines[i].dz)};
    lo = std::min(lo, r.part.lo);
    hi = std::max(hi, r.part.hi);
  }
  const int from = blockColumn(static_cast<int>(lo)), end = static_cast<int>(hi);
  alignas(64) __m512i texels[kFetchedGroups];
  for (int block = from; block < end; block += 32 * kFetchedGroups) {
    const int blockEnd = std::min(end, block + 32 * kFetchedGroups);
    // block - anchor is even: lane i samples column block + 2 i, exactly.
    __m512 k = kAt(block - anchor, sampleLanes);
    for (int x = block, g = 0; x < blockEnd; x += 32, ++g, k = _mm512_add_ps(k, sampleStep)) {
      texels[g] = texelLines.texelsAt(k, s, c);
    }
    for (int x = block, g = 0; x < blockEnd; x += 32, ++g) {
      // Each half of the samples, every one doubled, covers sixteen columns.
      const __m512i left = _mm512_permutexvar_epi32(leftHalf, texels[g]);
      const __m512i right = _mm512_permutexvar_epi32(rightHalf, texels[g]);
      const Source16 leftSource = sourceOf<Weighted>(left, c);
      const Source16 rightSource = sourceOf<Weighted>(right, c);
      for (int i = 0; i < count; ++i) {
        blendInPart(leftSource, sharing[static_cast<size_t>(i)], x, lanes, c);
        blendInPart(rightSource, sharing[static_cast<size_t>(i)], x + 16, lanes, c);
      }
    }
  }
}

// The rows of a block-sampled effect's band, a block's rows at a time.
template <bool SquareToView, bool Weighted>
VANTOREL_AVX512 void blockRowsOf(const TexturedSpan& t, const EffectRow* rows,
                                 const SpanLines* lines, const SpanLines* samples,
                                 const bool* tested, int count, uint32_t param) {
  EffectConstants c = effectConstants(*t.sampler, param);
  keepInRegisters(c);
  for (int i = 0; i < count;) {
    const int sampleRow = blockRow(rows[i].y, t.block.height);
    int n = 1;
    while (i + n < count && blockRow(rows[i + n].y, t.block.height) == sampleRow) ++n;
    blockRowsSharingOf<SquareToView, Weighted>(t, rows + i, lines + i, tested + i, n, samples[i],
                                               c);
    i += n;
  }
}

// The rows of one effect's band, their lines and depth tests worked out: the constants once, then
// each span. Nothing is called between the spans, so the constants stay in their registers.
template <bool SquareToView, bool Weighted>
VANTOREL_AVX512 void effectRowsOf(const TexturedSpan& t, const EffectRow* rows,
                                  const SpanLines* lines, const bool* tested, int count,
                                  uint32_t param) {
  EffectConstants c = effectConstants(*t.sampler, param);
  keepInRegisters(c);
  for (int i = 0; i < count; ++i) {
    const EffectRow& r = rows[i];
    const int from = static_cast<int>(r.part.lo), end = static_cast<int>(r.part.hi);
    if (tested[i]) {
      effectSpanOf<true, SquareToView, Weighted>(t, lines[i], c, r.row, r.zRow, r.x0, from, end);
    } else {
      effectSpanOf<false, SquareToView, Weighted>(t, lines[i], c, r.row, r.zRow, r.x0, from, end);
    }
  }
}

using BandLoop = void (*)(const TexturedSpan&, const EffectRow*, const SpanLines*, const bool*, int,
                          uint32_t);

template <bool SquareToView>
BandLoop effectRowsFor(uint32_t param) {
  return param == 255 ? &effectRowsOf<SquareToView, false> : &effectRowsOf<SquareToView, true>;
}

}  // namespace

VANTOREL_AVX512 void drawEffectRows(const TexturedSpan& t, const EffectRow* rows, int count,
                                    uint32_t param, uint32_t*) {
  count = std::min(count, kMaxEffectRows);  // a band never holds more
  if (count <= 0) return;
  // Every span's lines and whether its pixels need the depth test, first: each is a short chain
  // of steps, and side by side they overlap.
  std::array<SpanLines, kMaxEffectRows> lines;
  std::array<bool, kMaxEffectRows> tested;
  for (int i = 0; i < count; ++i) {
    const EffectRow& r = rows[i];
    lines[i] = t.block.on() ? depthLinesOf(t, r.x0, r.y) : linesOf(t, r.x0, r.y);
    tested[i] = r.zRow && !nearerThanRow(lines[i], r.zRow, r.x0, static_cast<int>(r.part.hi), r.y);
  }
  if (t.block.on()) {
    std::array<SpanLines, kMaxEffectRows> samples;
    for (int i = 0; i < count; ++i) {
      const int sampleRow = blockRow(rows[i].y, t.block.height);
      const bool shared = i > 0 && blockRow(rows[i - 1].y, t.block.height) == sampleRow;
      samples[i] = shared ? samples[i - 1] : linesOf(t, t.block.anchor, sampleRow);
    }
    const bool square = squareToView(samples[0]);
    const bool weighted = param != 255;
    const auto loop = square ? (weighted ? &blockRowsOf<true, true> : &blockRowsOf<true, false>)
                             : (weighted ? &blockRowsOf<false, true> : &blockRowsOf<false, false>);
    loop(t, rows, lines.data(), samples.data(), tested.data(), count, param);
    return;
  }
  // Square to the view or not depends only on steps along a row, the same in every row.
  const BandLoop loop =
      squareToView(lines[0]) ? effectRowsFor<true>(param) : effectRowsFor<false>(param);
  loop(t, rows, lines.data(), tested.data(), count, param);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
}  // namespace platform
