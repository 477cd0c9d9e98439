// The 3D pipeline: camera, clipping in homogeneous coordinates, and rasterization of lines, flat
// triangles and textured triangles into the draw target, tested against the back buffer's depth
// buffer. Spans blend through the same kernels as 2D rows (blend.h), masked by the depth test.
//
// Clip space: x and y scaled by the projection, z = (view z - near) * far / (far - near) and
// w = view z, so that 0 <= z <= w between the near and far planes and z / w is the depth.
// Everything is clipped against the near and far planes and against a guard band of twice the
// screen on each axis before the divide, so no coordinate that reaches the rasterizer is
// behind the eye, at w = 0 or far outside the target: long lines cannot wrap or overflow.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/blend.h"
#include "platform/context.h"
#include "platform/platform.h"

namespace platform {
namespace {

constexpr double kGuard = 2.0;  // the guard band, in screen widths and heights about the centre
constexpr int kSubBits = 8;     // sub-pixel bits of the triangle rasterizer
constexpr int64_t kSub = int64_t{1} << kSubBits;
constexpr int kAttrs = 6;           // u, v, red, green, blue, alpha of textured vertices
constexpr int kMaxClipped = 3 + 6;  // a triangle gains at most one vertex per plane
constexpr int kSegmentShift = 5;
constexpr int kSegment = 1 << kSegmentShift;  // textured spans divide once per this many pixels

struct ClipVertex {
  double x, y, z, w;
  std::array<double, kAttrs> attr;
};

// A vertex after the divide: screen position, depth, and the attributes over w with 1 / w.
struct ScreenVertex {
  double x, y, z;
  double invW;
  std::array<double, kAttrs> attrOverW;
};

// Signed distances to the six clip planes; a point is inside where all are >= 0.
constexpr int kPlanes = 6;
double planeDistance(const ClipVertex& v, int plane) {
  switch (plane) {
    case 0:
      return v.z;  // near
    case 1:
      return v.w - v.z;  // far
    case 2:
      return v.x + kGuard * v.w;  // left
    case 3:
      return kGuard * v.w - v.x;  // right
    case 4:
      return v.y + kGuard * v.w;  // bottom
    default:
      return kGuard * v.w - v.y;  // top
  }
}

ClipVertex lerp(const ClipVertex& a, const ClipVertex& b, double t) {
  ClipVertex r;
  r.x = a.x + (b.x - a.x) * t;
  r.y = a.y + (b.y - a.y) * t;
  r.z = a.z + (b.z - a.z) * t;
  r.w = a.w + (b.w - a.w) * t;
  for (int i = 0; i < kAttrs; ++i) r.attr[i] = a.attr[i] + (b.attr[i] - a.attr[i]) * t;
  return r;
}

// ---------------------------------------------------------------------------------------------
// Camera and projection.
// ---------------------------------------------------------------------------------------------
struct Viewport {
  double halfW, halfH;  // the target's centre; pixel (i, j) covers [i, i + 1) x [j, j + 1)
  double scaleX, scaleY;
  double zScale;  // far / (far - near)
  double nearZ;
};

Viewport viewportOf(const Surface& target) {
  const Camera& cam = g_context.camera;
  const double scaleY = cam.focal;
  const double aspect = static_cast<double>(target.width) / target.height;
  const double nearZ = cam.nearZ;
  const double farZ = cam.farZ;
  return {target.width * 0.5,    target.height * 0.5,
          scaleY / aspect,       scaleY,
          farZ / (farZ - nearZ), nearZ};
}

ClipVertex toClip(const Viewport& vp, VECTOR p) {
  const MATRIX& m = g_context.camera.view;
  const double x = p.x, y = p.y, z = p.z;
  const double vx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
  const double vy = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
  const double vz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
  return {vx * vp.scaleX, vy * vp.scaleY, (vz - vp.nearZ) * vp.zScale, vz, {}};
}

bool finite(const ClipVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

ScreenVertex toScreen(const Viewport& vp, const ClipVertex& v) {
  const double invW = 1.0 / v.w;  // w >= near > 0 after clipping
  ScreenVertex s;
  s.x = vp.halfW + v.x * invW * vp.halfW;
  s.y = vp.halfH - v.y * invW * vp.halfH;
  s.z = v.z * invW;
  s.invW = invW;
  for (int i = 0; i < kAttrs; ++i) s.attrOverW[i] = v.attr[i] * invW;
  return s;
}

// ---------------------------------------------------------------------------------------------
// Depth: only the back buffer has a depth buffer; 3D drawn onto other screens is not tested.
// ---------------------------------------------------------------------------------------------
struct DepthUse {
  uint32_t* buffer = nullptr;  // the target's depth rows (see DepthBuffer), or nullptr
  bool test = false;
  bool write = false;
};

DepthUse depthFor(const Surface& target) {
  Context& c = g_context;
  if (&target != &c.back || c.depth.empty() || (!c.useDepth && !c.writeDepth)) return {};
  return {c.writeDepth ? c.depth.forWriting() : c.depth.forReading(), c.useDepth, c.writeDepth};
}

// ---------------------------------------------------------------------------------------------
// Lines: clipped as a segment, then stepped one pixel along the major axis with the minor
// coordinate and the depth carried incrementally. Pixels whose centre lies in [start, end) along
// the major axis are drawn, so lines joined end to end share no pixel.
// ---------------------------------------------------------------------------------------------
bool clipSegment(ClipVertex& a, ClipVertex& b) {
  double t0 = 0.0, t1 = 1.0;
  for (int p = 0; p < kPlanes; ++p) {
    const double da = planeDistance(a, p);
    const double db = planeDistance(b, p);
    if (da < 0.0 && db < 0.0) return false;
    if (da < 0.0) t0 = std::max(t0, da / (da - db));  // signs differ: da - db != 0
    if (db < 0.0) t1 = std::min(t1, da / (da - db));
  }
  if (t0 > t1) return false;
  const ClipVertex from = a;
  if (t0 > 0.0) a = lerp(from, b, t0);
  if (t1 < 1.0) b = lerp(from, b, t1);
  return true;
}

// The pixels of one line: `count` steps from `first` along the major axis, the minor
// coordinate in 32.32 fixed point, all inside the target (the caller found the exact run).
template <bool XMajor, bool Copy>
void linePixels(Surface& dst, const DepthUse& depth, const Choice& c, int first, int count,
                int64_t minor, int64_t minorStep, float z, float dz, uint32_t colour) {
  const auto width = static_cast<size_t>(dst.width);
  const uint32_t opaque = colour | kOpaque;
  for (int k = 0; k < count; ++k, minor += minorStep, z += dz) {
    const auto m = static_cast<size_t>(minor >> 32);
    const size_t major = static_cast<size_t>(first + k);
    const size_t index = XMajor ? m * width + major : major * width + m;
    const float zf = std::clamp(z, 0.0f, 1.0f);
    if (depth.buffer) {
      if (depth.test && zf > loadDepth(depth.buffer, index)) continue;
      if (depth.write) storeDepth(depth.buffer, index, zf);
    }
    if constexpr (Copy) {
      dst.pixels[index] = opaque;
    } else {
      c.kernels->fill(&dst.pixels[index], 1, colour, c.param);
    }
  }
}

// One row of `n` pixels at a single depth, copied in an opaque colour behind the depth test.
void depthRun(uint32_t* pixels, uint32_t* depthBits, int n, float zf, uint32_t opaque,
              const DepthUse& depth) {
  for (int k = 0; k < n; ++k) {
    if (depth.test && zf > loadDepth(depthBits, static_cast<size_t>(k))) continue;
    if (depth.write) storeDepth(depthBits, static_cast<size_t>(k), zf);
    pixels[k] = opaque;
  }
}

#if defined(__x86_64__)
// depthRun eight pixels at a time; the comparison is the scalar one negated, so a stored NaN
// lets the pixel through as it does there.
VANTOREL_AVX2 int depthRunAvx2(uint32_t* pixels, uint32_t* depthBits, int n, float zf,
                               uint32_t opaque, const DepthUse& depth) {
  const __m256i far = _mm256_set1_epi32(static_cast<int>(DepthBuffer::kFarBits));
  const __m256 z = _mm256_set1_ps(zf);
  const __m256i zBits = _mm256_xor_si256(_mm256_castps_si256(z), far);
  const __m256i colour = _mm256_set1_epi32(static_cast<int>(opaque));
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    auto* d = reinterpret_cast<__m256i*>(depthBits + k);
    auto* p = reinterpret_cast<__m256i*>(pixels + k);
    const __m256i stored = _mm256_loadu_si256(d);
    __m256i pass = _mm256_set1_epi32(-1);
    if (depth.test) {
      const __m256 old = _mm256_castsi256_ps(_mm256_xor_si256(stored, far));
      pass = _mm256_castps_si256(_mm256_cmp_ps(z, old, _CMP_NGT_UQ));
    }
    if (depth.write) _mm256_storeu_si256(d, _mm256_blendv_epi8(stored, zBits, pass));
    _mm256_storeu_si256(p, _mm256_blendv_epi8(_mm256_loadu_si256(p), colour, pass));
  }
  return k;
}
#endif

// A copied line along x at one depth (a line level with the view, the common case of a ground
// grid seen straight on): walked as runs of pixels that share a row, each run at once.
void levelLinePixels(Surface& dst, const DepthUse& depth, int first, int count, int64_t minor,
                     int64_t minorStep, float z, uint32_t colour) {
  const auto width = static_cast<size_t>(dst.width);
  const float zf = std::clamp(z, 0.0f, 1.0f);
  const uint32_t opaque = colour | kOpaque;
  constexpr int64_t kRow = int64_t{1} << 32;
  for (int k = 0; k < count;) {
    const int64_t row = minor >> 32;
    // The steps left before the minor coordinate leaves this row.
    int64_t run = count - k;
    if (minorStep > 0) run = std::min(run, ((row + 1) * kRow - 1 - minor) / minorStep + 1);
    if (minorStep < 0) run = std::min(run, (minor - row * kRow) / -minorStep + 1);
    const int n = static_cast<int>(run);
    const size_t index = static_cast<size_t>(row) * width + static_cast<size_t>(first + k);
    uint32_t* pixels = &dst.pixels[index];
    if (!depth.buffer) {
      std::fill_n(pixels, n, opaque);
    } else {
      uint32_t* depthBits = depth.buffer + index;
      int done = 0;
#if defined(__x86_64__)
      if (cpuHasAvx2()) {
        done = depthRunAvx2(pixels, depthBits, n, zf, opaque, depth);
      }
#endif
      depthRun(pixels + done, depthBits + done, n - done, zf, opaque, depth);
    }
    k += n;
    minor += run * minorStep;
  }
}

void rasterLine(Surface& dst, const ScreenVertex& a, const ScreenVertex& b, uint32_t colour,
                const Choice& c) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const double majorA = xMajor ? a.x : a.y;
  const double majorB = xMajor ? b.x : b.y;
  if (majorA == majorB) return;
  const double majorLen = majorB - majorA;
  const double minorSlope = (xMajor ? dy : dx) / majorLen;
  const double depthSlope = (b.z - a.z) / majorLen;
  const int limit = xMajor ? dst.width : dst.height;
  const int minorLimit = xMajor ? dst.height : dst.width;
  const double lo = std::min(majorA, majorB);
  const double hi = std::max(majorA, majorB);
  const int first = std::max(0, static_cast<int>(std::ceil(lo - 0.5)));
  const int end = std::min(limit, static_cast<int>(std::ceil(hi - 0.5)));
  if (first >= end) return;
  const double offset = first + 0.5 - majorA;
  constexpr double kOne = 4294967296.0;
  const int64_t minor =
      static_cast<int64_t>(std::floor(((xMajor ? a.y : a.x) + offset * minorSlope) * kOne));
  const auto minorStep = static_cast<int64_t>(std::floor(minorSlope * kOne));
  // Only the steps whose minor coordinate lies inside the target are walked.
  const Range inside =
      stepsWithin(minor, minorStep, static_cast<int64_t>(minorLimit) << 32, end - first);
  if (inside.empty()) return;
  const int from = first + static_cast<int>(inside.lo);
  const auto z = static_cast<float>(a.z + (offset + static_cast<double>(inside.lo)) * depthSlope);
  const auto dz = static_cast<float>(depthSlope);
  const int count = static_cast<int>(inside.hi - inside.lo);
  const int64_t start = minor + inside.lo * minorStep;
  const DepthUse depth = depthFor(dst);
  const bool copy = c.op == kCopy;
  if (xMajor && copy && dz == 0.0f && !referenceKernels()) {
    levelLinePixels(dst, depth, from, count, start, minorStep, z, colour);
  } else if (xMajor) {
    (copy ? linePixels<true, true> : linePixels<true, false>)(dst, depth, c, from, count, start,
                                                              minorStep, z, dz, colour);
  } else {
    (copy ? linePixels<false, true> : linePixels<false, false>)(dst, depth, c, from, count, start,
                                                                minorStep, z, dz, colour);
  }
}

// ---------------------------------------------------------------------------------------------
// Triangles: Sutherland-Hodgman against the six planes, a fan over what is left, and edge
// functions in fixed point with the top-left rule, solved once per row and edge for the exact
// first and last pixel, so the pixel loop tests nothing but depth.
// ---------------------------------------------------------------------------------------------
int clipPolygon(std::array<ClipVertex, kMaxClipped>& poly, int count) {
  std::array<ClipVertex, kMaxClipped> out;
  for (int p = 0; p < kPlanes && count > 0; ++p) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
      const ClipVertex& cur = poly[i];
      const ClipVertex& next = poly[(i + 1) % count];
      const double dc = planeDistance(cur, p);
      const double dn = planeDistance(next, p);
      if (dc >= 0.0) out[n++] = cur;
      if ((dc >= 0.0) != (dn >= 0.0)) out[n++] = lerp(cur, next, dc / (dc - dn));
    }
    std::copy_n(out.begin(), n, poly.begin());
    count = n;
  }
  return count;
}

struct Edge {
  int64_t a;  // -dy: the edge function's change per sub-pixel step in x
  int64_t dx, dy, x0, y0;
  int64_t bias;  // 0 on top and left edges, which own the pixels centred on them; else 1
};

// The pixels [first, end) of row `y` inside every edge.
Range spanOf(const std::array<Edge, 3>& edges, int y, int width) {
  int64_t first = 0, end = width;
  const int64_t py = y * kSub + kSub / 2;
  for (const Edge& e : edges) {
    // E(px) = a px + k, wanted >= bias, at px = x kSub + kSub / 2.
    const int64_t k = e.dx * (py - e.y0) + e.dy * e.x0;
    const int64_t half = e.a * (kSub / 2);
    if (e.a == 0) {
      if (k < e.bias) return {0, 0};
    } else if (e.a > 0) {
      first = std::max(first, -floorDiv(-(e.bias - k - half), e.a * kSub));
    } else {
      end = std::min(end, floorDiv(k + half - e.bias, -e.a * kSub) + 1);
    }
  }
  return {first, end};
}

// An attribute as a plane over the screen: value at (x, y) = base + x * dx + y * dy.
struct Plane {
  double base, dx, dy;
  double at(double x, double y) const { return base + x * dx + y * dy; }
};

struct Setup {
  std::array<Edge, 3> edges;
  int rowFirst, rowEnd;
  double px[3], py[3];  // the snapped positions
  double area;
};

bool setupTriangle(const ScreenVertex* v[3], int height, Setup& s) {
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = std::llround(v[i]->x * kSub);
    Y[i] = std::llround(v[i]->y * kSub);
  }
  const int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return false;
  if (area < 0) {  // wind every triangle the same way; both faces are drawn
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    std::swap(v[1], v[2]);
  }
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const int64_t dx = X[j] - X[i];
    const int64_t dy = Y[j] - Y[i];
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    s.edges[i] = {-dy, dx, dy, X[i], Y[i], topLeft ? 0 : 1};
    s.px[i] = static_cast<double>(X[i]) / kSub;
    s.py[i] = static_cast<double>(Y[i]) / kSub;
  }
  s.area = static_cast<double>(std::abs(area)) / (kSub * kSub);
  const int64_t minY = std::min({Y[0], Y[1], Y[2]});
  const int64_t maxY = std::max({Y[0], Y[1], Y[2]});
  // Rows whose centre y kSub + kSub / 2 lies within [minY, maxY].
  s.rowFirst = static_cast<int>(std::max<int64_t>(0, -floorDiv(-(minY - kSub / 2), kSub)));
  s.rowEnd = static_cast<int>(std::min<int64_t>(height, floorDiv(maxY - kSub / 2, kSub) + 1));
  return s.rowFirst < s.rowEnd;
}

Plane planeOf(const Setup& s, double f0, double f1, double f2) {
  const double x10 = s.px[1] - s.px[0], y10 = s.py[1] - s.py[0];
  const double x20 = s.px[2] - s.px[0], y20 = s.py[2] - s.py[0];
  const double dx = ((f1 - f0) * y20 - (f2 - f0) * y10) / s.area;
  const double dy = ((f2 - f0) * x10 - (f1 - f0) * x20) / s.area;
  return {f0 - s.px[0] * dx - s.py[0] * dy, dx, dy};
}

void rasterFlat(Surface& dst, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c3,
                uint32_t colour, const Choice& c) {
  const ScreenVertex* v[3] = {&a, &b, &c3};
  Setup s;
  if (!setupTriangle(v, dst.height, s)) return;
  const DepthUse depth = depthFor(dst);
  const Plane zPlane = planeOf(s, v[0]->z, v[1]->z, v[2]->z);
  for (int y = s.rowFirst; y < s.rowEnd; ++y) {
    const Range span = spanOf(s.edges, y, dst.width);
    if (span.empty()) continue;
    uint32_t* row = dst.row(y);
    const int x0 = static_cast<int>(span.lo);
    const int x1 = static_cast<int>(span.hi);
    if (!depth.buffer) {
      c.kernels->fill(row + x0, x1 - x0, colour, c.param);
      continue;
    }
    uint32_t* zRow = depth.buffer + static_cast<size_t>(y) * dst.width;
    double z = zPlane.at(x0 + 0.5, y + 0.5);
    int runStart = -1;
    for (int x = x0; x < x1; ++x, z += zPlane.dx) {
      const float zf = static_cast<float>(std::clamp(z, 0.0, 1.0));
      if (!depth.test || zf <= loadDepth(zRow, static_cast<size_t>(x))) {
        if (depth.write) storeDepth(zRow, static_cast<size_t>(x), zf);
        if (runStart < 0) runStart = x;
      } else if (runStart >= 0) {
        c.kernels->fill(row + runStart, x - runStart, colour, c.param);
        runStart = -1;
      }
    }
    if (runStart >= 0) c.kernels->fill(row + runStart, x1 - runStart, colour, c.param);
  }
}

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

// The texel times m (the vertex colour times the tint, and the vertex alpha), out of 255.
inline uint32_t shade(uint32_t texel, const uint32_t m[4]) {
  return packArgb(div255(alphaOf(texel) * m[3]), div255(redOf(texel) * m[0]),
                  div255(greenOf(texel) * m[1]), div255(blueOf(texel) * m[2]));
}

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

inline int64_t floorToInt(double x) {
  const auto i = static_cast<int64_t>(x);
  return x < static_cast<double>(i) ? i - 1 : i;
}

#if defined(__x86_64__)
// Eight plain pixels at a time: depth test, texel gather, depth write. Every texel position of
// the segment lies inside the texture, so its 16.16 coordinates fit 32-bit lanes (steps that
// wrap still land on the right value). Returns where it stopped.
template <bool Test, bool Write>
VANTOREL_AVX2 int plainPixelsAvx2(uint32_t* scratch, uint32_t* zRow, int from, int to, SpanWalk& w,
                                  const Sampler& s) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i u = _mm256_add_epi32(_mm256_set1_epi32(low32(w.u)),
                               _mm256_mullo_epi32(lane, _mm256_set1_epi32(low32(w.du))));
  __m256i v = _mm256_add_epi32(_mm256_set1_epi32(low32(w.v)),
                               _mm256_mullo_epi32(lane, _mm256_set1_epi32(low32(w.dv))));
  const __m256i stepU = _mm256_set1_epi32(low32(w.du * 8));
  const __m256i stepV = _mm256_set1_epi32(low32(w.dv * 8));
  const __m256i width = _mm256_set1_epi32(static_cast<int>(s.width));
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(s.forceOpaque));
  const __m256i zero = _mm256_setzero_si256();
  const __m256 z0 = _mm256_set1_ps(w.z);
  const __m256i far = _mm256_set1_epi32(static_cast<int>(DepthBuffer::kFarBits));
  const __m256 dz = _mm256_set1_ps(w.dz);
  const auto* pixels = reinterpret_cast<const int*>(s.pixels);
  const bool alongRow = w.dv == 0 && w.du >= 0 && w.du <= 65536;
  const int* rowPixels = pixels + (w.v >> 16) * s.width;
  int x = from;
  for (; x + 8 <= to; x += 8) {
    const __m256 k = _mm256_cvtepi32_ps(_mm256_add_epi32(lane, _mm256_set1_epi32(x - from)));
    const __m256 zf =
        _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(z0, _mm256_mul_ps(dz, k)), _mm256_setzero_ps()),
                      _mm256_set1_ps(1.0f));
    __m256i pass = _mm256_set1_epi32(-1);
    if constexpr (Test) {
      const __m256i stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zRow + x));
      pass = _mm256_castps_si256(
          _mm256_cmp_ps(zf, _mm256_castsi256_ps(_mm256_xor_si256(stored, far)), _CMP_LE_OQ));
    }
    __m256i texels;
    if (alongRow) {
      // One texel row, at most a texel a step: the eight texels lie within eight from the first.
      const int first = static_cast<int>(static_cast<uint32_t>(_mm256_cvtsi256_si32(u)) >> 16);
      if (first + 8 <= s.width) {
        const __m256i near =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowPixels + first));
        texels = _mm256_permutevar8x32_epi32(
            near, _mm256_sub_epi32(_mm256_srli_epi32(u, 16), _mm256_set1_epi32(first)));
      } else {
        texels = _mm256_i32gather_epi32(rowPixels, _mm256_srli_epi32(u, 16), 4);
      }
    } else {
      const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(v, 16), width),
                                             _mm256_srli_epi32(u, 16));
      texels = _mm256_i32gather_epi32(pixels, index, 4);
    }
    __m256i src = _mm256_or_si256(texels, opaque);
    src = _mm256_and_si256(src, pass);
    if constexpr (Write) {
      const __m256i shown = _mm256_xor_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(src, 24), zero),
                                             _mm256_set1_epi32(-1));
      _mm256_maskstore_epi32(reinterpret_cast<int*>(zRow + x), shown,
                             _mm256_xor_si256(_mm256_castps_si256(zf), far));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(scratch + x), src);
    u = _mm256_add_epi32(u, stepU);
    v = _mm256_add_epi32(v, stepV);
  }
  w.u += w.du * (x - from);
  w.v += w.dv * (x - from);
  return x;
}
#endif

// The pixels [from, to) of one segment, specialised so the loop tests only what it must. The
// depth of pixel k of the segment is z + dz k, computed the same way by every loop, so every
// processor draws the same pixels.
template <bool Test, bool Write, bool Plain, bool Inside>
void texturedPixels(uint32_t* scratch, uint32_t* zRow, int from, int to, SpanWalk& w,
                    const Sampler& s, const uint32_t tint[4]) {
  int x = from;
#if defined(__x86_64__)
  if constexpr (Plain && Inside) {
    if (cpuHasAvx2() && !referenceKernels())
      x = plainPixelsAvx2<Test, Write>(scratch, zRow, from, to, w, s);
  }
#endif
  for (; x < to; ++x, w.u += w.du, w.v += w.dv) {
    const float zf = std::clamp(w.z + w.dz * static_cast<float>(x - from), 0.0f, 1.0f);
    uint32_t src = 0;
    if (!Test || zf <= loadDepth(zRow, static_cast<size_t>(x))) {
      src = Inside ? s.inside(w.u, w.v) : s.at(w.u, w.v);
      if constexpr (!Plain) {
        uint32_t m[4];
        for (int c = 0; c < 4; ++c) {
          m[c] = div255(static_cast<uint32_t>((w.m[c] + 128) >> 8) * tint[c]);
        }
        src = shade(src, m);
      }
      if (Write && alphaOf(src) != 0) storeDepth(zRow, static_cast<size_t>(x), zf);
    }
    if constexpr (!Plain) {
      for (int c = 0; c < 4; ++c) w.m[c] += w.mStep[c];
    }
    scratch[x] = src;
  }
}

using PixelsFn = void (*)(uint32_t*, uint32_t*, int, int, SpanWalk&, const Sampler&,
                          const uint32_t*);

template <bool Test, bool Write, bool Plain>
constexpr PixelsFn kPixelsOf[2] = {&texturedPixels<Test, Write, Plain, false>,
                                   &texturedPixels<Test, Write, Plain, true>};

PixelsFn pixelsFor(bool test, bool write, bool plain, bool inside) {
  const int in = inside ? 1 : 0;
  if (plain) {
    return test ? (write ? kPixelsOf<true, true, true>[in] : kPixelsOf<true, false, true>[in])
                : (write ? kPixelsOf<false, true, true>[in] : kPixelsOf<false, false, true>[in]);
  }
  return test ? (write ? kPixelsOf<true, true, false>[in] : kPixelsOf<true, false, false>[in])
              : (write ? kPixelsOf<false, true, false>[in] : kPixelsOf<false, false, false>[in]);
}

void texturedSpan(const TexturedSpan& t, uint32_t* scratch, uint32_t* zRow, const DepthUse& depth,
                  int x0, int x1, int y) {
  const double cy = y + 0.5;
  const int attrCount = t.plain ? 2 : kAttrs;  // plain spans need the texture coordinates only
  std::array<double, kAttrs> now{}, next{};
  const auto exactAt = [&](double cx, std::array<double, kAttrs>& out) {
    const double w = 1.0 / t.q->at(cx, cy);
    for (int i = 0; i < attrCount; ++i) out[i] = (*t.attrs)[i].at(cx, cy) * w;
  };
  const Sampler& s = *t.sampler;
  const double uScale = s.width * kTexelOne;
  const double vScale = s.height * kTexelOne;
  const bool test = zRow && depth.test;
  const bool write = zRow && depth.write;
  const uint32_t tint[4] = {t.tex->tintR, t.tex->tintG, t.tex->tintB, 255};
  SpanWalk w{};
  w.dz = static_cast<float>(t.z->dx);
  exactAt(x0 + 0.5, now);
  // Where 1 / w does not change along the row (a polygon square to the view, as billboards are),
  // the attributes are exactly linear along it: one segment covers the whole span.
  const int segment = t.q->dx == 0.0 ? x1 - x0 : kSegment;
  for (int segStart = x0; segStart < x1; segStart += segment) {
    const int segEnd = std::min(x1, segStart + segment);
    const int len = segEnd - segStart;
    exactAt(segEnd + 0.5, next);
    w.z = static_cast<float>(t.z->at(segStart + 0.5, cy));
    w.u = floorToInt(now[0] * uScale);
    w.v = floorToInt(now[1] * vScale);
    // Whole segments divide by a shift.
    const auto perPixel = [len](int64_t change) {
      return len == kSegment ? change >> kSegmentShift : floorDiv(change, len);
    };
    w.du = perPixel(floorToInt(next[0] * uScale) - w.u);
    w.dv = perPixel(floorToInt(next[1] * vScale) - w.v);
    const int64_t uLast = w.u + w.du * (len - 1);
    const int64_t vLast = w.v + w.dv * (len - 1);
    const bool inside = std::min(w.u, uLast) >= 0 && std::max(w.u, uLast) <= s.maxU &&
                        std::min(w.v, vLast) >= 0 && std::max(w.v, vLast) <= s.maxV;
    if (!t.plain) {
      for (int c = 0; c < 4; ++c) {
        const auto fixed = [](double value) {
          return static_cast<int32_t>(std::clamp(value, 0.0, 255.0) * 256.0 + 0.5);
        };
        w.m[c] = fixed(now[2 + c]);
        w.mStep[c] = (fixed(next[2 + c]) - w.m[c]) / len;
      }
    }
    pixelsFor(test, write, t.plain, inside)(scratch, zRow, segStart, segEnd, w, s, tint);
    now = next;
  }
}

#if defined(__x86_64__)
// GCC 12 takes the deliberately undefined vectors inside its own AVX-512 intrinsics for
// uninitialised reads.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
// ---------------------------------------------------------------------------------------------
// Effects: plain textured spans blended over an opaque target, depth tested but not written (the
// smoke and the tracers, most of a heavy frame's pixels). Where the processor has AVX-512 they are
// sampled, tested and blended sixteen pixels at a time in one pass, with the segment ends divided
// eight at a time. Every step is texturedSpan's and the blend kernel's arithmetic, so the pixels
// are the same as on any other processor.
// ---------------------------------------------------------------------------------------------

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

// Rounds eight positions down to integers, as floorToInt does, where all of them are small
// enough for the conversion to be exact (within +-2^52); returns the lanes it could do.
VANTOREL_AVX512 inline __mmask8 floorEight(__mmask8 lanes, __m512d x, __m512i& out) {
  const __m512d magnitude = _mm512_abs_pd(x);
  const __mmask8 fits =
      _mm512_mask_cmp_pd_mask(lanes, magnitude, _mm512_set1_pd(0x1p52), _CMP_LT_OQ);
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
VANTOREL_AVX512 void effectSpan(const TexturedSpan& t, uint32_t* row, const uint32_t* zRow, int x0,
                                int x1, int y, uint32_t param) {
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
        w.u = floorToInt(u[i]);
        w.v = floorToInt(v[i]);
        const auto perPixel = [len](int64_t change) {
          return len == kSegment ? change >> kSegmentShift : floorDiv(change, len);
        };
        w.du = perPixel(floorToInt(u[i + 1]) - w.u);
        w.dv = perPixel(floorToInt(v[i + 1]) - w.v);
        const int64_t uLast = w.u + w.du * (len - 1);
        const int64_t vLast = w.v + w.dv * (len - 1);
        inside = std::min(w.u, uLast) >= 0 && std::max(w.u, uLast) <= s.maxU &&
                 std::min(w.v, vLast) >= 0 && std::max(w.v, vLast) <= s.maxV;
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
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// What drawing a band of a textured triangle's rows reads; nothing in it changes while the rows
// are drawn, so two threads can share it.
struct TexturedRows {
  int first, end;
  TexturedSpan span;
  Surface* dst;
  const DepthUse* depth;
  const std::array<Edge, 3>* edges;
  const Choice* choice;
  bool effect;  // blended as sampled (see effectSpan)
};

// Triangles of at least this many pixels share their rows with the helper thread; below it the
// hand-over costs more than it saves.
constexpr double kSplitPixels = 32 * 1024;

// Rows are dealt out in bands of this many, alternately to the two parts, so both get about as
// much of the triangle whatever its shape.
constexpr int kBandShift = 3;

// The rows of band part `part` (0 or 1); part -1 takes every row.
void texturedRows(const void* context, int part, uint32_t* scratch) {
  const auto& job = *static_cast<const TexturedRows*>(context);
  Surface& dst = *job.dst;
  const DepthUse& depth = *job.depth;
  for (int y = job.first; y < job.end; ++y) {
    if (part >= 0 && ((y >> kBandShift) & 1) != part) continue;
    const Range r = spanOf(*job.edges, y, dst.width);
    if (r.empty()) continue;
    const int x0 = static_cast<int>(r.lo);
    const int x1 = static_cast<int>(r.hi);
    uint32_t* zRow = depth.buffer ? depth.buffer + static_cast<size_t>(y) * dst.width : nullptr;
#if defined(__x86_64__)
    if (job.effect) {
      (zRow && depth.test ? effectSpan<true> : effectSpan<false>)(job.span, dst.row(y), zRow, x0,
                                                                  x1, y, job.choice->param);
      continue;
    }
#endif
    texturedSpan(job.span, scratch, zRow, depth, x0, x1, y);
    job.choice->kernels->forward(dst.row(y) + x0, scratch + x0, x1 - x0, job.choice->param);
  }
}

void rasterTextured(Surface& dst, const ScreenVertex& a, const ScreenVertex& b,
                    const ScreenVertex& c3, const Texturing& tex, bool plain, const Choice& c) {
  const ScreenVertex* v[3] = {&a, &b, &c3};
  Setup s;
  if (!setupTriangle(v, dst.height, s)) return;
  const DepthUse depth = depthFor(dst);
  const Plane zPlane = planeOf(s, v[0]->z, v[1]->z, v[2]->z);
  const Plane qPlane = planeOf(s, v[0]->invW, v[1]->invW, v[2]->invW);
  std::array<Plane, kAttrs> attrPlanes;
  for (int i = 0; i < kAttrs; ++i) {
    attrPlanes[i] = planeOf(s, v[0]->attrOverW[i], v[1]->attrOverW[i], v[2]->attrOverW[i]);
  }
  const Surface& texture = *tex.texture;
  const Sampler sampler{texture.pixels.data(),
                        texture.width,
                        texture.height,
                        (static_cast<int64_t>(texture.width) << 16) - 1,
                        (static_cast<int64_t>(texture.height) << 16) - 1,
                        tex.useTextureAlpha ? 0u : kOpaque};
  const bool effect = plain && c.op == kOver && c.trans && !c.dstAlpha &&
                      !(depth.buffer && depth.write) && cpuHasAvx512() && !referenceKernels();
  const TexturedRows rows{
      s.rowFirst, s.rowEnd, {&zPlane, &qPlane, &attrPlanes, &sampler, &tex, plain},
      &dst,       &depth,   &s.edges,
      &c,         effect};
  uint32_t* scratch = g_context.scratch.data();
  // The reference loops draw every row in order, the picture the shared rows must match.
  if (s.area * 0.5 < kSplitPixels || referenceKernels()) {
    texturedRows(&rows, -1, scratch);
  } else {
    g_context.rows.split(&texturedRows, &rows, scratch);
  }
}

uint32_t colourOf(int colour) {
  return static_cast<uint32_t>(colour) & 0x00FFFFFFu;
}

uint32_t toByte(float v) {
  const float clamped = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  return static_cast<uint32_t>(std::lround(clamped * 255.0f));
}

void drawLine(Surface& dst, const Viewport& vp, VECTOR p1, VECTOR p2, uint32_t colour,
              const Choice& c) {
  ClipVertex a = toClip(vp, p1);
  ClipVertex b = toClip(vp, p2);
  if (!finite(a) || !finite(b) || !clipSegment(a, b)) return;
  rasterLine(dst, toScreen(vp, a), toScreen(vp, b), colour, c);
}

}  // namespace

void resetCamera() {
  Context& c = g_context;
  c.camera.view = MGetIdent();
  SetupCamera_Perspective(std::numbers::pi_v<float> / 3.0f);
  c.camera.nearZ = 1.0f;
  c.camera.farZ = 30000.0f;
  c.useDepth = false;
  c.writeDepth = false;
  c.materialTint = 0xFFFFFFu;
}

}  // namespace platform

using platform::g_context;

int SetUseZBuffer3D(int flag) {
  g_context.useDepth = flag != FALSE;
  return 0;
}

int SetWriteZBuffer3D(int flag) {
  g_context.writeDepth = flag != FALSE;
  return 0;
}

COLOR_U8 GetColorU8(int red, int green, int blue, int alpha) {
  return COLOR_U8{static_cast<uint8_t>(blue), static_cast<uint8_t>(green),
                  static_cast<uint8_t>(red), static_cast<uint8_t>(alpha)};
}

COLOR_F GetColorF(float red, float green, float blue, float alpha) {
  return COLOR_F{red, green, blue, alpha};
}

// There is no lighting model beyond this: a lit polygon shows its texture and vertex colours
// times the material's emissive, ambient and diffuse colours added up (as lit by one white
// light facing it), at most full brightness. The game's white emissive material gives full.
int SetMaterialParam(MATERIALPARAM material) {
  const auto channel = [&](float e, float a, float d) { return platform::toByte(e + a + d); };
  const uint32_t r = channel(material.Emissive.r, material.Ambient.r, material.Diffuse.r);
  const uint32_t g = channel(material.Emissive.g, material.Ambient.g, material.Diffuse.g);
  const uint32_t b = channel(material.Emissive.b, material.Ambient.b, material.Diffuse.b);
  g_context.materialTint = (r << 16) | (g << 8) | b;
  return 0;
}

int SetupCamera_Perspective(float fov) {
  if (!(fov > 0.0f && fov < std::numbers::pi_v<float>)) return -1;
  g_context.camera.fov = fov;
  g_context.camera.focal = 1.0 / std::tan(static_cast<double>(fov) * 0.5);
  return 0;
}

// The view looks along d = (cos v sin h, -sin v, cos v cos h) with the up vector turned by the
// twist t about it. The look-at is built at the origin and then moved to the eye, which gives
// the look-at from eye toward eye + d without rounding eye + d: far from the origin that sum
// would bend the view direction.
int SetCameraPositionAndAngle(VECTOR eye, float vRotate, float hRotate, float tRotate) {
  const float sv = std::sin(vRotate), cv = std::cos(vRotate);
  const float sh = std::sin(hRotate), ch = std::cos(hRotate);
  const float st = std::sin(tRotate), ct = std::cos(tRotate);
  const VECTOR dir = VGet(cv * sh, -sv, cv * ch);
  const VECTOR up = VGet(sh * sv * ct - ch * st, cv * ct, ch * sv * ct + sh * st);
  const VECTOR origin = VGet(0.0f, 0.0f, 0.0f);
  MATRIX view;
  CreateLookAtMatrix(&view, &origin, &dir, &up);
  for (int c = 0; c < 3; ++c) {
    view.m[3][c] = -(eye.x * view.m[0][c] + eye.y * view.m[1][c] + eye.z * view.m[2][c]);
  }
  for (const auto& row : view.m) {
    for (const float e : row) {
      if (!std::isfinite(e)) return -1;
    }
  }
  g_context.camera.view = view;
  return 0;
}

int SetCameraNearFar(float nearDistance, float farDistance) {
  if (!(nearDistance > 0.0f && farDistance > nearDistance && std::isfinite(farDistance))) {
    return -1;
  }
  g_context.camera.nearZ = nearDistance;
  g_context.camera.farZ = farDistance;
  return 0;
}

VECTOR ConvWorldPosToScreenPos(VECTOR world) {
  const platform::Surface* dst = platform::drawTarget();
  if (!dst) return VGet(0.0f, 0.0f, -1.0f);
  const platform::Viewport vp = platform::viewportOf(*dst);
  const platform::ClipVertex c = platform::toClip(vp, world);
  if (!(c.w > 0.0)) return VGet(0.0f, 0.0f, -1.0f);
  const platform::ScreenVertex s = platform::toScreen(vp, c);
  return VGet(static_cast<float>(s.x), static_cast<float>(s.y), static_cast<float>(s.z));
}

int DrawLine3D(VECTOR p1, VECTOR p2, int colour) {
  platform::Surface* dst = platform::drawTarget();
  if (!dst) return -1;
  const platform::Choice c = platform::choose(*dst, false, false);
  if (!c.kernels) return 0;
  dst->markAllDrawn();  // 3D onto a screen: its extent is not worth tracking
  platform::drawLine(*dst, platform::viewportOf(*dst), p1, p2, platform::colourOf(colour), c);
  return 0;
}

int DrawTriangle3D(VECTOR p1, VECTOR p2, VECTOR p3, int colour, int fillFlag) {
  platform::Surface* dst = platform::drawTarget();
  if (!dst) return -1;
  const platform::Choice c = platform::choose(*dst, false, false);
  if (!c.kernels) return 0;
  dst->markAllDrawn();  // 3D onto a screen: its extent is not worth tracking
  const platform::Viewport vp = platform::viewportOf(*dst);
  const uint32_t rgb = platform::colourOf(colour);
  if (fillFlag == FALSE) {
    platform::drawLine(*dst, vp, p1, p2, rgb, c);
    platform::drawLine(*dst, vp, p2, p3, rgb, c);
    platform::drawLine(*dst, vp, p3, p1, rgb, c);
    return 0;
  }
  std::array<platform::ClipVertex, platform::kMaxClipped> poly;
  poly[0] = platform::toClip(vp, p1);
  poly[1] = platform::toClip(vp, p2);
  poly[2] = platform::toClip(vp, p3);
  if (!platform::finite(poly[0]) || !platform::finite(poly[1]) || !platform::finite(poly[2])) {
    return 0;
  }
  const int n = platform::clipPolygon(poly, 3);
  if (n < 3) return 0;
  std::array<platform::ScreenVertex, platform::kMaxClipped> screen;
  for (int i = 0; i < n; ++i) screen[i] = platform::toScreen(vp, poly[i]);
  for (int i = 1; i + 1 < n; ++i) {
    platform::rasterFlat(*dst, screen[0], screen[i], screen[i + 1], rgb, c);
  }
  return 0;
}

int DrawPolygonIndexed3D(const VERTEX3D* vertices, int vertexCount, const unsigned short* indices,
                         int polygonCount, int image, int transFlag) {
  const platform::Surface* texture = platform::imageOf(image);
  platform::Surface* dst = platform::drawTarget();
  if (!texture || !dst) return -1;
  if (polygonCount <= 0) return 0;
  if (!vertices || !indices || vertexCount <= 0) return -1;
  const platform::Choice c = platform::choose(*dst, true, false);
  if (!c.kernels) return 0;
  dst->markAllDrawn();  // 3D onto a screen: its extent is not worth tracking
  const uint32_t tint = g_context.materialTint;
  const platform::Texturing tex{texture, transFlag != FALSE && texture->hasAlpha, tint >> 16,
                                (tint >> 8) & 0xFFu, tint & 0xFFu};
  const platform::Viewport vp = platform::viewportOf(*dst);
  for (int t = 0; t < polygonCount; ++t) {
    std::array<platform::ClipVertex, platform::kMaxClipped> poly;
    bool valid = true;
    bool plain = tint == 0xFFFFFFu;
    for (int k = 0; k < 3; ++k) {
      const int index = indices[static_cast<size_t>(t) * 3 + k];
      if (index >= vertexCount) {  // a triangle naming a vertex that is not there is skipped
        valid = false;
        break;
      }
      const VERTEX3D& vx = vertices[index];
      poly[k] = platform::toClip(vp, vx.pos);
      poly[k].attr = {vx.u,
                      vx.v,
                      static_cast<double>(vx.dif.r),
                      static_cast<double>(vx.dif.g),
                      static_cast<double>(vx.dif.b),
                      static_cast<double>(vx.dif.a)};
      valid = valid && platform::finite(poly[k]) && std::isfinite(vx.u) && std::isfinite(vx.v);
      plain = plain && vx.dif.r == 255 && vx.dif.g == 255 && vx.dif.b == 255 && vx.dif.a == 255;
    }
    if (!valid) continue;
    const int n = platform::clipPolygon(poly, 3);
    if (n < 3) continue;
    std::array<platform::ScreenVertex, platform::kMaxClipped> screen;
    for (int i = 0; i < n; ++i) screen[i] = platform::toScreen(vp, poly[i]);
    for (int i = 1; i + 1 < n; ++i) {
      platform::rasterTextured(*dst, screen[0], screen[i], screen[i + 1], tex, plain, c);
    }
  }
  return 0;
}
