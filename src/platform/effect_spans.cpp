// Effects: plain textured spans blended over an opaque target, depth tested but not written (the
// smoke and the tracers, most of a heavy frame's pixels). Where the processor has AVX-512 they are
// sampled, tested and blended sixteen pixels at a time in one pass, with the segment ends divided
// eight at a time. Every step is texturedSpan's and the blend kernel's arithmetic, so the pixels
// are the same as on any other processor.
#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/blend.h"
#include "platform/context.h"
#include "platform/spans.h"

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

// div255 on thirty-two 16-bit lanes (every lane <= 255 * 255), as (x + 128) * 257 >> 16: the
// same rounded quotient over that whole range, in two steps instead of four.
VANTOREL_AVX512 inline __m512i div255x32(__m512i x) {
  return _mm512_mulhi_epu16(_mm512_add_epi16(x, _mm512_set1_epi16(128)), _mm512_set1_epi16(257));
}

// div255(s * a + d * (255 - a)) on thirty-two 16-bit channel lanes.
VANTOREL_AVX512 inline __m512i mix32(__m512i s, __m512i d, __m512i a) {
  const __m512i rest = _mm512_sub_epi16(_mm512_set1_epi16(255), a);
  return div255x32(_mm512_add_epi16(_mm512_mullo_epi16(s, a), _mm512_mullo_epi16(d, rest)));
}

// Sixteen source pixels over sixteen opaque ones, each weighted by div255(its alpha * param):
// overOpaque() lane by lane (a weight of 255 gives the source, one of 0 the target unchanged).
VANTOREL_AVX512 inline __m512i overOpaque16(__m512i s, __m512i d, uint32_t param) {
  const __m512i zero = _mm512_setzero_si512();
  // Each pixel's alpha byte copied into its four 16-bit channel lanes, for the low and the high
  // pixel pair of every 128-bit lane (as the byte unpacks below lay them out).
  const __m512i pickLow =
      _mm512_broadcast_i32x4(_mm_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1));
  const __m512i pickHigh = _mm512_broadcast_i32x4(
      _mm_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1));
  __m512i aLo = _mm512_shuffle_epi8(s, pickLow);
  __m512i aHi = _mm512_shuffle_epi8(s, pickHigh);
  if (param != 255) {
    const __m512i weight = _mm512_set1_epi16(static_cast<short>(param));
    aLo = div255x32(_mm512_mullo_epi16(aLo, weight));
    aHi = div255x32(_mm512_mullo_epi16(aHi, weight));
  }
  const __m512i lo = mix32(_mm512_unpacklo_epi8(s, zero), _mm512_unpacklo_epi8(d, zero), aLo);
  const __m512i hi = mix32(_mm512_unpackhi_epi8(s, zero), _mm512_unpackhi_epi8(d, zero), aHi);
  return _mm512_or_si512(_mm512_packus_epi16(lo, hi), _mm512_set1_epi32(static_cast<int>(kOpaque)));
}

// One segment whose texel positions all lie inside the texture, blended into `row` sixteen
// pixels at a time; the last group is masked to the segment.
template <bool Test>
VANTOREL_AVX512 void effectSegment(uint32_t* row, const uint32_t* zRow, int from, int to,
                                   const SpanWalk& w, const Sampler& s, uint32_t param) {
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m512i u = _mm512_add_epi32(_mm512_set1_epi32(low32(w.u)),
                               _mm512_mullo_epi32(lane, _mm512_set1_epi32(low32(w.du))));
  __m512i v = _mm512_add_epi32(_mm512_set1_epi32(low32(w.v)),
                               _mm512_mullo_epi32(lane, _mm512_set1_epi32(low32(w.dv))));
  const __m512i stepU = _mm512_set1_epi32(low32(w.du * 16));
  const __m512i stepV = _mm512_set1_epi32(low32(w.dv * 16));
  const __m512i opaque = _mm512_set1_epi32(static_cast<int>(s.forceOpaque));
  const __m512i alphaBits = _mm512_set1_epi32(static_cast<int>(kOpaque));
  const __m512i far = _mm512_set1_epi32(static_cast<int>(DepthBuffer::kFarBits));
  const __m512 z0 = _mm512_set1_ps(w.z);
  const __m512 dz = _mm512_set1_ps(w.dz);
  const int len = to - from;
  // A magnified picture (at most a texel a pixel, left to right) seen over at most two texel
  // rows: each group of sixteen lies within sixteen texels of those rows, and row loads and
  // permutes stand in for the gather.
  const auto* pixels = reinterpret_cast<const int*>(s.pixels);
  const int64_t vLast = w.v + w.dv * (len - 1);
  const int64_t rowA = std::min(w.v, vLast) >> 16;
  const int64_t rowB = std::max(w.v, vLast) >> 16;
  const bool nearby = w.du >= 0 && w.du <= 65536 && rowB - rowA <= 1 && s.width >= 16;
  const int* top = pixels + rowA * s.width;
  const int* bottom = pixels + rowB * s.width;
  const __m512i lowerRow = _mm512_set1_epi32(static_cast<int>(rowB));
  const __m512i texWidth = _mm512_set1_epi32(static_cast<int>(s.width));
  int64_t groupU = w.u;
  for (int j = 0; j < len; j += 16, groupU += w.du * 16, u = _mm512_add_epi32(u, stepU),
           v = _mm512_add_epi32(v, stepV)) {
    const int n = std::min(16, len - j);
    const auto wanted = static_cast<__mmask16>(n == 16 ? 0xFFFFu : (1u << n) - 1);
    const int x = from + j;
    const __m512i column = _mm512_srli_epi32(u, 16);
    __m512i texels;
    if (nearby) {
      const int64_t base = std::min(groupU >> 16, s.width - 16);
      const __m512i index = _mm512_sub_epi32(column, _mm512_set1_epi32(static_cast<int>(base)));
      texels = _mm512_permutexvar_epi32(index, _mm512_loadu_si512(top + base));
      if (rowB != rowA) {
        texels = _mm512_mask_permutexvar_epi32(
            texels, _mm512_cmpeq_epi32_mask(_mm512_srli_epi32(v, 16), lowerRow), index,
            _mm512_loadu_si512(bottom + base));
      }
    } else {
      const __m512i index =
          _mm512_add_epi32(_mm512_mullo_epi32(_mm512_srli_epi32(v, 16), texWidth), column);
      texels = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), wanted, index, pixels, 4);
    }
    const __m512i src = _mm512_or_si512(texels, opaque);
    // Clear texels, the margins of most effect pictures, leave the depth row unread.
    __mmask16 shown = _mm512_mask_test_epi32_mask(wanted, src, alphaBits);
    if (shown == 0) continue;
    if constexpr (Test) {
      const __m512 step = _mm512_cvtepi32_ps(_mm512_add_epi32(lane, _mm512_set1_epi32(j)));
      const __m512 zf = _mm512_min_ps(
          _mm512_max_ps(_mm512_add_ps(z0, _mm512_mul_ps(dz, step)), _mm512_setzero_ps()),
          _mm512_set1_ps(1.0f));
      const __m512i stored =
          n == 16 ? _mm512_loadu_si512(zRow + x) : _mm512_maskz_loadu_epi32(shown, zRow + x);
      shown = _mm512_mask_cmp_ps_mask(shown, zf, _mm512_castsi512_ps(_mm512_xor_si512(stored, far)),
                                      _CMP_LE_OQ);
      if (shown == 0) continue;
    }
    // Solid texels at full weight are copied, as the kernels copy them. Whole groups are read and
    // written whole (masked stores are slow on some processors); the last one of a segment is
    // masked so that no pixel past the span is touched.
    const __m512i alpha = _mm512_and_si512(src, alphaBits);
    const bool copy =
        param == 255 && _mm512_mask_cmpeq_epi32_mask(shown, alpha, alphaBits) == shown;
    if (n == 16) {
      const __m512i d = _mm512_loadu_si512(row + x);
      const __m512i out = copy ? src : overOpaque16(src, d, param);
      _mm512_storeu_si512(row + x, _mm512_mask_blend_epi32(shown, d, out));
    } else {
      const __m512i d = _mm512_maskz_loadu_epi32(shown, row + x);
      _mm512_mask_storeu_epi32(row + x, shown, copy ? src : overOpaque16(src, d, param));
    }
  }
}

// Plane::at at eight points of one row.
VANTOREL_AVX512 inline __m512d planeAt8(const Plane& p, __m512d x, double y) {
  return _mm512_add_pd(
      _mm512_add_pd(_mm512_set1_pd(p.base), _mm512_mul_pd(x, _mm512_set1_pd(p.dx))),
      _mm512_set1_pd(y * p.dy));
}

// The texel positions (16.16, before rounding down) at the pixel centres cx[0 .. n) of row cy,
// n a multiple of eight: the attributes over w divided by the interpolated 1 / w, in the same
// operations and order as texturedSpan, eight at a time.
VANTOREL_AVX512 void effectEnds(const TexturedSpan& t, double cy, const double* cx, int n,
                                double uScale, double vScale, double* u, double* v) {
  for (int k = 0; k < n; k += 8) {
    const __m512d x = _mm512_loadu_pd(cx + k);
    const __m512d w = _mm512_div_pd(_mm512_set1_pd(1.0), planeAt8(*t.q, x, cy));
    _mm512_storeu_pd(u + k, _mm512_mul_pd(_mm512_mul_pd(planeAt8((*t.attrs)[0], x, cy), w),
                                          _mm512_set1_pd(uScale)));
    _mm512_storeu_pd(v + k, _mm512_mul_pd(_mm512_mul_pd(planeAt8((*t.attrs)[1], x, cy), w),
                                          _mm512_set1_pd(vScale)));
  }
}

// The walks of up to eight whole segments of an effect span, worked out together: ends[k] and
// ends[k + 1] are segment k's end texel positions, segStart[k] + 0.5 its first pixel centre.
struct EffectWalks {
  static constexpr int kBatch = 32;  // segments whose ends are divided together
  alignas(64) std::array<int64_t, kBatch> u, v, du, dv;
  alignas(64) std::array<float, kBatch> z;
  uint32_t ready = 0;   // segments whose walk is here (the rest are worked out one by one)
  uint32_t inside = 0;  // of those, the ones whose texels all lie inside the texture
};

// Rounds eight positions down to integers, as floorToInt does, where all of them lie nearer than
// kFarPosition (there the conversion is exact); returns the lanes it could do.
VANTOREL_AVX512 inline __mmask8 floorEight(__mmask8 lanes, __m512d x, __m512i& out) {
  const __m512d magnitude = _mm512_abs_pd(x);
  const __mmask8 fits =
      _mm512_mask_cmp_pd_mask(lanes, magnitude, _mm512_set1_pd(kFarPosition), _CMP_LT_OQ);
  out = _mm512_cvttpd_epi64(_mm512_roundscale_pd(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
  return fits;
}

// The position at a whole segment's last pixel: start + step * (kSegment - 1).
VANTOREL_AVX512 inline __m512i lastOfSegment(__m512i start, __m512i step) {
  return _mm512_add_epi64(start, _mm512_sub_epi64(_mm512_slli_epi64(step, kSegmentShift), step));
}

// The lanes whose positions a and b both lie in [0, max].
VANTOREL_AVX512 inline __mmask8 lanesWithin(__m512i a, __m512i b, int64_t max) {
  return _mm512_cmp_epi64_mask(_mm512_min_epi64(a, b), _mm512_setzero_si512(), _MM_CMPINT_NLT) &
         _mm512_cmp_epi64_mask(_mm512_max_epi64(a, b), _mm512_set1_epi64(max), _MM_CMPINT_LE);
}

// Whole segments k .. k + 7 (those below `count`): start, per-pixel step (the change over the
// segment shifted down by five, as texturedSpan divides whole segments), depth at the first
// pixel, and whether the segment stays inside the texture.
VANTOREL_AVX512 void effectWalks(const TexturedSpan& t, double cy, const double* cx,
                                 const double* u, const double* v, int k, int count,
                                 EffectWalks& out) {
  const int n = std::min(8, count - k);
  const auto lanes = static_cast<__mmask8>((1u << n) - 1);
  __m512i u0, u1, v0, v1;
  __mmask8 ready = floorEight(lanes, _mm512_maskz_loadu_pd(lanes, u + k), u0);
  ready &= floorEight(lanes, _mm512_maskz_loadu_pd(lanes, u + k + 1), u1);
  ready &= floorEight(lanes, _mm512_maskz_loadu_pd(lanes, v + k), v0);
  ready &= floorEight(lanes, _mm512_maskz_loadu_pd(lanes, v + k + 1), v1);
  const __m512i du = _mm512_srai_epi64(_mm512_sub_epi64(u1, u0), kSegmentShift);
  const __m512i dv = _mm512_srai_epi64(_mm512_sub_epi64(v1, v0), kSegmentShift);
  const Sampler& s = *t.sampler;
  const __mmask8 inside = lanesWithin(u0, lastOfSegment(u0, du), s.maxU) &
                          lanesWithin(v0, lastOfSegment(v0, dv), s.maxV);
  const __m512d x = _mm512_maskz_loadu_pd(lanes, cx + k);
  const Plane& zp = *t.z;
  const __m512d z =
      _mm512_add_pd(_mm512_add_pd(_mm512_set1_pd(zp.base), _mm512_mul_pd(x, _mm512_set1_pd(zp.dx))),
                    _mm512_set1_pd(cy * zp.dy));
  _mm512_storeu_si512(out.u.data() + k, u0);
  _mm512_storeu_si512(out.v.data() + k, v0);
  _mm512_storeu_si512(out.du.data() + k, du);
  _mm512_storeu_si512(out.dv.data() + k, dv);
  _mm256_storeu_ps(out.z.data() + k, _mm512_cvtpd_ps(z));
  out.ready |= static_cast<uint32_t>(ready) << k;
  out.inside |= static_cast<uint32_t>(inside & ready) << k;
}

// texturedSpan and the blend kernel in one pass for an effect span (see above). Segments that
// reach past the texture's edges take the clamping sampler a pixel at a time.
template <bool Test>
VANTOREL_AVX512 void effectSpanOf(const TexturedSpan& t, uint32_t* row, const uint32_t* zRow,
                                  int x0, int x1, int y, uint32_t param) {
  constexpr int kBatch = EffectWalks::kBatch;
  const double cy = y + 0.5;
  const Sampler& s = *t.sampler;
  const double uScale = s.width * kTexelOne;
  const double vScale = s.height * kTexelOne;
  const int segment = t.q->dx == 0.0 ? x1 - x0 : kSegment;
  alignas(64) std::array<double, kBatch + 8> cx, u, v;
  EffectWalks walks;
  for (int batchStart = x0; batchStart < x1;) {
    int count = 0;
    cx[0] = batchStart + 0.5;
    for (int end = batchStart; count < kBatch && end < x1;) {
      end = std::min(x1, end + segment);
      cx[++count] = end + 0.5;
    }
    const int ends = (count + 8) / 8 * 8;  // count + 1, rounded up to whole vectors
    for (int k = count + 1; k < ends; ++k) cx[k] = cx[count];
    effectEnds(t, cy, cx.data(), ends, uScale, vScale, u.data(), v.data());
    walks.ready = walks.inside = 0;
    if (segment == kSegment) {
      for (int k = 0; k < count; k += 8)
        effectWalks(t, cy, cx.data(), u.data(), v.data(), k, count, walks);
    }
    for (int i = 0; i < count; ++i) {
      const int segStart = batchStart + i * segment;
      const int segEnd = std::min(x1, segStart + segment);
      const int len = segEnd - segStart;
      SpanWalk w{};
      w.dz = static_cast<float>(t.z->dx);
      bool inside = false;
      if (len == kSegment && (walks.ready >> i & 1u) != 0) {
        w.u = walks.u[i];
        w.v = walks.v[i];
        w.du = walks.du[i];
        w.dv = walks.dv[i];
        w.z = walks.z[i];
        inside = (walks.inside >> i & 1u) != 0;
      } else {
        w.z = static_cast<float>(t.z->at(segStart + 0.5, cy));
        inside = walkSegment(u[i], v[i], u[i + 1], v[i + 1], len, s, w);
      }
      if (inside) {
        effectSegment<Test>(row, zRow, segStart, segEnd, w, s, param);
        continue;
      }
      for (int k = 0; k < len; ++k) {
        const int x = segStart + k;
        const float zf = std::clamp(w.z + w.dz * static_cast<float>(k), 0.0f, 1.0f);
        if (Test && !(zf <= loadDepth(zRow, static_cast<size_t>(x)))) continue;
        plot<kOver, true, false>(row[x], s.at(w.u + w.du * k, w.v + w.dv * k), param);
      }
    }
    batchStart = std::min(x1, batchStart + count * segment);
  }
}

}  // namespace

void effectSpan(const TexturedSpan& t, uint32_t* row, const uint32_t* zRow, int x0, int x1, int y,
                uint32_t param) {
  (zRow ? effectSpanOf<true> : effectSpanOf<false>)(t, row, zRow, x0, x1, y, param);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
}  // namespace platform
