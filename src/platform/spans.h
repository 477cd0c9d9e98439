// What the 3D pipeline's textured spans read and how they walk, shared by the general span loops
// and the effect loops (effect_spans.cpp).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/context.h"
#include "platform/surface.h"

namespace platform {

constexpr int kAttrs = 6;  // u, v, red, green, blue, alpha of textured vertices
constexpr int kSegmentShift = 5;
constexpr int kSegment = 1 << kSegmentShift;  // textured spans divide once per this many pixels

// An attribute as a plane over the screen: value at (x, y) = base + x * dx + y * dy.
struct Plane {
  double base, dx, dy;
  double at(double x, double y) const { return base + x * dx + y * dy; }
};

// What textured spans read: the texture, whether its alpha counts, and the material tint.
struct Texturing {
  const Surface* texture;
  bool useTextureAlpha;
  uint32_t tintR, tintG, tintB;
};

// Texture coordinates in texels, 16.16 fixed point.
constexpr double kTexelOne = 65536.0;

struct Sampler {
  const uint32_t* pixels;
  int64_t width, height;
  int64_t maxU, maxV;    // the last texel's fixed-point origin
  uint32_t forceOpaque;  // kOpaque when the texture's alpha does not count
  uint32_t at(int64_t u, int64_t v) const {
    const int64_t cu = std::clamp<int64_t>(u, 0, maxU) >> 16;
    const int64_t cv = std::clamp<int64_t>(v, 0, maxV) >> 16;
    return pixels[cv * width + cu] | forceOpaque;
  }
  uint32_t inside(int64_t u, int64_t v) const {
    return pixels[(v >> 16) * width + (u >> 16)] | forceOpaque;
  }
};

// One textured span [x0, x1) of row y. Pixels that fail the depth test or are clear become 0 in
// the scratch row, which the (transparency-reading) kernel then leaves alone: one kernel call a
// span. Attributes are exact (divided by the interpolated 1 / w) at the ends of each segment of
// kSegment pixels and stepped in fixed point between them.
struct TexturedSpan {
  const Plane* z;
  const Plane* q;
  const std::array<Plane, kAttrs>* attrs;
  const Sampler* sampler;
  const Texturing* tex;
  bool plain;  // vertex colour and tint are white and opaque: the texel is the source
};

// Where a textured span stands: texel position, depth, and vertex colour in 8.8 fixed point.
struct SpanWalk {
  int64_t u, v, du, dv;
  float z, dz;  // depth at the segment's first pixel, and its step
  int32_t m[4], mStep[4];
};

// The low 32 bits of a 16.16 texel position, for the vector lanes (their wrap is harmless: the
// positions a segment reaches all fit).
inline int low32(int64_t value) {
  return static_cast<int>(static_cast<uint32_t>(value));
}

// Texel positions (16.16) that far from the picture only ever clamp to its edge; held there,
// the segment arithmetic on them cannot overflow. A position that overflowed (NaN) is held too.
constexpr double kFarPosition = 0x1p52;

inline int64_t floorToInt(double x) {
  if (!(x > -kFarPosition && x < kFarPosition)) {
    return static_cast<int64_t>(x > 0.0 ? kFarPosition : -kFarPosition);
  }
  const auto i = static_cast<int64_t>(x);
  return x < static_cast<double>(i) ? i - 1 : i;
}

// Sets w's start and per-pixel steps for a segment of `len` pixels from the exact texel positions
// (16.16, before rounding down) at its first pixel (u0, v0) and at the pixel just past it
// (u1, v1); whole segments divide by a shift. Returns whether every position the segment reaches
// lies inside the texture.
inline bool walkSegment(double u0, double v0, double u1, double v1, int len, const Sampler& s,
                        SpanWalk& w) {
  w.u = floorToInt(u0);
  w.v = floorToInt(v0);
  const auto perPixel = [len](int64_t change) {
    return len == kSegment ? change >> kSegmentShift : floorDiv(change, len);
  };
  w.du = perPixel(floorToInt(u1) - w.u);
  w.dv = perPixel(floorToInt(v1) - w.v);
  const int64_t uLast = w.u + w.du * (len - 1);
  const int64_t vLast = w.v + w.dv * (len - 1);
  return std::min(w.u, uLast) >= 0 && std::max(w.u, uLast) <= s.maxU && std::min(w.v, vLast) >= 0 &&
         std::max(w.v, vLast) <= s.maxV;
}

// An effect span (a plain picture alpha-blended over an opaque target, depth tested when `zRow`
// is given, never written) sampled, tested and blended in one pass: the pixels of texturedSpan and
// the blend kernel. Only for processors with AVX-512 (cpuHasAvx512()).
void effectSpan(const TexturedSpan& t, uint32_t* row, const uint32_t* zRow, int x0, int x1, int y,
                uint32_t param);

}  // namespace platform
