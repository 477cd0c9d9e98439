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
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "platform/platform.h"
#include "platform/render/blend.h"
#include "platform/render/context.h"
#include "platform/render/simd.h"
#include "platform/render/spans.h"

namespace platform {
namespace {

constexpr double kGuard = 2.0;  // the guard band, in screen widths and heights about the centre
constexpr int kSubBits = 8;     // sub-pixel bits of the triangle rasterizer
constexpr int64_t kSub = int64_t{1} << kSubBits;
constexpr int kMaxClipped = 3 + 6;  // a triangle gains at most one vertex per plane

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

// Clipped vertices lie within the guard band, a few thousand pixels from the target, unless the
// clipping lost its precision: with the near plane almost at the eye a cut can round a new vertex
// onto the eye itself (w = 0), and with a field of view of almost nothing the guard band's cuts
// work on coordinates too large for a clean cut. A polygon or line with a vertex past this bound
// is not drawn; within it the rasterizer's fixed-point products cannot overflow.
constexpr double kFarScreen = 1 << 20;

bool drawable(const ScreenVertex& v) {
  return std::abs(v.x) <= kFarScreen && std::abs(v.y) <= kFarScreen && std::isfinite(v.z) &&
         std::isfinite(v.invW) && std::all_of(v.attrOverW.begin(), v.attrOverW.end(), [](double a) {
           return std::isfinite(a);
         });
}

ScreenVertex toScreen(const Viewport& vp, const ClipVertex& v) {
  const double invW = 1.0 / v.w;  // w >= near > 0 after clipping, but for rounding (drawable)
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

// How a drawing onto `target` would use the depth buffer, without moving its version on: for
// deciding how to draw before anything is drawn (a drawing that writes depth must draw the queued
// effects first, with the depths as they were).
DepthUse plannedDepthFor(const Surface& target) {
  const Context& c = g_context;
  if (&target != &c.back || c.depth.empty() || (!c.useDepth && !c.writeDepth)) return {};
  return {c.depth.forReading(), c.useDepth, c.writeDepth};
}

// The same, for drawing now: a drawing that may write moves the version on.
DepthUse depthFor(const Surface& target) {
  DepthUse use = plannedDepthFor(target);
  if (use.write) use.buffer = g_context.depth.forWriting();
  return use;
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
      const int done = loops().depthRun(pixels, depthBits, n, zf, opaque, depth.test, depth.write);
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

// The texel times m (the vertex colour times the tint, and the vertex alpha), out of 255.
inline uint32_t shade(uint32_t texel, const uint32_t m[4]) {
  return packArgb(div255(alphaOf(texel) * m[3]), div255(redOf(texel) * m[0]),
                  div255(greenOf(texel) * m[1]), div255(blueOf(texel) * m[2]));
}

// The nearest of `width` stored depths, as the depth test reads them: -infinity where one is
// NaN, which no depth passes.
float nearestDepthOfScalar(const uint32_t* zRow, int width) {
  float nearest = 1.0f;
  for (int x = 0; x < width; ++x) {
    const float depth = loadDepth(zRow, static_cast<size_t>(x));
    if (std::isnan(depth)) return -std::numeric_limits<float>::infinity();
    nearest = std::min(nearest, depth);
  }
  return nearest;
}

float nearestDepthOf(const uint32_t* zRow, int width) {
  float nearest = 1.0f;
  const int done = loops().nearestDepth(zRow, width, nearest);
  return std::min(nearest, nearestDepthOfScalar(zRow + done, width - done));
}

// The pixels [from, x1) of a span from x0, specialised so the loop tests only what it must.
template <bool Test, bool Write, bool Plain>
void texturedPixels(uint32_t* scratch, uint32_t* zRow, int x0, int from, int x1, const SpanLines& l,
                    const Sampler& s, const uint32_t tint[4]) {
  int x = from;
  if constexpr (Plain) {
    if (!referenceKernels()) {
      x = loops().plainSpan[Test][Write][squareToView(l)](scratch, zRow, x0, from, x1, l, s);
    }
  }
  for (; x < x1; ++x) {
    const auto k = static_cast<float>(x - x0);
    const float zf = depthAt(l, k);
    uint32_t src = 0;
    if (!Test || zf <= loadDepth(zRow, static_cast<size_t>(x))) {
      const float w = wAt(l, k);
      src = s.at((l.u + k * l.du) * w, (l.v + k * l.dv) * w);
      if constexpr (!Plain) {
        uint32_t m[4];
        for (int c = 0; c < 4; ++c) {
          const float vertex = holdWithin((l.m[c] + k * l.dm[c]) * w, 255.0f) + 0.5f;
          m[c] = div255(static_cast<uint32_t>(vertex) * tint[c]);
        }
        src = shade(src, m);
      }
      if (Write && alphaOf(src) != 0) storeDepth(zRow, static_cast<size_t>(x), zf);
    }
    scratch[x] = src;
  }
}

using PixelsFn = void (*)(uint32_t*, uint32_t*, int, int, int, const SpanLines&, const Sampler&,
                          const uint32_t*);

template <bool Plain>
PixelsFn pixelsFor(bool test, bool write) {
  return test
             ? (write ? &texturedPixels<true, true, Plain> : &texturedPixels<true, false, Plain>)
             : (write ? &texturedPixels<false, true, Plain> : &texturedPixels<false, false, Plain>);
}

// texturedPixels for a block-sampled effect span: each pixel's texel is that of its block's
// top-left pixel, on the lines `sample` of the block's first row from column `anchor`.
template <bool Test>
void blockPixels(uint32_t* scratch, const uint32_t* zRow, int x0, int from, int x1,
                 const SpanLines& l, const SpanLines& sample, int anchor, const Sampler& s) {
  int x = from;
  if (!referenceKernels()) {
    x = loops().blockSpan[Test][squareToView(sample)](scratch, zRow, x0, from, x1, l, sample,
                                                      anchor, s);
  }
  for (; x < x1; ++x) {
    uint32_t src = 0;
    if (!Test ||
        depthAt(l, static_cast<float>(x - x0)) <= loadDepth(zRow, static_cast<size_t>(x))) {
      const auto k = static_cast<float>(blockColumn(x) - anchor);
      const float w = wAt(sample, k);
      src = s.at((sample.u + k * sample.du) * w, (sample.v + k * sample.dv) * w);
    }
    scratch[x] = src;
  }
}

void texturedSpan(const TexturedSpan& t, uint32_t* scratch, uint32_t* zRow, const DepthUse& depth,
                  int x0, int x1, int y) {
  if (t.block.on()) {  // an effect: plain, never writing depth
    const SpanLines l = depthLinesOf(t, x0, y);
    const bool test =
        zRow && depth.test && (referenceKernels() || !nearerThanRow(l, zRow, x0, x1, y));
    const SpanLines sample = linesOf(t, t.block.anchor, blockRow(y, t.block.height));
    (test ? &blockPixels<true> : &blockPixels<false>)(scratch, zRow, x0, x0, x1, l, sample,
                                                      t.block.anchor, *t.sampler);
    return;
  }
  const SpanLines l = linesOf(t, x0, y);
  const bool write = zRow && depth.write;
  // The reference loops test every pixel; the fast ones skip what cannot fail. A span that writes
  // depth changes the row it would be compared with, so it is tested.
  const bool test =
      zRow && depth.test && (write || referenceKernels() || !nearerThanRow(l, zRow, x0, x1, y));
  const uint32_t tint[4] = {t.tex->tintR, t.tex->tintG, t.tex->tintB, 255};
  const PixelsFn pixels = t.plain ? pixelsFor<true>(test, write) : pixelsFor<false>(test, write);
  pixels(scratch, zRow, x0, x0, x1, l, *t.sampler, tint);
}

}  // namespace

// An effect's rows one at a time, through the span loops into the thread's scratch row and then
// the blend kernel: the pixels of drawing the effect at once, for every processor.
void drawEffectRowsThroughScratch(const TexturedSpan& t, const EffectRow* rows, int count,
                                  uint32_t param, uint32_t* scratch) {
  const SpanFn blend = effectKernels().forward;
  const uint32_t white[4] = {255, 255, 255, 255};
  for (int i = 0; i < count; ++i) {
    const EffectRow& r = rows[i];
    const int from = static_cast<int>(r.part.lo), end = static_cast<int>(r.part.hi);
    // Never written: effects only test depth.
    uint32_t* zRow = const_cast<uint32_t*>(r.zRow);
    if (t.block.on()) {
      const SpanLines l = depthLinesOf(t, r.x0, r.y);
      const bool test = zRow && !nearerThanRow(l, zRow, r.x0, end, r.y);
      const SpanLines sample = linesOf(t, t.block.anchor, blockRow(r.y, t.block.height));
      (test ? &blockPixels<true> : &blockPixels<false>)(scratch, zRow, r.x0, from, end, l, sample,
                                                        t.block.anchor, *t.sampler);
    } else {
      const SpanLines l = linesOf(t, r.x0, r.y);
      const bool test = zRow && !nearerThanRow(l, zRow, r.x0, end, r.y);
      pixelsFor<true>(test, false)(scratch, zRow, r.x0, from, end, l, *t.sampler, white);
    }
    blend(r.row + from, scratch + from, end - from, param);
  }
}

namespace {

// What drawing a band of a textured triangle's rows reads; nothing in it changes while the rows
// are drawn, so two threads can share it.
struct TexturedRows {
  int first, end;
  TexturedSpan span;
  Surface* dst;
  const DepthUse* depth;
  const std::array<Edge, 3>* edges;
  const Choice* choice;
};

// Triangles of at least this many pixels share their rows with the helper thread; below it the
// hand-over costs more than it saves.
constexpr double kSplitPixels = 32 * 1024;

// Rows are dealt out in bands of this many, alternately to the two parts, so both get about as
// much of the triangle whatever its shape. A row always goes to the same thread, so it stays in
// that processor's cache from one triangle to the next. (The effect queue, drawn once a frame,
// shares out bands of the same size as the threads come for them instead.)
constexpr int kBandShift = 3;

bool inPart(int y, int part) {
  return part < 0 || ((y >> kBandShift) & 1) == part;
}

// The rows of band part `part` (0 or 1); part -1 takes every row.
void texturedRows(const void* context, int part, uint32_t* scratch) {
  const auto& job = *static_cast<const TexturedRows*>(context);
  Surface& dst = *job.dst;
  const DepthUse& depth = *job.depth;
  for (int y = job.first; y < job.end; ++y) {
    if (!inPart(y, part)) continue;
    const Range r = spanOf(*job.edges, y, dst.width);
    if (r.empty()) continue;
    const int x0 = static_cast<int>(r.lo);
    const int x1 = static_cast<int>(r.hi);
    uint32_t* zRow = depth.buffer ? depth.buffer + static_cast<size_t>(y) * dst.width : nullptr;
    texturedSpan(job.span, scratch, zRow, depth, x0, x1, y);
    job.choice->kernels->forward(dst.row(y) + x0, scratch + x0, x1 - x0, job.choice->param);
  }
}

// Effects (see effectSpan) change only the pixels of their target and read nothing that any of
// them changes, so they are queued and drawn together, row by row: each row of the target is
// blended by every queued effect over it while it is in the cache, and the helper thread is
// handed the whole queue at once instead of a part of each big triangle. Anything else that reads
// or changes pixels, depths or images draws the queue first (finishEffects), so what it sees is
// what drawing each effect at once would leave.
struct QueuedEffect {
  std::array<Edge, 3> edges;
  int rowFirst, rowEnd;
  Plane z, q;
  std::array<Plane, kAttrs> attrs;
  Sampler sampler;
  ShownRows shown;  // where its picture can show
  Texturing tex;
  const uint32_t* depthTested;  // the depth buffer where the effect is depth tested
  uint32_t param;
  BlockSampling block;

  TexturedSpan span() const { return {&z, &q, &attrs, &sampler, &tex, true, block}; }
};

// Enough effects for the heaviest frame's smoke and tracers; a full queue is drawn and begun
// again.
constexpr size_t kQueuedEffects = 512;
constexpr size_t kEffectWords = (kQueuedEffects + 63) / 64;

// A picture's disc, found once while effects are queued: no picture changes until they are drawn.
struct KnownDisc {
  const uint32_t* pixels;
  int width, height;
  ShownDisc disc;
};
constexpr size_t kKnownDiscs = 8;      // a frame's effects use a handful of pictures
constexpr double kTrimmedArea = 4096;  // pixels

struct EffectQueue {
  std::vector<QueuedEffect> effects;  // reserved once: queueing never allocates
  std::vector<int> byFirstRow;        // the effects' numbers in order of their first rows
  std::vector<int> byLastRow;         // and from the last of their last rows
  Surface* target = nullptr;
  double area = 0.0;  // of all the queued triangles
  int rowEnd = 0;     // past the last row of any
  std::array<KnownDisc, kKnownDiscs> discs{};
  size_t discCount = 0;

  ShownDisc discOf(const Sampler& s) {
    if (s.forceOpaque != 0) return {};
    for (size_t i = 0; i < discCount; ++i) {
      const KnownDisc& known = discs[i];
      if (known.pixels == s.pixels && known.width == s.width && known.height == s.height) {
        return known.disc;
      }
    }
    const ShownDisc disc = shownDiscOf(s);
    if (discCount < kKnownDiscs) discs[discCount++] = {s.pixels, s.width, s.height, disc};
    return disc;
  }
};

EffectQueue g_effects;
EffectRecording* g_recording = nullptr;

}  // namespace

struct EffectRecording::Queues {
  struct Drawn {
    EffectQueue queue;  // its target left out: only the target's size is kept
    int width, height;
  };
  std::vector<Drawn> drawn;

  void keep(const EffectQueue& queue) {
    drawn.push_back({queue, queue.target->width, queue.target->height});
    drawn.back().queue.target = nullptr;
  }
};

namespace {

// The queue is drawn in bands of rows (of 1 << kBandShift): in each band, effects join a set of
// live ones at their first rows and leave it after their last, and each live effect in the order
// they were drawn blends its rows of the band. Every pixel still sees the effects in their order.
// An effect's spans of a band are all worked out before any is drawn: each is a short chain of
// dependent steps, and side by side they overlap.
// With `share`, two threads draw the bands between them: part 0 works down from the top band and
// part 1 up from the bottom one, each taking one band at a time from a shared count until every
// band is taken, so they meet wherever the work splits evenly. A thread whose processor is busy
// with other work, or slow to wake, draws fewer bands (with halves dealt out in advance the faster
// thread waited for the other), and each thread's bands are neighbours: taking single bands by
// turns, each skipped every other band and found less of the texel rows it wanted in its cache.
// Without `share`, every band is drawn here, from the top.
struct BandShare {
  std::atomic<int> taken{0};
};

constexpr int kBandRows = 1 << kBandShift;

int firstBandOf(const EffectQueue& queue) {
  return queue.effects[static_cast<size_t>(queue.byFirstRow[0])].rowFirst & -kBandRows;
}

int bandsOf(const EffectQueue& queue) {
  return (queue.rowEnd - firstBandOf(queue) + kBandRows - 1) / kBandRows;
}

void drawEffectBands(const EffectQueue& queue, BandShare* share, int part, uint32_t* scratch) {
  static_assert(kBandRows <= kMaxEffectRows);
  const EffectRowsLoop drawRows = loops().effectRows;
  const std::vector<QueuedEffect>& effects = queue.effects;
  Surface& dst = *queue.target;
  const int firstBand = firstBandOf(queue);
  const int bands = bandsOf(queue);
  const bool upward = share && part == 1;
  // Effects join the live set in the order the walk reaches them: by first row going down, by
  // last row going up.
  const std::vector<int>& joining = upward ? queue.byLastRow : queue.byFirstRow;
  std::array<uint64_t, kEffectWords> live{};
  const size_t words = (effects.size() + 63) / 64;
  size_t next = 0;  // in `joining`
  for (int step = 0; step < bands; ++step) {
    if (share && share->taken.fetch_add(1, std::memory_order_relaxed) >= bands) break;
    const int band = firstBand + (upward ? bands - 1 - step : step) * kBandRows;
    const int bandEnd = band + kBandRows;
    for (; next < effects.size(); ++next) {
      const auto i = static_cast<size_t>(joining[next]);
      if (upward ? effects[i].rowEnd <= band : effects[i].rowFirst >= bandEnd) break;
      live[i / 64] |= uint64_t{1} << (i % 64);
    }
    for (size_t word = 0; word < words; ++word) {
      for (uint64_t bits = live[word]; bits != 0; bits &= bits - 1) {
        const size_t i = word * 64 + static_cast<size_t>(std::countr_zero(bits));
        const QueuedEffect& e = effects[i];
        if (upward ? e.rowFirst >= band : e.rowEnd <= bandEnd) {
          live[word] &= ~(uint64_t{1} << (i % 64));  // the walk's last band of it
        }
        const int y0 = std::max(band, e.rowFirst), y1 = std::min(bandEnd, e.rowEnd);
        std::array<EffectRow, kBandRows> rows;
        int count = 0;
        ShownRoots sampleRoots{0.0, 0.0, false};  // of a block-sampled effect's sample row
        for (int y = y0; y < y1; ++y) {
          const Range span = spanOf(e.edges, y, dst.width);
          Range shown = span;
          if (e.shown.known && e.block.on()) {
            const int sampleRow = blockRow(y, e.block.height);
            if (y == y0 || y == sampleRow) sampleRoots = shownRootsOf(e.shown, sampleRow);
            shown = blockShownColumns(sampleRoots, span);
          } else {
            shown = shownColumns(e.shown, y, span);
          }
          if (shown.empty()) continue;
          const uint32_t* zRow =
              e.depthTested ? e.depthTested + static_cast<size_t>(y) * dst.width : nullptr;
          rows[static_cast<size_t>(count++)] = {dst.row(y), zRow, static_cast<int>(span.lo), y,
                                                shown};
        }
        drawRows(e.span(), rows.data(), count, e.param, scratch);
      }
    }
  }
}

// A queue drawn by both threads, sharing out its bands.
struct SharedEffects {
  const EffectQueue* queue;
  mutable BandShare share;
};

// Either part takes bands until none is left, so a part drawn late finds nothing to do.
void sharedEffectBands(const void* context, int part, uint32_t* scratch) {
  const auto& shared = *static_cast<const SharedEffects*>(context);
  drawEffectBands(*shared.queue, &shared.share, part, scratch);
}

// Whether this triangle is an effect: a plain picture blended over an opaque target, not
// writing depth.
bool blendedEffect(bool plain, const Choice& c, const DepthUse& depth) {
  return plain && c.op == kOver && c.trans && !c.dstAlpha && !(depth.buffer && depth.write);
}

// An effect is queued (but for the reference loops, which draw everything at once), unless its
// picture is its own target: it then reads rows it writes, which must be drawn in order on one
// thread.
bool isEffect(bool plain, const Choice& c, const DepthUse& depth, bool selfTextured) {
  return blendedEffect(plain, c, depth) && !selfTextured && !referenceKernels();
}

// How a magnified effect is sampled (see BlockSampling): its blocks' height by its
// magnification, its samples measured from the even column at or left of its leftmost corner.
BlockSampling blockSamplingOf(const Setup& s, const ScreenVertex* const v[3],
                              const Surface& texture) {
  std::array<double, 3> u{}, w{};
  for (int i = 0; i < 3; ++i) {
    u[i] = v[i]->attrOverW[0] / v[i]->invW * texture.width;
    w[i] = v[i]->attrOverW[1] / v[i]->invW * texture.height;
  }
  const double texelArea = std::abs((u[1] - u[0]) * (w[2] - w[0]) - (u[2] - u[0]) * (w[1] - w[0]));
  const int height = blockHeightFor(s.area, texelArea);
  if (height == 0) return {};
  const double left = std::floor(std::min({s.px[0], s.px[1], s.px[2]}));
  return {blockColumn(static_cast<int>(std::clamp(left, 0.0, 1048576.0))), height};
}

void queueEffect(Surface& dst, const Setup& s, const Plane& zPlane, const Plane& qPlane,
                 const std::array<Plane, kAttrs>& attrPlanes, const Sampler& sampler,
                 const Texturing& tex, const DepthUse& depth, uint32_t param, BlockSampling block) {
  EffectQueue& queue = g_effects;
  if (queue.target != &dst || queue.effects.size() == kQueuedEffects) finishEffects();
  if (queue.effects.empty()) {
    queue.target = &dst;
    queue.area = 0.0;
    queue.rowEnd = 0;
    queue.discCount = 0;
  }
  queue.area += s.area;
  queue.rowEnd = std::max(queue.rowEnd, s.rowEnd);
  queue.effects.push_back({s.edges, s.rowFirst, s.rowEnd, zPlane, qPlane, attrPlanes, sampler,
                           ShownRows{}, tex, depth.test ? depth.buffer : nullptr, param, block});
  // Small effects (distant tracers) are drawn whole: trimming them would cost more than it saves.
  if (s.area >= kTrimmedArea) {
    // The box of the pixel centres the triangle can cover, and of the pixels block samples are
    // taken at: up to a column left of and three rows above a block's others.
    const double columnsBeyond = block.on() ? 1.0 : 0.0;
    const double rowsBeyond = block.on() ? block.height - 1.0 : 0.0;
    const double boxX0 =
        std::max(0.0, std::floor(std::min({s.px[0], s.px[1], s.px[2]}))) - columnsBeyond;
    const double boxX1 =
        std::min(static_cast<double>(dst.width), std::ceil(std::max({s.px[0], s.px[1], s.px[2]})));
    queue.effects.back().shown =
        shownRowsOf(queue.discOf(sampler), qPlane, attrPlanes[0], attrPlanes[1], sampler.width,
                    sampler.height, boxX0, boxX1, s.rowFirst - rowsBeyond, s.rowEnd);
  }
  g_effectsQueued = true;
}

void rasterTextured(Surface& dst, const ScreenVertex& a, const ScreenVertex& b,
                    const ScreenVertex& c3, const Texturing& tex, bool plain, const Choice& c) {
  const ScreenVertex* v[3] = {&a, &b, &c3};
  Setup s;
  if (!setupTriangle(v, dst.height, s)) return;
  const DepthUse planned = plannedDepthFor(dst);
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
                        static_cast<float>(texture.width - 1),
                        static_cast<float>(texture.height - 1),
                        tex.useTextureAlpha ? 0u : kOpaque};
  const BlockSampling block =
      blendedEffect(plain, c, planned) ? blockSamplingOf(s, v, texture) : BlockSampling{};
  const bool selfTextured = &texture == &dst;
  if (isEffect(plain, c, planned, selfTextured)) {
    queueEffect(dst, s, zPlane, qPlane, attrPlanes, sampler, tex, planned, c.param, block);
    return;
  }
  // Before the depths can change: the queued effects skip the depth test on rows whose nearest
  // depth they work out, remembered until the buffer's version moves on.
  finishEffects();
  const DepthUse depth = depthFor(dst);
  const TexturedRows rows{
      s.rowFirst, s.rowEnd, {&zPlane, &qPlane, &attrPlanes, &sampler, &tex, plain, block},
      &dst,       &depth,   &s.edges,
      &c};
  uint32_t* scratch = g_context.scratch.data();
  // The reference loops draw every row in order, the picture the shared rows must match; so does
  // a picture drawn onto itself, whose rows a later row may read.
  if (s.area * 0.5 < kSplitPixels || referenceKernels() || selfTextured) {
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

// The clipped polygon's n vertices after the divide; false when one of them is not drawable.
bool project(const Viewport& vp, const std::array<ClipVertex, kMaxClipped>& poly, int n,
             std::array<ScreenVertex, kMaxClipped>& screen) {
  for (int i = 0; i < n; ++i) {
    screen[i] = toScreen(vp, poly[i]);
    if (!drawable(screen[i])) return false;
  }
  return true;
}

void drawLine(Surface& dst, const Viewport& vp, VECTOR p1, VECTOR p2, uint32_t colour,
              const Choice& c) {
  ClipVertex a = toClip(vp, p1);
  ClipVertex b = toClip(vp, p2);
  if (!finite(a) || !finite(b) || !clipSegment(a, b)) return;
  const ScreenVertex from = toScreen(vp, a), to = toScreen(vp, b);
  if (drawable(from) && drawable(to)) rasterLine(dst, from, to, colour, c);
}

}  // namespace

bool nearerThanRow(const SpanLines& l, const uint32_t* zRow, int x0, int x1, int y) {
  Context& c = g_context;
  const auto index = static_cast<size_t>(y);
  if (c.rowNearestVersion[index] != c.depth.version()) {
    c.rowNearest[index] = nearestDepthOf(zRow, c.back.width);
    c.rowNearestVersion[index] = c.depth.version();
  }
  // A span's depths run one way (each float step is monotonic): its deepest is at one end.
  const float deepest = std::max(depthAt(l, 0.0f), depthAt(l, static_cast<float>(x1 - x0 - 1)));
  return deepest <= c.rowNearest[index];
}

void reserveEffects() {
  g_effects.effects.reserve(kQueuedEffects);
  g_effects.byFirstRow.reserve(kQueuedEffects);
  g_effects.byLastRow.reserve(kQueuedEffects);
}

bool g_effectsQueued = false;

void drawQueuedEffects() {
  EffectQueue& queue = g_effects;
  g_effectsQueued = false;
  if (queue.effects.empty()) return;
  const auto effect = [&](int i) -> const QueuedEffect& {
    return queue.effects[static_cast<size_t>(i)];
  };
  queue.byFirstRow.clear();
  for (size_t i = 0; i < queue.effects.size(); ++i) queue.byFirstRow.push_back(static_cast<int>(i));
  queue.byLastRow = queue.byFirstRow;  // within the reserved storage: no allocation
  std::sort(queue.byFirstRow.begin(), queue.byFirstRow.end(),
            [&](int a, int b) { return effect(a).rowFirst < effect(b).rowFirst; });
  std::sort(queue.byLastRow.begin(), queue.byLastRow.end(),
            [&](int a, int b) { return effect(a).rowEnd > effect(b).rowEnd; });
  if (g_recording) g_recording->queues->keep(queue);
  if (queue.area * 0.5 < kSplitPixels) {
    drawEffectBands(queue, nullptr, 0, g_context.scratch.data());
  } else {
    SharedEffects shared{&queue, {}};
    g_context.rows.split(&sharedEffectBands, &shared, g_context.scratch.data());
  }
  queue.effects.clear();
  queue.target = nullptr;
}

EffectRecording::EffectRecording() : queues(std::make_unique<Queues>()) {}
EffectRecording::~EffectRecording() {
  if (g_recording == this) g_recording = nullptr;
}
size_t EffectRecording::effectCount() const {
  size_t count = 0;
  for (const Queues::Drawn& drawn : queues->drawn) count += drawn.queue.effects.size();
  return count;
}

void recordEffects(EffectRecording* into) {
  finishEffects();  // what was queued before belongs to no recording
  g_recording = into;
}

void replayEffects(EffectRecording& recording, Surface& target, int bandsFromBottom) {
  for (EffectRecording::Queues::Drawn& drawn : recording.queues->drawn) {
    if (drawn.width != target.width || drawn.height != target.height) continue;
    EffectQueue& queue = drawn.queue;
    queue.target = &target;
    uint32_t* scratch = g_context.scratch.data();
    if (bandsFromBottom < 0) {
      drawEffectBands(queue, nullptr, 0, scratch);
    } else {
      const int bands = bandsOf(queue);
      const int fromBottom = std::min(bandsFromBottom, bands);
      BandShare bottom, top;
      bottom.taken = bands - fromBottom;  // leaves `fromBottom` bands to take
      drawEffectBands(queue, &bottom, 1, scratch);
      top.taken = fromBottom;
      drawEffectBands(queue, &top, 0, scratch);
    }
    queue.target = nullptr;
  }
}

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
  const platform::Surface* dst = platform::peekDrawTarget();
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
  if (!platform::project(vp, poly, n, screen)) return 0;
  for (int i = 1; i + 1 < n; ++i) {
    platform::rasterFlat(*dst, screen[0], screen[i], screen[i + 1], rgb, c);
  }
  return 0;
}

int DrawPolygonIndexed3D(const VERTEX3D* vertices, int vertexCount, const unsigned short* indices,
                         int polygonCount, int image, int transFlag) {
  const platform::Surface* texture = platform::imageOf(image);
  // Effects join the queue; anything else draws it first (rasterTextured).
  platform::Surface* dst = platform::peekDrawTarget();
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
    if (!platform::project(vp, poly, n, screen)) continue;
    for (int i = 1; i + 1 < n; ++i) {
      platform::rasterTextured(*dst, screen[0], screen[i], screen[i + 1], tex, plain, c);
    }
  }
  return 0;
}
