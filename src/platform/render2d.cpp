// The 2D software renderer: images and screens by handle, the draw target, blend modes, and the
// clipped drawing of pictures, turned pictures, lines and boxes onto 0xAARRGGBB surfaces.
// Depends on surface.h (pixels, PNG decoding) and text.cpp (whose state follows the renderer's).
//
// Every draw call picks one specialised inner loop for its (blend mode, source alpha use, target
// alpha) up front, the way SDL's blit map does, so no loop switches on the mode per pixel.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/platform.h"
#include "platform/render_state.h"
#include "platform/surface.h"

namespace platform {
namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kTransparent = 0x00000000u;

// ---------------------------------------------------------------------------------------------
// Handle table. A handle is a slot index with a tag above it, so a deleted handle stays dead
// even after its slot is reused. A freed slot keeps its pixel storage for the next image of
// equal or smaller size: the cockpit display makes and deletes full-screen temporaries every
// frame and must not allocate once warmed up.
// ---------------------------------------------------------------------------------------------
constexpr int kIndexBits = 16;
constexpr int kIndexMask = (1 << kIndexBits) - 1;
constexpr int kTagCount = 0x3FFF;  // keeps handles below 2^30

struct Slot {
  Surface surface;
  int handle = -1;  // -1 while the slot is free
};

struct Renderer {
  bool running = false;
  Surface back;
  std::vector<Slot> slots;
  int target = DX_SCREEN_BACK;
  BlendState blend;
  int createFlag = FALSE;
};

Renderer g_r;
const Surface g_noSurface;
// Counts every handle ever made; it survives restarts so an old handle never comes back to life.
int g_serial = 0;

Slot* slotOf(int handle) {
  if (handle < 0) return nullptr;
  const size_t index = static_cast<size_t>(handle & kIndexMask);
  if (index >= g_r.slots.size() || g_r.slots[index].handle != handle) return nullptr;
  return &g_r.slots[index];
}

Surface* imageOf(int handle) {
  Slot* slot = slotOf(handle);
  return slot ? &slot->surface : nullptr;
}

// A free slot whose storage holds `pixelCount` pixels, the smallest such; else any free slot;
// else a new one. -1 when the table is full.
int freeSlotFor(size_t pixelCount) {
  int best = -1;
  int anyFree = -1;
  for (size_t i = 0; i < g_r.slots.size(); ++i) {
    const Slot& slot = g_r.slots[i];
    if (slot.handle >= 0) continue;
    const size_t capacity = slot.surface.pixels.capacity();
    if (anyFree < 0) anyFree = static_cast<int>(i);
    if (capacity >= pixelCount &&
        (best < 0 || capacity < g_r.slots[static_cast<size_t>(best)].surface.pixels.capacity())) {
      best = static_cast<int>(i);
    }
  }
  if (best >= 0) return best;
  if (anyFree >= 0) return anyFree;
  if (g_r.slots.size() > static_cast<size_t>(kIndexMask)) return -1;
  g_r.slots.emplace_back();
  return static_cast<int>(g_r.slots.size() - 1);
}

int claimSlot(int index) {
  g_serial = g_serial % kTagCount + 1;
  const int handle = (g_serial << kIndexBits) | index;
  g_r.slots[static_cast<size_t>(index)].handle = handle;
  return handle;
}

bool validSize(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxPngSide && height <= kMaxPngSide;
}

int makeSurface(int width, int height, bool hasAlpha, uint32_t fill) {
  if (!g_r.running || !validSize(width, height)) return -1;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  const int index = freeSlotFor(count);
  if (index < 0) return -1;
  Surface& surface = g_r.slots[static_cast<size_t>(index)].surface;
  surface.width = width;
  surface.height = height;
  surface.hasAlpha = hasAlpha;
  surface.pixels.assign(count, fill);  // stays within the kept storage when it is big enough
  return claimSlot(index);
}

uint32_t clearColourOf(const Surface& surface) {
  return surface.hasAlpha ? kTransparent : kOpaqueBlack;
}

// ---------------------------------------------------------------------------------------------
// Clipping helpers. Ranges are half-open and computed in 64 bits so that far-off coordinates
// cannot overflow.
// ---------------------------------------------------------------------------------------------
struct Range {
  int64_t lo, hi;
  bool empty() const { return lo >= hi; }
};

Range intersect(Range a, Range b) {
  return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)};
}

// The steps i of [0, n) that land inside [0, limit) when placed at `start + i`.
Range stepsInside(int64_t start, int64_t n, int64_t limit) {
  return intersect({0, n}, {-start, limit - start});
}

// The steps i of [0, n) whose mirrored position start + n - 1 - i lies inside [0, limit).
Range mirroredStepsInside(int64_t start, int64_t n, int64_t limit) {
  return intersect({0, n}, {start + n - limit, start + n});
}

// ---------------------------------------------------------------------------------------------
// Pixel arithmetic. All weights are 0..255; divisions by 255 round to nearest.
// ---------------------------------------------------------------------------------------------

// x / 255 rounded to nearest, exact for 0 <= x <= 255 * 255.
constexpr uint32_t div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// div255 on the two 16-bit lanes of a 0x00RR00BB-shaped product at once.
constexpr uint32_t div255Lanes(uint32_t x) {
  x += 0x00800080u;
  return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Source colour over an opaque pixel with weight a (1..254).
inline uint32_t overOpaque(uint32_t d, uint32_t s, uint32_t a) {
  const uint32_t na = 255 - a;
  const uint32_t rb = div255Lanes((s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * na);
  const uint32_t g = div255(greenOf(s) * a + greenOf(d) * na);
  return kOpaque | rb | (g << 8);
}

// Source over a pixel with its own alpha: alpha a + da (1 - a), the colours weighted by how
// much of each survives, so a transparent destination takes the source colour unchanged.
inline uint32_t overAlpha(uint32_t d, uint32_t s, uint32_t a) {
  const uint32_t da = alphaOf(d);
  if (da == 255) return overOpaque(d, s, a);
  const uint32_t ws = a * 255;
  const uint32_t wd = da * (255 - a);
  const uint32_t total = ws + wd;
  const auto mix = [&](uint32_t sc, uint32_t dc) {
    return (sc * ws + dc * wd + total / 2) / total;
  };
  return packArgb(a + div255(wd), mix(redOf(s), redOf(d)), mix(greenOf(s), greenOf(d)),
                  mix(blueOf(s), blueOf(d)));
}

// Adds the source colour times a (1..255), saturating; the destination alpha stays.
inline uint32_t addSaturated(uint32_t d, uint32_t s, uint32_t a) {
  const auto add = [a](uint32_t dc, uint32_t sc) { return std::min(255u, dc + div255(sc * a)); };
  return packArgb(alphaOf(d), add(redOf(d), redOf(s)), add(greenOf(d), greenOf(s)),
                  add(blueOf(d), blueOf(s)));
}

enum Op { kCopy = 0, kOver = 1, kAdd = 2 };

// One pixel of one kernel. Trans: the source alpha counts (else the source is opaque);
// DstAlpha: the target keeps an alpha channel (else it stays opaque).
template <int O, bool Trans, bool DstAlpha>
inline void plot(uint32_t& d, uint32_t s, uint32_t param) {
  if constexpr (O == kCopy) {
    if constexpr (Trans) {
      if (alphaOf(s) == 0) return;
      d = DstAlpha ? s : (s | kOpaque);
    } else {
      d = s | kOpaque;
    }
  } else {
    const uint32_t a = Trans ? div255(alphaOf(s) * param) : param;
    if (a == 0) return;
    if constexpr (O == kOver) {
      if (a == 255) {
        d = s | kOpaque;
      } else {
        d = DstAlpha ? overAlpha(d, s, a) : overOpaque(d, s, a);
      }
    } else {
      d = addSaturated(d, s, a);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Kernels: one row of one kind of source, for one (op, trans, target alpha).
// ---------------------------------------------------------------------------------------------
using SpanFn = void (*)(uint32_t* dst, const uint32_t* src, int n, uint32_t param);
using FillFn = void (*)(uint32_t* dst, int n, uint32_t colour, uint32_t param);
using CoverFn = void (*)(uint32_t* dst, const uint8_t* cover, int n, uint32_t colour,
                         uint32_t param);
// Samples the source along a line through image space: (u, v) + i (du, dv), nearest pixel.
struct RotaRow {
  const Surface* src;
  double u, v, du, dv;
  bool turn;
};
using RotaFn = void (*)(uint32_t* dst, int n, const RotaRow& row, uint32_t param);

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
#define VANTOREL_AVX2 __attribute__((target("avx2")))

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

bool hasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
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

// The steps i of [0, n) for which start + i * step may fall inside [0, limit), with a step of
// slack either side: the sampler still checks each pixel, this only skips what is surely outside.
Range stepsNear(double start, double step, int limit, int n) {
  if (step == 0.0) return start >= 0.0 && start < limit ? Range{0, n} : Range{0, 0};
  double a = -start / step;
  double b = (limit - start) / step;
  if (a > b) std::swap(a, b);
  const double lo = std::clamp(std::floor(a) - 1.0, 0.0, static_cast<double>(n));
  const double hi = std::clamp(std::ceil(b) + 1.0, 0.0, static_cast<double>(n));
  return {static_cast<int64_t>(lo), static_cast<int64_t>(hi)};
}

// Image coordinates in 32.32 fixed point: exact steps along the row, no float work per pixel.
// Turned drawing refuses scales below kMinScale, which keeps every step and every position the
// sampler starts from (within a step or two of the image) far inside the fixed-point range.
constexpr double kFixedOne = 4294967296.0;
constexpr double kMinScale = 1.0 / 65536.0;

int64_t toFixed(double v) {
  return static_cast<int64_t>(std::floor(v * kFixedOne));
}

template <int O, bool T, bool A>
void rotaKernel(uint32_t* dst, int n, const RotaRow& row, uint32_t param) {
  const Surface& src = *row.src;
  const Range near =
      intersect(stepsNear(row.u, row.du, src.width, n), stepsNear(row.v, row.dv, src.height, n));
  if (near.empty()) return;
  const int i0 = static_cast<int>(near.lo);
  int64_t u = toFixed(row.u + i0 * row.du);
  int64_t v = toFixed(row.v + i0 * row.dv);
  int64_t stepU = toFixed(row.du);
  const int64_t stepV = toFixed(row.dv);
  const auto w = static_cast<uint64_t>(src.width);
  const auto h = static_cast<uint64_t>(src.height);
  if (row.turn) {
    // Mirrored: column w - 1 - floor(u) is exactly floor of (w << 32) - 1 - u in fixed point.
    u = (static_cast<int64_t>(w) << 32) - 1 - u;
    stepU = -stepU;
  }
  const uint32_t* pixels = src.pixels.data();
  for (int i = i0; i < near.hi; ++i, u += stepU, v += stepV) {
    const auto col = static_cast<uint64_t>(u >> 32);  // floor; negatives wrap to huge values
    const auto line = static_cast<uint64_t>(v >> 32);
    if (col >= w || line >= h) continue;
    plot<O, T, A>(dst[i], pixels[line * w + col], param);
  }
}

struct Kernels {
  SpanFn forward;
  SpanFn mirrored;
  FillFn fill;
  CoverFn cover;
  RotaFn rota;
};

template <int O, bool T, bool A>
constexpr Kernels kernelsFor() {
  return {&spanKernel<O, T, A, 1>, &spanKernel<O, T, A, -1>, &fillKernel<O, T, A>,
          &coverKernel<O, T, A>, &rotaKernel<O, T, A>};
}

template <int O>
constexpr Kernels kKernelsOf[2][2] = {{kernelsFor<O, false, false>(), kernelsFor<O, false, true>()},
                                      {kernelsFor<O, true, false>(), kernelsFor<O, true, true>()}};

struct Choice {
  const Kernels* kernels = nullptr;  // nullptr: the call cannot change a pixel
  uint32_t param = 255;
};

// The kernels of one draw call. `trans`: the source has alpha worth reading. `coverage`: the
// source alpha is anti-aliasing, which blends even in the copy mode.
Choice choose(const Surface& target, bool trans, bool coverage) {
  const BlendState& b = g_r.blend;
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
  const Kernels* k = op == kCopy   ? &kKernelsOf<kCopy>[t][a]
                     : op == kOver ? &kKernelsOf<kOver>[t][a]
                                   : &kKernelsOf<kAdd>[t][a];
  return {k, param};
}

// Copies the source rectangle (sx, sy, w, h) to (dx, dy) through the chosen kernel, mirrored
// when `turn`; whatever falls outside either surface is skipped.
void drawRect(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h,
              bool trans, bool turn) {
  const Choice c = choose(dst, trans && src.hasAlpha, false);
  if (!c.kernels) return;
  const Range cols =
      intersect(stepsInside(dx, w, dst.width),
                turn ? mirroredStepsInside(sx, w, src.width) : stepsInside(sx, w, src.width));
  const Range rows = intersect(stepsInside(dy, h, dst.height), stepsInside(sy, h, src.height));
  if (cols.empty() || rows.empty()) return;
  const int i0 = static_cast<int>(cols.lo);
  const int n = static_cast<int>(cols.hi - cols.lo);
  const int srcCol = turn ? sx + w - 1 - i0 : sx + i0;
  const SpanFn span = turn ? c.kernels->mirrored : c.kernels->forward;
  for (int j = static_cast<int>(rows.lo); j < rows.hi; ++j) {
    span(dst.row(dy + j) + dx + i0, src.row(sy + j) + srcCol, n, c.param);
  }
}

void plotPoint(Surface& dst, int64_t x, int64_t y, uint32_t colour, const Choice& c) {
  if (x < 0 || y < 0 || x >= dst.width || y >= dst.height) return;
  c.kernels->fill(dst.row(static_cast<int>(y)) + x, 1, colour, c.param);
}

void fillRect(Surface& dst, int x1, int y1, int x2, int y2, uint32_t colour, const Choice& c) {
  const int xa = std::max(x1, 0);
  const int xb = std::min(x2, dst.width);
  const int ya = std::max(y1, 0);
  const int yb = std::min(y2, dst.height);
  if (xa >= xb || ya >= yb) return;
  for (int y = ya; y < yb; ++y) c.kernels->fill(dst.row(y) + xa, xb - xa, colour, c.param);
}

uint32_t colourOf(int colour) {
  return static_cast<uint32_t>(colour) & 0x00FFFFFFu;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Internal hooks (render_state.h) and the life cycle (surface.h).
// ---------------------------------------------------------------------------------------------
Surface* surfaceOf(int handle) {
  if (!g_r.running) return nullptr;
  return handle == DX_SCREEN_BACK ? &g_r.back : imageOf(handle);
}

Surface* drawTarget() {
  return surfaceOf(g_r.target);
}

BlendState blendState() {
  return g_r.blend;
}

void blendCoverage(int x, int y, const uint8_t* coverage, int width, int height, int pitch,
                   uint32_t colour) {
  Surface* dst = drawTarget();
  if (!dst || !coverage) return;
  const Choice c = choose(*dst, true, true);
  if (!c.kernels) return;
  const Range cols = stepsInside(x, width, dst->width);
  const Range rows = stepsInside(y, height, dst->height);
  if (cols.empty() || rows.empty()) return;
  const int i0 = static_cast<int>(cols.lo);
  const int n = static_cast<int>(cols.hi - cols.lo);
  for (int j = static_cast<int>(rows.lo); j < rows.hi; ++j) {
    const uint8_t* cover = coverage + static_cast<ptrdiff_t>(j) * pitch + i0;
    c.kernels->cover(dst->row(y + j) + x + i0, cover, n, colour & 0x00FFFFFFu, c.param);
  }
}

const Surface& backBuffer() {
  return g_r.running ? g_r.back : g_noSurface;
}

void startRenderer(int width, int height) {
  if (g_r.running) stopRenderer();
  g_r.back.width = std::max(width, 0);
  g_r.back.height = std::max(height, 0);
  g_r.back.hasAlpha = false;
  g_r.back.pixels.assign(static_cast<size_t>(g_r.back.width) * g_r.back.height, kOpaqueBlack);
  g_r.slots.reserve(64);
  g_r.target = DX_SCREEN_BACK;
  g_r.blend = BlendState{DX_BLENDMODE_NOBLEND, 255};
  g_r.createFlag = FALSE;
  g_r.running = true;
  resetText();
}

void stopRenderer() {
  g_r.running = false;
  g_r.back = Surface{};
  std::vector<Slot>().swap(g_r.slots);
  g_r.target = DX_SCREEN_BACK;
  releaseText();
}

}  // namespace platform

// ---------------------------------------------------------------------------------------------
// The game's 2D drawing calls.
// ---------------------------------------------------------------------------------------------
using platform::g_r;

int GetColor(int red, int green, int blue) {
  const auto c = [](int v) { return std::clamp(v, 0, 255); };
  return (c(red) << 16) | (c(green) << 8) | c(blue);
}

int LoadGraph(const char* path, int notUse3DFlag) {
  (void)notUse3DFlag;
  if (!g_r.running || !path) return -1;
  std::string file(path);
  std::replace(file.begin(), file.end(), '\\', '/');
  platform::Surface loaded;
  if (!platform::decodePng(file, loaded)) return -1;
  // A picture whose every pixel is opaque draws as a plain copy.
  if (loaded.hasAlpha) {
    loaded.hasAlpha = std::any_of(loaded.pixels.begin(), loaded.pixels.end(),
                                  [](uint32_t p) { return platform::alphaOf(p) != 255; });
  }
  const int index = platform::freeSlotFor(0);
  if (index < 0) return -1;
  g_r.slots[static_cast<size_t>(index)].surface = std::move(loaded);
  return platform::claimSlot(index);
}

int MakeScreen(int width, int height, int useAlphaChannel) {
  const bool alpha = useAlphaChannel != FALSE;
  return platform::makeSurface(width, height, alpha,
                               alpha ? platform::kTransparent : platform::kOpaqueBlack);
}

int MakeGraph(int width, int height, int notUse3DFlag) {
  (void)notUse3DFlag;
  return platform::makeSurface(width, height, true, platform::kTransparent);
}

int DeleteGraph(int handle) {
  platform::Slot* slot = platform::slotOf(handle);
  if (!g_r.running || !slot) return -1;
  slot->handle = -1;  // the pixel storage stays for the next image of its size
  if (g_r.target == handle) g_r.target = DX_SCREEN_BACK;
  return 0;
}

int GetGraphSize(int handle, int* width, int* height) {
  const platform::Surface* s = platform::surfaceOf(handle);
  if (!s) return -1;
  if (width) *width = s->width;
  if (height) *height = s->height;
  return 0;
}

int SetDrawScreen(int handle) {
  if (!platform::surfaceOf(handle)) return -1;
  g_r.target = handle;
  return 0;
}

int ClearDrawScreen() {
  platform::Surface* dst = platform::drawTarget();
  if (!dst) return -1;
  std::fill(dst->pixels.begin(), dst->pixels.end(), platform::clearColourOf(*dst));
  return 0;
}

int GetDrawScreenGraph(int x1, int y1, int x2, int y2, int handle, int useClientFlag) {
  (void)useClientFlag;
  platform::Surface* src = platform::drawTarget();
  platform::Surface* dst = platform::imageOf(handle);
  if (!src || !dst) return -1;
  const int64_t w = static_cast<int64_t>(x2) - x1;
  const int64_t h = static_cast<int64_t>(y2) - y1;
  const platform::Range cols = platform::intersect(platform::stepsInside(x1, w, src->width),
                                                   platform::stepsInside(0, w, dst->width));
  const platform::Range rows = platform::intersect(platform::stepsInside(y1, h, src->height),
                                                   platform::stepsInside(0, h, dst->height));
  if (cols.empty() || rows.empty()) return 0;
  const int i0 = static_cast<int>(cols.lo);
  const int n = static_cast<int>(cols.hi - cols.lo);
  const auto copyRow = [&](int j) {
    uint32_t* out = dst->row(j) + i0;
    std::memmove(out, src->row(y1 + j) + x1 + i0, static_cast<size_t>(n) * sizeof(uint32_t));
    if (!dst->hasAlpha) {
      for (int i = 0; i < n; ++i) out[i] |= platform::kOpaque;
    }
  };
  // Copying a screen into itself moves rows down when y1 < 0: go bottom-up so that no row is
  // overwritten before it is read (memmove covers the overlap within a row).
  if (src == dst && y1 < 0) {
    for (int j = static_cast<int>(rows.hi) - 1; j >= rows.lo; --j) copyRow(j);
  } else {
    for (int j = static_cast<int>(rows.lo); j < rows.hi; ++j) copyRow(j);
  }
  return 0;
}

int SetDrawValidGraphCreateFlag(int flag) {
  // Every image can be a draw target here; the flag is kept only to be faithful to the call.
  g_r.createFlag = flag;
  return 0;
}

int SetDrawBlendMode(int mode, int param) {
  if (mode != DX_BLENDMODE_NOBLEND && mode != DX_BLENDMODE_ALPHA && mode != DX_BLENDMODE_ADD) {
    return -1;
  }
  g_r.blend = platform::BlendState{mode, std::clamp(param, 0, 255)};
  return 0;
}

int DrawGraph(int x, int y, int handle, int transFlag) {
  const platform::Surface* src = platform::imageOf(handle);
  platform::Surface* dst = platform::drawTarget();
  if (!src || !dst) return -1;
  platform::drawRect(*dst, x, y, *src, 0, 0, src->width, src->height, transFlag != FALSE, false);
  return 0;
}

int DrawRectGraph(int destX, int destY, int srcX, int srcY, int width, int height, int handle,
                  int transFlag, int turnFlag) {
  const platform::Surface* src = platform::imageOf(handle);
  platform::Surface* dst = platform::drawTarget();
  if (!src || !dst) return -1;
  platform::drawRect(*dst, destX, destY, *src, srcX, srcY, width, height, transFlag != FALSE,
                     turnFlag != FALSE);
  return 0;
}

// Inverse mapping: every target pixel whose centre falls inside the turned image takes the image
// pixel under it. The centre of image pixel (pivotX, pivotY) sits on the centre of target pixel
// (x, y), so that pixel lands there at every angle and scale.
int DrawRotaGraph2(int x, int y, int pivotX, int pivotY, double scale, double angle, int handle,
                   int transFlag, int turnFlag) {
  const platform::Surface* src = platform::imageOf(handle);
  platform::Surface* dst = platform::drawTarget();
  if (!src || !dst) return -1;
  // Below the smallest scale the whole picture shrinks under a pixel: nothing is drawn.
  if (!(scale >= platform::kMinScale) || !std::isfinite(scale) || !std::isfinite(angle)) return 0;
  const platform::Choice c = platform::choose(*dst, transFlag != FALSE && src->hasAlpha, false);
  if (!c.kernels) return 0;
  const double cs = std::cos(angle);
  const double sn = std::sin(angle);
  // Pivot centre in image space; with y down, a positive angle turns clockwise on screen.
  const double pu = pivotX + 0.5;
  const double pv = pivotY + 0.5;
  double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
  for (const double cu : {0.0, static_cast<double>(src->width)}) {
    for (const double cv : {0.0, static_cast<double>(src->height)}) {
      const double ox = (cu - pu) * scale;
      const double oy = (cv - pv) * scale;
      const double sx = x + 0.5 + cs * ox - sn * oy;
      const double sy = y + 0.5 + sn * ox + cs * oy;
      minX = std::min(minX, sx);
      maxX = std::max(maxX, sx);
      minY = std::min(minY, sy);
      maxY = std::max(maxY, sy);
    }
  }
  const auto clampTo = [](double v, int limit) {
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit)));
  };
  const int x0 = clampTo(std::floor(minX), dst->width);
  const int x1 = clampTo(std::ceil(maxX), dst->width);
  const int y0 = clampTo(std::floor(minY), dst->height);
  const int y1 = clampTo(std::ceil(maxY), dst->height);
  if (x0 >= x1 || y0 >= y1) return 0;
  const double inv = 1.0 / scale;
  for (int ty = y0; ty < y1; ++ty) {
    const double dx = static_cast<double>(x0) - x;
    const double dy = static_cast<double>(ty) - y;
    const platform::RotaRow row{src,
                                pu + (cs * dx + sn * dy) * inv,
                                pv + (cs * dy - sn * dx) * inv,
                                cs * inv,
                                -sn * inv,
                                turnFlag != FALSE};
    c.kernels->rota(dst->row(ty) + x0, x1 - x0, row, c.param);
  }
  return 0;
}

// One pixel wide, from (x1, y1) toward (x2, y2) with the end point left out, so that lines
// joined end to end plot every pixel once. The minor axis steps where the true line is nearest;
// only the steps inside the target are walked.
int DrawLine(int x1, int y1, int x2, int y2, int colour, int thickness) {
  (void)thickness;  // the game draws hairlines only
  platform::Surface* dst = platform::drawTarget();
  if (!dst) return -1;
  const platform::Choice c = platform::choose(*dst, false, false);
  if (!c.kernels) return 0;
  const int64_t adx = std::abs(static_cast<int64_t>(x2) - x1);
  const int64_t ady = std::abs(static_cast<int64_t>(y2) - y1);
  const bool xMajor = adx >= ady;
  const int64_t major = xMajor ? adx : ady;
  const int64_t minor = xMajor ? ady : adx;
  if (major == 0) return 0;
  const int sMajor = (xMajor ? x2 - int64_t{x1} : y2 - int64_t{y1}) < 0 ? -1 : 1;
  const int sMinor = (xMajor ? y2 - int64_t{y1} : x2 - int64_t{x1}) < 0 ? -1 : 1;
  const int64_t start = xMajor ? x1 : y1;
  const int64_t minorStart = xMajor ? y1 : x1;
  const int64_t limit = xMajor ? dst->width : dst->height;
  // Steps whose major coordinate start + sMajor * k lies inside the target.
  const platform::Range ks = sMajor > 0
                                 ? platform::stepsInside(start, major, limit)
                                 : platform::intersect({0, major}, {start - limit + 1, start + 1});
  if (ks.empty()) return 0;
  // Minor offset at step k: floor((2 k minor + major) / (2 major)), carried as quotient and rest.
  const int64_t den = 2 * major;
  const int64_t num = 2 * ks.lo * minor + major;
  int64_t q = num / den;
  int64_t rest = num % den;
  const uint32_t rgb = platform::colourOf(colour);
  for (int64_t k = ks.lo; k < ks.hi; ++k) {
    const int64_t a = start + sMajor * k;
    const int64_t b = minorStart + sMinor * q;
    platform::plotPoint(*dst, xMajor ? a : b, xMajor ? b : a, rgb, c);
    rest += 2 * minor;
    if (rest >= den) {
      rest -= den;
      ++q;
    }
  }
  return 0;
}

// Covers x1 <= x < x2, y1 <= y < y2 (corners given in either order). The outline visits each
// of its pixels once, so a translucent outline has even corners.
int DrawBox(int x1, int y1, int x2, int y2, int colour, int fillFlag) {
  platform::Surface* dst = platform::drawTarget();
  if (!dst) return -1;
  const platform::Choice c = platform::choose(*dst, false, false);
  if (!c.kernels) return 0;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return 0;
  const uint32_t rgb = platform::colourOf(colour);
  if (fillFlag != FALSE || x2 - x1 <= 2 || y2 - y1 <= 2) {
    platform::fillRect(*dst, x1, y1, x2, y2, rgb, c);
    return 0;
  }
  platform::fillRect(*dst, x1, y1, x2, y1 + 1, rgb, c);
  platform::fillRect(*dst, x1, y2 - 1, x2, y2, rgb, c);
  platform::fillRect(*dst, x1, y1 + 1, x1 + 1, y2 - 1, rgb, c);
  platform::fillRect(*dst, x2 - 1, y1 + 1, x2, y2 - 1, rgb, c);
  return 0;
}
