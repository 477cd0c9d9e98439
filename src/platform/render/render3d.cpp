// The 3D pipeline's front: camera, clipping in homogeneous coordinates, lines, and the kit's 3D
// calls; triangles are rasterized in triangles.cpp and effects queued in effect_queue.cpp. Spans
// blend through the same kernels as 2D rows (blend.h), masked by the depth test.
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

#include "platform/platform.h"
#include "platform/render/pipeline.h"
#include "platform/render/simd.h"

namespace platform {
namespace {

constexpr double kGuard = 2.0;  // the guard band, in screen widths and heights about the centre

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
// Triangles: Sutherland-Hodgman against the six planes and a fan over what is left (rasterized
// in triangles.cpp).
// ---------------------------------------------------------------------------------------------
// Exactly, a triangle gains at most one vertex a plane; in floats a vertex made on one plane can
// land a hair outside an earlier one, so a sliver can gain more. Such a polygon is not drawn.
int clipPolygon(std::array<ClipVertex, kMaxClipped>& poly, int count) {
  std::array<ClipVertex, kMaxClipped> out;
  for (int p = 0; p < kPlanes && count > 0; ++p) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
      const ClipVertex& cur = poly[i];
      const ClipVertex& next = poly[(i + 1) % count];
      const double dc = planeDistance(cur, p);
      const double dn = planeDistance(next, p);
      const bool crosses = (dc >= 0.0) != (dn >= 0.0);
      if (n + (dc >= 0.0 ? 1 : 0) + (crosses ? 1 : 0) > kMaxClipped) return 0;
      if (dc >= 0.0) out[n++] = cur;
      if (crosses) out[n++] = lerp(cur, next, dc / (dc - dn));
    }
    std::copy_n(out.begin(), n, poly.begin());
    count = n;
  }
  return count;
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

// ---------------------------------------------------------------------------------------------
// Depth: only the back buffer has a depth buffer; 3D drawn onto other screens is not tested.
// ---------------------------------------------------------------------------------------------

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
