// What the 3D pipeline's three parts share: the clipped and projected vertices and the depth use
// (render3d.cpp: camera, clipping, lines and the kit's 3D calls), the triangle set-up, flat and
// textured triangles (triangles.cpp), and the effect queue (effect_queue.cpp).
#pragma once
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <array>
#include <cstdint>

#include "platform/platform.h"
#include "platform/render/blend.h"
#include "platform/render/context.h"
#include "platform/render/spans.h"

namespace platform {

constexpr int kSubBits = 8;  // sub-pixel bits of the triangle rasterizer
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

struct DepthUse {
  uint32_t* buffer = nullptr;  // the target's depth rows (see DepthBuffer), or nullptr
  bool test = false;
  bool write = false;
};

// How a drawing onto `target` would use the depth buffer, without moving its version on, and the
// same for drawing now (render3d.cpp).
DepthUse plannedDepthFor(const Surface& target);
DepthUse depthFor(const Surface& target);

struct Edge {
  int64_t a;  // -dy: the edge function's change per sub-pixel step in x
  int64_t dx, dy, x0, y0;
  int64_t bias;  // 0 on top and left edges, which own the pixels centred on them; else 1
};

struct Setup {
  std::array<Edge, 3> edges;
  int rowFirst, rowEnd;
  double px[3], py[3];  // the snapped positions
  double area;
};

// Triangles (triangles.cpp): the pixels [first, end) of row `y` inside every edge; the edges and
// rows of a projected triangle (false where it covers no row); an attribute's plane over the
// screen; flat and textured triangles drawn into `dst`.
Range spanOf(const std::array<Edge, 3>& edges, int y, int width);
bool setupTriangle(const ScreenVertex* v[3], int height, Setup& s);
Plane planeOf(const Setup& s, double f0, double f1, double f2);
void rasterFlat(Surface& dst, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c3,
                uint32_t colour, const Choice& c);
void rasterTextured(Surface& dst, const ScreenVertex& a, const ScreenVertex& b,
                    const ScreenVertex& c3, const Texturing& tex, bool plain, const Choice& c);
// The nearest depth of a depth row, as the depth test reads them (-infinity where one is NaN).
float nearestDepthOf(const uint32_t* zRow, int width);

// Triangles of at least this many pixels share their rows with the helper thread; below it the
// hand-over costs more than it saves.
constexpr double kSplitPixels = 32 * 1024;

// Rows are dealt out in bands of this many, alternately to the two parts, so both get about as
// much of the triangle whatever its shape. A row always goes to the same thread, so it stays in
// that processor's cache from one triangle to the next. (The effect queue, drawn once a frame,
// shares out bands of the same size as the threads come for them instead.)
constexpr int kBandShift = 3;

// The effect queue (effect_queue.cpp): whether a triangle is an effect (a plain picture blended
// over an opaque target, not writing depth), whether it is queued, how a magnified one is sampled,
// and queueing it (`sampler` reading `picture` itself or its magnified copy, with the
// picture's own texture planes `pictureU` and `pictureV`).
bool blendedEffect(bool plain, const Choice& c, const DepthUse& depth);
bool isEffect(bool plain, const Choice& c, const DepthUse& depth, bool selfTextured);
BlockSampling blockSamplingOf(const Setup& s, const ScreenVertex* const v[3],
                              const Surface& texture, bool blocks, uint32_t weight);
void queueEffect(Surface& dst, const Setup& s, const Plane& zPlane, const Plane& qPlane,
                 const std::array<Plane, kAttrs>& attrPlanes, const Sampler& sampler,
                 const Texturing& tex, const DepthUse& depth, uint32_t param, BlockSampling block,
                 const Sampler& picture, const Plane& pictureU, const Plane& pictureV);

}  // namespace platform
