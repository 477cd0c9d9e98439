// Triangles of the 3D pipeline: fixed-point edge functions with the top-left rule, solved once per
// row and edge for the exact first and last pixel, so the pixel loop tests nothing but depth; flat
// triangles through the fill kernel, textured ones span by span into a scratch row and through
// the blend kernels, big ones shared with the helper thread, effects handed to the queue.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/render/magnified.h"
#include "platform/render/pipeline.h"
#include "platform/render/simd.h"

namespace platform {

namespace {
Sampler samplerOf(const Surface& picture, uint32_t forceOpaque) {
  return {picture.pixels.data(),
          picture.width,
          picture.height,
          static_cast<float>(picture.width - 1),
          static_cast<float>(picture.height - 1),
          forceOpaque};
}
}  // namespace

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

namespace {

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

// texturedPixels for a plain filtered span that does not write depth: each pixel's texel filtered
// between the four nearest (Sampler::filtered).
template <bool Test>
void filteredPixels(uint32_t* scratch, const uint32_t* zRow, int x0, int from, int x1,
                    const SpanLines& l, const Sampler& s) {
  int x = from;
  if (!referenceKernels()) {
    x = loops().filteredSpan[Test][squareToView(l)](scratch, zRow, x0, from, x1, l, s);
  }
  for (; x < x1; ++x) {
    const auto k = static_cast<float>(x - x0);
    uint32_t src = 0;
    if (!Test || depthAt(l, k) <= loadDepth(zRow, static_cast<size_t>(x))) {
      const float w = wAt(l, k);
      src = s.filtered((l.u + k * l.du) * w, (l.v + k * l.dv) * w);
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
template <bool Test, Sampling How>
void blockPixels(uint32_t* scratch, const uint32_t* zRow, int x0, int from, int x1,
                 const SpanLines& l, const SpanLines& sample, int anchor, const Sampler& s) {
  int x = from;
  // The vector span loops filter between four texels; only the effect loops read a copy.
  if (!referenceKernels() && How == Sampling::kFiltered) {
    x = loops().blockSpan[Test][squareToView(sample)](scratch, zRow, x0, from, x1, l, sample,
                                                      anchor, s);
  }
  for (; x < x1; ++x) {
    uint32_t src = 0;
    if (!Test ||
        depthAt(l, static_cast<float>(x - x0)) <= loadDepth(zRow, static_cast<size_t>(x))) {
      const auto k = static_cast<float>(blockColumn(x) - anchor);
      const float w = wAt(sample, k);
      const float u = (sample.u + k * sample.du) * w, v = (sample.v + k * sample.dv) * w;
      src = sampleOf<How>(s, u, v);
    }
    scratch[x] = src;
  }
}

using BlockPixelsFn = void (*)(uint32_t*, const uint32_t*, int, int, int, const SpanLines&,
                               const SpanLines&, int, const Sampler&);
template <bool Test>
BlockPixelsFn blockPixelsOf(Sampling how) {
  switch (how) {
    case Sampling::kFilteredDown:
      return &blockPixels<Test, Sampling::kFilteredDown>;
    case Sampling::kFiltered:
      return &blockPixels<Test, Sampling::kFiltered>;
    case Sampling::kNearest:  // a copy filtered both ways, or filtering turned off
      break;
  }
  return &blockPixels<Test, Sampling::kNearest>;
}
BlockPixelsFn blockPixelsFor(Sampling how, bool test) {
  return test ? blockPixelsOf<true>(how) : blockPixelsOf<false>(how);
}

void texturedSpan(const TexturedSpan& t, uint32_t* scratch, uint32_t* zRow, const DepthUse& depth,
                  int x0, int x1, int y) {
  if (t.block.on()) {  // an effect: plain, never writing depth
    const SpanLines l = depthLinesOf(t, x0, y);
    const bool test =
        zRow && depth.test && (referenceKernels() || !nearerThanRow(l, zRow, x0, x1, y));
    const SpanLines sample = linesOf(t, t.block.anchor, blockRow(y, t.block.height));
    blockPixelsFor(t.block.sampling(), test)(scratch, zRow, x0, x0, x1, l, sample, t.block.anchor,
                                             *t.sampler);
    return;
  }
  const SpanLines l = linesOf(t, x0, y);
  if (t.block.filtered) {  // plain, never writing depth
    const bool test =
        zRow && depth.test && (referenceKernels() || !nearerThanRow(l, zRow, x0, x1, y));
    (test ? &filteredPixels<true> : &filteredPixels<false>)(scratch, zRow, x0, x0, x1, l,
                                                            *t.sampler);
    return;
  }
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

float nearestDepthOf(const uint32_t* zRow, int width) {
  float nearest = 1.0f;
  const int done = loops().nearestDepth(zRow, width, nearest);
  return std::min(nearest, nearestDepthOfScalar(zRow + done, width - done));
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

}  // namespace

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
  const bool effectLike = plain && !(planned.buffer && planned.write);
  // A picture drawn opaque shows its colours' steps, which its steepness does not measure.
  const bool blocks = blendedEffect(plain, c, planned) && tex.useTextureAlpha;
  BlockSampling block =
      effectLike ? blockSamplingOf(s, v, texture, blocks, c.param) : BlockSampling{};
  const uint32_t forceOpaque = tex.useTextureAlpha ? 0u : kOpaque;
  const Sampler pictureSampler = samplerOf(texture, forceOpaque);
  const Plane pictureU = attrPlanes[0], pictureV = attrPlanes[1];
  // A magnified soft picture is read through its copy, filtered along the rows already, or where
  // it reads halves and its texel rows run nearly along the screen's, filtered both ways.
  block.copyBothWays = block.copyFactor == kBothWaysFactor &&
                       readsBothWays(qPlane, pictureV, s.px, s.py, texture.height);
  const Surface* copy = block.copyFactor > 0
                            ? &texture.magnified->withFactor(block.copyFactor, block.copyBothWays)
                            : nullptr;
  if (copy) attrPlanes[0] = toCopyColumns(pictureU, qPlane, texture, *copy, block.copyFactor);
  if (copy && block.copyBothWays) {
    attrPlanes[1] = toCopyRows(pictureV, qPlane, texture, *copy, block.copyFactor);
  }
  const Sampler sampler = copy ? samplerOf(*copy, forceOpaque) : pictureSampler;
  const bool selfTextured = &texture == &dst;
  if (isEffect(plain, c, planned, selfTextured)) {
    queueEffect(dst, s, zPlane, qPlane, attrPlanes, sampler, tex, planned, c.param, block,
                pictureSampler, pictureU, pictureV);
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

}  // namespace platform
