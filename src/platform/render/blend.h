// Blending: the pixel arithmetic of the three blend modes and the row kernels that 2D pictures,
// shapes, text and 3D spans all go through, chosen once per draw call for its (mode, source
// alpha use, target alpha), the way SDL's blit map picks its loops.
#pragma once
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <algorithm>
#include <cstdint>

#include "platform/render/context.h"

namespace platform {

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

// Exact reciprocals of the total weights of overAlpha (255 .. 65025): for every n < 2^24,
// floor(n / d) == (n * kReciprocal[d]) >> 40, since n * (kReciprocal[d] * d - 2^40) < 2^40.
extern const uint64_t* const kReciprocal;

inline uint32_t divideExact(uint32_t n, uint32_t d) {
  return static_cast<uint32_t>((n * kReciprocal[d]) >> 40);
}

// Source over a pixel with its own alpha: alpha a + da (1 - a), the colours weighted by how
// much of each survives, so a transparent destination takes the source colour unchanged.
// Reference: divide plainly; the kernels use the exact reciprocal instead.
template <bool Reference = false>
inline uint32_t overAlpha(uint32_t d, uint32_t s, uint32_t a) {
  const uint32_t da = alphaOf(d);
  if (da == 255) return overOpaque(d, s, a);
  const uint32_t ws = a * 255;
  const uint32_t wd = da * (255 - a);
  const uint32_t total = ws + wd;
  const auto mix = [&](uint32_t sc, uint32_t dc) {
    const uint32_t n = sc * ws + dc * wd + total / 2;
    return Reference ? n / total : divideExact(n, total);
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
template <int O, bool Trans, bool DstAlpha, bool Reference = false>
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
        d = DstAlpha ? overAlpha<Reference>(d, s, a) : overOpaque(d, s, a);
      }
    } else {
      d = addSaturated(d, s, a);
    }
  }
}

using SpanFn = void (*)(uint32_t* dst, const uint32_t* src, int n, uint32_t param);
using FillFn = void (*)(uint32_t* dst, int n, uint32_t colour, uint32_t param);
using CoverFn = void (*)(uint32_t* dst, const uint8_t* cover, int n, uint32_t colour,
                         uint32_t param);

// The row loops of one (op, trans, target alpha).
struct Kernels {
  SpanFn forward;   // source read left to right
  SpanFn mirrored;  // source read right to left
  FillFn fill;      // one opaque colour
  CoverFn cover;    // one colour through a coverage mask
};

struct Choice {
  const Kernels* kernels = nullptr;  // nullptr: the call cannot change a pixel
  uint32_t param = 255;
  int op = kCopy;
  bool trans = false;
  bool dstAlpha = false;
};

// Whether the call leaves a destination pixel alone where the source pixel is clear (alpha 0), so
// that only the source's drawn area needs walking. A copy draws every pixel it is given.
inline bool skipsClear(const Choice& c) {
  return c.trans && c.op != kCopy;
}

// Whether choose() hands out the plain scalar loops the fast kernels must match pixel for pixel
// (for the tests that compare them).
void useReferenceKernels(bool on);
bool referenceKernels();

// The kernels of one draw call under the current blend state. `trans`: the source has alpha
// worth reading. `coverage`: the source alpha is anti-aliasing, which blends even in copy mode.
Choice choose(const Surface& target, bool trans, bool coverage);

// Copies the source rectangle (sx, sy, w, h) to (dx, dy) under the current blend state,
// mirrored when `turn`; whatever falls outside either surface is skipped. The place is 64-bit so
// that callers may work it out past the int range.
void drawRect(Surface& dst, int64_t dx, int64_t dy, const Surface& src, int sx, int sy, int w,
              int h, bool trans, bool turn);

}  // namespace platform
