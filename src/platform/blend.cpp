// The blend kernels: plain loops over plot() for every (op, trans, target alpha), with SIMD paths
// for the loops that carry most of a frame. Every SIMD path gives the plain loop's pixels.
#include "platform/blend.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {
namespace {

#if defined(__SSE2__)
// Four pixels at a time for the loops that carry most of a frame: pictures blended over an opaque
// target and copies that skip transparent pixels. Same arithmetic as plot(), bit for bit; each
// returns how many pixels it did and leaves the rest to the plain loop.

// div255 on eight 16-bit lanes (every lane <= 255 * 255).
inline __m128i div255x8(__m128i x) {
  const __m128i t = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Two pixels widened to 16-bit channels; each pixel's alpha copied into its four lanes.
inline __m128i alphaLanes(__m128i px) {
  constexpr int kAlphaLane = _MM_SHUFFLE(3, 3, 3, 3);
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, kAlphaLane), kAlphaLane);
}

inline __m128i blendLanes(__m128i s, __m128i d, __m128i a) {
  const __m128i na = _mm_sub_epi16(_mm_set1_epi16(255), a);
  return div255x8(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, na)));
}

template <bool Trans>
int overOpaqueSse(uint32_t* dst, const uint32_t* src, int n, uint32_t param) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
  const __m128i weight = _mm_set1_epi16(static_cast<short>(param));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    auto* out = reinterpret_cast<__m128i*>(dst + i);
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i aLo = weight;
    __m128i aHi = weight;
    if constexpr (Trans) {
      // Runs of clear or solid pixels, the bulk of most pictures, skip the arithmetic.
      const __m128i alpha = _mm_and_si128(s, opaque);
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) continue;
      if (param == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, opaque)) == 0xFFFF) {
        _mm_storeu_si128(out, s);
        continue;
      }
      aLo = alphaLanes(_mm_unpacklo_epi8(s, zero));
      aHi = alphaLanes(_mm_unpackhi_epi8(s, zero));
      if (param != 255) {
        aLo = div255x8(_mm_mullo_epi16(aLo, weight));
        aHi = div255x8(_mm_mullo_epi16(aHi, weight));
      }
    }
    const __m128i d = _mm_loadu_si128(out);
    const __m128i lo = blendLanes(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), aLo);
    const __m128i hi = blendLanes(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), aHi);
    _mm_storeu_si128(out, _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
  }
  return i;
}

#if defined(__x86_64__)
// Eight pixels at a time where the processor has AVX2, checked once at start-up. The same lane
// arithmetic as overOpaqueSse, so the pixels are identical whichever loop ran.

VANTOREL_AVX2 inline __m256i div255x16(__m256i x) {
  const __m256i t = _mm256_add_epi16(x, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

VANTOREL_AVX2 inline __m256i alphaLanes16(__m256i px) {
  constexpr int kAlphaLane = _MM_SHUFFLE(3, 3, 3, 3);
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px, kAlphaLane), kAlphaLane);
}

VANTOREL_AVX2 inline __m256i blendLanes16(__m256i s, __m256i d, __m256i a) {
  const __m256i na = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  return div255x16(_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, na)));
}

template <bool Trans>
VANTOREL_AVX2 int overOpaqueAvx2(uint32_t* dst, const uint32_t* src, int n, uint32_t param) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(kOpaque));
  const __m256i weight = _mm256_set1_epi16(static_cast<short>(param));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    auto* out = reinterpret_cast<__m256i*>(dst + i);
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i aLo = weight;
    __m256i aHi = weight;
    if constexpr (Trans) {
      const __m256i alpha = _mm256_and_si256(s, opaque);
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1) continue;
      if (param == 255 && _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, opaque)) == -1) {
        _mm256_storeu_si256(out, s);
        continue;
      }
      aLo = alphaLanes16(_mm256_unpacklo_epi8(s, zero));
      aHi = alphaLanes16(_mm256_unpackhi_epi8(s, zero));
      if (param != 255) {
        aLo = div255x16(_mm256_mullo_epi16(aLo, weight));
        aHi = div255x16(_mm256_mullo_epi16(aHi, weight));
      }
    }
    const __m256i d = _mm256_loadu_si256(out);
    const __m256i lo =
        blendLanes16(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), aLo);
    const __m256i hi =
        blendLanes16(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), aHi);
    _mm256_storeu_si256(out, _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
  }
  return i;
}

// The weights of eight source pixels, as overOpaqueAvx2 computes them.
template <bool Trans>
VANTOREL_AVX2 inline void weightsOf16(__m256i s, uint32_t param, __m256i& aLo, __m256i& aHi) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i weight = _mm256_set1_epi16(static_cast<short>(param));
  aLo = weight;
  aHi = weight;
  if constexpr (Trans) {
    aLo = alphaLanes16(_mm256_unpacklo_epi8(s, zero));
    aHi = alphaLanes16(_mm256_unpackhi_epi8(s, zero));
    if (param != 255) {
      aLo = div255x16(_mm256_mullo_epi16(aLo, weight));
      aHi = div255x16(_mm256_mullo_epi16(aHi, weight));
    }
  }
}

VANTOREL_AVX2 inline bool allClear16(__m256i px) {
  const __m256i alpha = _mm256_and_si256(px, _mm256_set1_epi32(static_cast<int>(kOpaque)));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, _mm256_setzero_si256())) == -1;
}

VANTOREL_AVX2 inline bool allSolid16(__m256i px) {
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(kOpaque));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(px, opaque), opaque)) == -1;
}

// One colour channel of overTranslucent16, shifted into place, dividing in floats. n and total are
// integers below 2^24, which the fused steps keep exact. The quotient is below 256, where a float
// step is at most 2^-16; it is either a whole number, divided exactly, or at least 1 / total >=
// 1 / 65025 short of the next one, more than half a step: rounding never reaches the next whole
// number, and truncation gives the exact floor.
template <int Shift>
VANTOREL_AVX2 inline __m256i translucentChannel16(__m256i s, __m256i d, __m256 ws, __m256 wd,
                                                  __m256 half, __m256 total) {
  constexpr char kByte = Shift / 8;
  constexpr char kNone = -1;
  const __m256i pick = _mm256_setr_epi8(
      kByte, kNone, kNone, kNone, kByte + 4, kNone, kNone, kNone, kByte + 8, kNone, kNone, kNone,
      kByte + 12, kNone, kNone, kNone, kByte, kNone, kNone, kNone, kByte + 4, kNone, kNone, kNone,
      kByte + 8, kNone, kNone, kNone, kByte + 12, kNone, kNone, kNone);
  const __m256 sc = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(s, pick));
  const __m256 dc = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(d, pick));
  const __m256 n = _mm256_fmadd_ps(sc, ws, _mm256_fmadd_ps(dc, wd, half));
  return _mm256_slli_epi32(_mm256_cvttps_epi32(_mm256_div_ps(n, total)), Shift);
}

// overTranslucent on eight pixels.
VANTOREL_AVX2 inline __m256i overTranslucent16(__m256i s, __m256i d, __m256i a) {
  const __m256 af = _mm256_cvtepi32_ps(a);
  const __m256 daf = _mm256_cvtepi32_ps(_mm256_srli_epi32(d, 24));
  const __m256 full = _mm256_set1_ps(255.0f);
  const __m256 ws = _mm256_mul_ps(af, full);
  const __m256 wd = _mm256_mul_ps(daf, _mm256_sub_ps(full, af));
  const __m256 total = _mm256_add_ps(ws, wd);
  const __m256 half = _mm256_cvtepi32_ps(_mm256_srli_epi32(_mm256_cvttps_epi32(total), 1));

  const __m256i t = _mm256_add_epi32(_mm256_cvttps_epi32(wd), _mm256_set1_epi32(128));
  const __m256i alpha =
      _mm256_add_epi32(a, _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 8));
  return _mm256_or_si256(_mm256_or_si256(translucentChannel16<16>(s, d, ws, wd, half, total),
                                         translucentChannel16<8>(s, d, ws, wd, half, total)),
                         _mm256_or_si256(translucentChannel16<0>(s, d, ws, wd, half, total),
                                         _mm256_slli_epi32(alpha, 24)));
}

// The weights of eight source pixels in 32-bit lanes, each as weightsOf16 has it.
template <bool Trans>
VANTOREL_AVX2 inline __m256i weights32(__m256i s, uint32_t param) {
  const __m256i weight = _mm256_set1_epi32(static_cast<int>(param));
  if constexpr (!Trans) return weight;
  const __m256i alpha = _mm256_srli_epi32(s, 24);
  if (param == 255) return alpha;
  // alpha * param < 2^16 sits in each lane's low half; the high half stays 0 through div255x16.
  return div255x16(_mm256_mullo_epi16(alpha, weight));
}

template <bool Trans>
VANTOREL_AVX2 int overAlphaAvx2(uint32_t* dst, const uint32_t* src, int n, uint32_t param) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(kOpaque));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    auto* out = reinterpret_cast<__m256i*>(dst + i);
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    if (Trans && allClear16(s)) continue;
    if (Trans && param == 255 && allSolid16(s)) {
      _mm256_storeu_si256(out, s);  // solid over anything is the source
      continue;
    }
    const __m256i d = _mm256_loadu_si256(out);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(d, opaque), opaque)) == -1) {
      __m256i aLo, aHi;
      weightsOf16<Trans>(s, param, aLo, aHi);
      const __m256i lo =
          blendLanes16(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), aLo);
      const __m256i hi =
          blendLanes16(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), aHi);
      _mm256_storeu_si256(out, _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
      continue;
    }
    const __m256i a = weights32<Trans>(s, param);
    const __m256i none = _mm256_cmpeq_epi32(a, zero);
    const __m256i result =
        allClear16(d) ? _mm256_or_si256(_mm256_andnot_si256(opaque, s), _mm256_slli_epi32(a, 24))
                      : overTranslucent16(s, d, a);
    _mm256_storeu_si256(out, _mm256_blendv_epi8(result, d, none));
  }
  return i;
}

template <bool Trans>
VANTOREL_AVX2 int addAvx2(uint32_t* dst, const uint32_t* src, int n, uint32_t param) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(kOpaque));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    auto* out = reinterpret_cast<__m256i*>(dst + i);
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    if (Trans && allClear16(s)) continue;
    if (param == 255 && (!Trans || allSolid16(s))) {  // full weight adds the colour itself
      const __m256i sum = _mm256_adds_epu8(_mm256_loadu_si256(out), _mm256_andnot_si256(opaque, s));
      _mm256_storeu_si256(out, sum);
      continue;
    }
    __m256i aLo, aHi;
    weightsOf16<Trans>(s, param, aLo, aHi);
    const __m256i lo = div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), aLo));
    const __m256i hi = div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), aHi));
    const __m256i add = _mm256_andnot_si256(opaque, _mm256_packus_epi16(lo, hi));
    _mm256_storeu_si256(out, _mm256_adds_epu8(_mm256_loadu_si256(out), add));
  }
  return i;
}

bool hasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
  }();
  return has;
}
#endif

template <bool DstAlpha>
int copySkippingClearSse(uint32_t* dst, const uint32_t* src, int n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    auto* out = reinterpret_cast<__m128i*>(dst + i);
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(s, opaque), zero);
    const int clearMask = _mm_movemask_epi8(clear);
    if (clearMask == 0xFFFF) continue;
    const __m128i colour = DstAlpha ? s : _mm_or_si128(s, opaque);
    if (clearMask == 0) {
      _mm_storeu_si128(out, colour);
      continue;
    }
    const __m128i d = _mm_loadu_si128(out);
    _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, colour)));
  }
  return i;
}

// Whether all four pixels have alpha 0.
inline bool allClear(__m128i px) {
  const __m128i alpha = _mm_and_si128(px, _mm_set1_epi32(static_cast<int>(kOpaque)));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF;
}

// Whether all four pixels have alpha 255.
inline bool allSolid(__m128i px) {
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(px, opaque), opaque)) == 0xFFFF;
}

// The per-pixel weight of four source pixels, as 16-bit lanes of the low and high two pixels:
// the source alpha times param / 255 when the alpha counts, else param.
template <bool Trans>
inline void weightsOf(__m128i s, uint32_t param, __m128i& aLo, __m128i& aHi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i weight = _mm_set1_epi16(static_cast<short>(param));
  aLo = weight;
  aHi = weight;
  if constexpr (Trans) {
    aLo = alphaLanes(_mm_unpacklo_epi8(s, zero));
    aHi = alphaLanes(_mm_unpackhi_epi8(s, zero));
    if (param != 255) {
      aLo = div255x8(_mm_mullo_epi16(aLo, weight));
      aHi = div255x8(_mm_mullo_epi16(aHi, weight));
    }
  }
}

// overAlpha on four pixels of any target alpha with weights a (32-bit lanes, 1..255), without
// dividing: each quotient floor(n / total) is estimated from the processor's reciprocal, off by
// at most one, and corrected by its exact remainder, so the result is exact on every processor.
// Every value stays an integer below 2^24, which floats hold exactly.
inline __m128i overTranslucent(__m128i s, __m128i d, __m128i a) {
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128 af = _mm_cvtepi32_ps(a);
  const __m128 daf = _mm_cvtepi32_ps(_mm_srli_epi32(d, 24));
  const __m128 full = _mm_set1_ps(255.0f);
  const __m128 ws = _mm_mul_ps(af, full);
  const __m128 wd = _mm_mul_ps(daf, _mm_sub_ps(full, af));
  const __m128 total = _mm_add_ps(ws, wd);
  const __m128 half = _mm_cvtepi32_ps(_mm_srli_epi32(_mm_cvttps_epi32(total), 1));
  // The estimate's 12 bits keep every quotient (at most 255) within one of the truth.
  const __m128 r = _mm_rcp_ps(total);
  const auto channel = [&](int shift) {
    const __m128 sc = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(s, shift), byte));
    const __m128 dc = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(d, shift), byte));
    const __m128 n = _mm_add_ps(_mm_add_ps(_mm_mul_ps(sc, ws), _mm_mul_ps(dc, wd)), half);
    __m128 q = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_mul_ps(n, r)));
    const __m128 rest = _mm_sub_ps(n, _mm_mul_ps(q, total));
    const __m128 one = _mm_set1_ps(1.0f);
    q = _mm_sub_ps(q, _mm_and_ps(_mm_cmplt_ps(rest, _mm_setzero_ps()), one));
    q = _mm_add_ps(q, _mm_and_ps(_mm_cmpge_ps(rest, total), one));
    return _mm_slli_epi32(_mm_cvttps_epi32(q), shift);
  };
  // Result alpha a + div255(wd), in integers.
  const __m128i wdi = _mm_cvttps_epi32(wd);
  const __m128i t = _mm_add_epi32(wdi, _mm_set1_epi32(128));
  const __m128i alpha = _mm_add_epi32(a, _mm_srli_epi32(_mm_add_epi32(t, _mm_srli_epi32(t, 8)), 8));
  return _mm_or_si128(_mm_or_si128(channel(16), channel(8)),
                      _mm_or_si128(channel(0), _mm_slli_epi32(alpha, 24)));
}

// Over onto a target with alpha. Four opaque target pixels blend as over an opaque target, four
// clear ones take the source colour with its weight as alpha, any others the full formula.
template <bool Trans>
int overAlphaSse(uint32_t* dst, const uint32_t* src, int n, uint32_t param) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    auto* out = reinterpret_cast<__m128i*>(dst + i);
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (Trans && allClear(s)) continue;
    if (Trans && param == 255 && allSolid(s)) {  // solid over anything is the source
      _mm_storeu_si128(out, s);
      continue;
    }
    const __m128i d = _mm_loadu_si128(out);
    const __m128i dAlpha = _mm_and_si128(d, opaque);
    __m128i aLo, aHi;
    weightsOf<Trans>(s, param, aLo, aHi);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(dAlpha, opaque)) == 0xFFFF) {
      const __m128i lo = blendLanes(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), aLo);
      const __m128i hi = blendLanes(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), aHi);
      _mm_storeu_si128(out, _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
      continue;
    }
    // Every byte of a pixel's weight lanes holds its weight: the top byte is the weight itself.
    const __m128i a = _mm_srli_epi32(_mm_packus_epi16(aLo, aHi), 24);
    const __m128i none = _mm_cmpeq_epi32(a, zero);  // weight 0 leaves the pixel alone
    __m128i result;
    if (allClear(d)) {
      result = _mm_or_si128(_mm_andnot_si128(opaque, s), _mm_slli_epi32(a, 24));
    } else {
      result = overTranslucent(s, d, a);
    }
    _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(none, d), _mm_andnot_si128(none, result)));
  }
  return i;
}

// Adds source times weight to the colour, saturating; the target's alpha byte gets nothing.
template <bool Trans>
int addSse(uint32_t* dst, const uint32_t* src, int n, uint32_t param) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    auto* out = reinterpret_cast<__m128i*>(dst + i);
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (Trans && allClear(s)) continue;
    __m128i aLo, aHi;
    weightsOf<Trans>(s, param, aLo, aHi);
    const __m128i lo = div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), aLo));
    const __m128i hi = div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), aHi));
    const __m128i add = _mm_andnot_si128(opaque, _mm_packus_epi16(lo, hi));
    _mm_storeu_si128(out, _mm_adds_epu8(_mm_loadu_si128(out), add));
  }
  return i;
}
#endif

template <int O, bool T, bool A, int Step>
void spanKernel(uint32_t* dst, const uint32_t* src, int n, uint32_t param) {
  int i = 0;
#if defined(__SSE2__)
  if constexpr (Step == 1 && O == kOver && !A) {
#if defined(__x86_64__)
    if (hasAvx2()) i = overOpaqueAvx2<T>(dst, src, n, param);
#endif
    i += overOpaqueSse<T>(dst + i, src + i, n - i, param);
  } else if constexpr (Step == 1 && O == kOver && A) {
#if defined(__x86_64__)
    if (hasAvx2()) i = overAlphaAvx2<T>(dst, src, n, param);
#endif
    i += overAlphaSse<T>(dst + i, src + i, n - i, param);
  } else if constexpr (Step == 1 && O == kAdd) {
#if defined(__x86_64__)
    if (hasAvx2()) i = addAvx2<T>(dst, src, n, param);
#endif
    i += addSse<T>(dst + i, src + i, n - i, param);
  } else if constexpr (Step == 1 && O == kCopy && T) {
    i = copySkippingClearSse<A>(dst, src, n);
  }
#endif
  for (; i < n; ++i) plot<O, T, A>(dst[i], src[i * Step], param);
}

template <int O, bool T, bool A>
void fillKernel(uint32_t* dst, int n, uint32_t colour, uint32_t param) {
  const uint32_t s = colour | kOpaque;
  if constexpr (O == kCopy) {
    std::fill_n(dst, n, s);
  } else {
    for (int i = 0; i < n; ++i) plot<O, false, A>(dst[i], s, param);
  }
}

template <int O, bool T, bool A>
void coverKernel(uint32_t* dst, const uint8_t* cover, int n, uint32_t colour, uint32_t param) {
  for (int i = 0; i < n; ++i) {
    plot<O, true, A>(dst[i], (static_cast<uint32_t>(cover[i]) << 24) | colour, param);
  }
}

// The plain loops: one pixel at a time, dividing where the formulas divide.
template <int O, bool T, bool A, int Step>
void referenceSpan(uint32_t* dst, const uint32_t* src, int n, uint32_t param) {
  for (int i = 0; i < n; ++i) plot<O, T, A, true>(dst[i], src[i * Step], param);
}

template <int O, bool T, bool A>
void referenceFill(uint32_t* dst, int n, uint32_t colour, uint32_t param) {
  for (int i = 0; i < n; ++i) plot<O, false, A, true>(dst[i], colour | kOpaque, param);
}

template <int O, bool T, bool A>
void referenceCover(uint32_t* dst, const uint8_t* cover, int n, uint32_t colour, uint32_t param) {
  for (int i = 0; i < n; ++i) {
    plot<O, true, A, true>(dst[i], (static_cast<uint32_t>(cover[i]) << 24) | colour, param);
  }
}

template <int O, bool T, bool A>
constexpr Kernels kernelsFor() {
  return {&spanKernel<O, T, A, 1>, &spanKernel<O, T, A, -1>, &fillKernel<O, T, A>,
          &coverKernel<O, T, A>};
}

template <int O, bool T, bool A>
constexpr Kernels referenceKernelsFor() {
  return {&referenceSpan<O, T, A, 1>, &referenceSpan<O, T, A, -1>, &referenceFill<O, T, A>,
          &referenceCover<O, T, A>};
}

// [reference][trans][target alpha]
template <int O>
constexpr Kernels kKernelsOf[2][2][2] = {
    {{kernelsFor<O, false, false>(), kernelsFor<O, false, true>()},
     {kernelsFor<O, true, false>(), kernelsFor<O, true, true>()}},
    {{referenceKernelsFor<O, false, false>(), referenceKernelsFor<O, false, true>()},
     {referenceKernelsFor<O, true, false>(), referenceKernelsFor<O, true, true>()}}};

bool g_reference = false;

struct ReciprocalTable {
  static constexpr uint32_t kSize = 255 * 255 + 1;
  uint64_t m[kSize] = {};
  ReciprocalTable() {
    for (uint32_t d = 1; d < kSize; ++d) m[d] = ((uint64_t{1} << 40) + d - 1) / d;  // ceil
  }
};
const ReciprocalTable g_reciprocalTable;

}  // namespace

const uint64_t* const kReciprocal = g_reciprocalTable.m;

bool cpuHasAvx2() {
#if defined(__x86_64__)
  return hasAvx2();
#else
  return false;
#endif
}

namespace {
bool g_avx512HeldBack = false;
}

bool cpuHasAvx512() {
#if defined(__x86_64__)
  static const bool has = [] {
    __builtin_cpu_init();
    return hasAvx2() && __builtin_cpu_supports("avx512f") != 0 &&
           __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512dq") != 0 &&
           __builtin_cpu_supports("avx512vl") != 0;
  }();
  return has && !g_avx512HeldBack;
#else
  return false;
#endif
}

void holdBackAvx512(bool on) {
  finishEffects();  // the queue was made with the effect loops
  g_avx512HeldBack = on;
}

void useReferenceKernels(bool on) {
  finishEffects();  // the queue was made with the loops in use until now
  g_reference = on;
}

bool referenceKernels() {
  return g_reference;
}

Choice choose(const Surface& target, bool trans, bool coverage) {
  const BlendState& b = g_context.blend;
  int op = b.mode == DX_BLENDMODE_ALPHA ? kOver : b.mode == DX_BLENDMODE_ADD ? kAdd : kCopy;
  uint32_t param = static_cast<uint32_t>(b.param);
  if (op == kCopy && coverage) {
    op = kOver;
    param = 255;
  }
  if (op != kCopy && param == 0) return {};
  if (op == kOver && !trans && param == 255) op = kCopy;
  const int t = trans ? 1 : 0;
  const int a = target.hasAlpha ? 1 : 0;
  const int r = g_reference ? 1 : 0;
  const Kernels* k = op == kCopy   ? &kKernelsOf<kCopy>[r][t][a]
                     : op == kOver ? &kKernelsOf<kOver>[r][t][a]
                                   : &kKernelsOf<kAdd>[r][t][a];
  return {k, param, op, trans, target.hasAlpha};
}

BlendState blendState() {
  return g_context.blend;
}

}  // namespace platform

int SetDrawBlendMode(int mode, int param) {
  if (mode != DX_BLENDMODE_NOBLEND && mode != DX_BLENDMODE_ALPHA && mode != DX_BLENDMODE_ADD) {
    return -1;
  }
  platform::g_context.blend = platform::BlendState{mode, std::clamp(param, 0, 255)};
  return 0;
}
