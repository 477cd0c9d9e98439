// Turned and scaled pictures: each target row is walked along a line through the picture, nearest
// pixel, blended by the kernels of blend.h.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/platform.h"
#include "platform/render/blend.h"
#include "platform/render/context.h"

namespace platform {
namespace {

// Image coordinates in 32.32 fixed point: exact steps along the row, no float work per pixel.
// Turned drawing refuses scales below kMinScale, which keeps every step and every position
// within a step or two of the image far inside the fixed-point range.
constexpr double kFixedOne = 4294967296.0;
constexpr double kMinScale = 1.0 / 65536.0;

int64_t toFixed(double v) {
  return static_cast<int64_t>(std::floor(v * kFixedOne));
}

// One target row walked through the image: pixel i samples column (u + i du) >> 32 and line
// (v + i dv) >> 32; columns read mirrored when the picture is turned over.
struct RotaRow {
  int64_t u, v, du, dv;
};

struct Box {
  double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
};

// The plain loop: every pixel checks that it samples inside the image.
template <int O, bool T, bool A>
void referenceRow(uint32_t* dst, int n, const Surface& src, const RotaRow& row, uint32_t param) {
  const auto w = static_cast<uint64_t>(src.width);
  const auto h = static_cast<uint64_t>(src.height);
  for (int i = 0; i < n; ++i) {
    const auto col = static_cast<uint64_t>((row.u + i * row.du) >> 32);  // negatives wrap high
    const auto line = static_cast<uint64_t>((row.v + i * row.dv) >> 32);
    if (col >= w || line >= h) continue;
    plot<O, T, A, true>(dst[i], src.pixels[line * w + col], param);
  }
}

using ReferenceFn = void (*)(uint32_t*, int, const Surface&, const RotaRow&, uint32_t);

template <int O>
constexpr ReferenceFn kReferenceOf[2][2] = {
    {&referenceRow<O, false, false>, &referenceRow<O, false, true>},
    {&referenceRow<O, true, false>, &referenceRow<O, true, true>}};

ReferenceFn referenceOf(const Choice& c) {
  const int t = c.trans ? 1 : 0;
  const int a = c.dstAlpha ? 1 : 0;
  return c.op == kCopy   ? kReferenceOf<kCopy>[t][a]
         : c.op == kOver ? kReferenceOf<kOver>[t][a]
                         : kReferenceOf<kAdd>[t][a];
}

// The fast loop: the exact run of pixels that sample inside the image is found first, then
// sampled in chunks into a small buffer that the row kernel blends, skipping clear runs.
// Returns the steps it drew, which sample inside `area` of the image.
Range turnedRow(uint32_t* dst, int n, const Surface& src, const Area& area, const RotaRow& row,
                const Choice& c) {
  const int64_t x0 = static_cast<int64_t>(area.x0) << 32;
  const int64_t y0 = static_cast<int64_t>(area.y0) << 32;
  const int64_t wFixed = static_cast<int64_t>(area.x1 - area.x0) << 32;
  const int64_t hFixed = static_cast<int64_t>(area.y1 - area.y0) << 32;
  const Range inside = intersect(stepsWithin(row.u - x0, row.du, wFixed, n),
                                 stepsWithin(row.v - y0, row.dv, hFixed, n));
  if (inside.empty()) return inside;
  constexpr int kChunk = 128;
  uint32_t buffer[kChunk];
  const uint32_t* pixels = src.pixels.data();
  const auto w = static_cast<int64_t>(src.width);
  int64_t u = row.u + inside.lo * row.du;
  int64_t v = row.v + inside.lo * row.dv;
  for (int64_t i = inside.lo; i < inside.hi; i += kChunk) {
    const int count = static_cast<int>(std::min<int64_t>(kChunk, inside.hi - i));
    for (int k = 0; k < count; ++k, u += row.du, v += row.dv) {
      buffer[k] = pixels[(v >> 32) * w + (u >> 32)];
    }
    c.kernels->forward(dst + i, buffer, count, c.param);
  }
  return inside;
}

}  // namespace
}  // namespace platform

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
  // Unturned and unscaled, the picture is a plain rectangle.
  if (angle == 0.0 && scale == 1.0 && !platform::referenceKernels()) {
    platform::drawRect(*dst, int64_t{x} - pivotX, int64_t{y} - pivotY, *src, 0, 0, src->width,
                       src->height, transFlag != FALSE, turnFlag != FALSE);
    return 0;
  }
  // Clear source pixels blend to nothing, so only the turned drawn area needs visiting.
  const platform::Area area =
      platform::skipsClear(c) ? src->drawnArea() : platform::Area{0, 0, src->width, src->height};
  if (area.empty()) return 0;
  const double cs = std::cos(angle);
  const double sn = std::sin(angle);
  // Pivot centre in image space; with y down, a positive angle turns clockwise on screen.
  const double pu = pivotX + 0.5;
  const double pv = pivotY + 0.5;
  // The screen box of an image rectangle, turned and scaled about the pivot.
  const auto boxOf = [&](double left, double top, double right, double bottom) {
    platform::Box box;
    for (const double cu : {left, right}) {
      for (const double cv : {top, bottom}) {
        const double ox = (cu - pu) * scale;
        const double oy = (cv - pv) * scale;
        const double sx = x + 0.5 + cs * ox - sn * oy;
        const double sy = y + 0.5 + sn * ox + cs * oy;
        box.minX = std::min(box.minX, sx);
        box.maxX = std::max(box.maxX, sx);
        box.minY = std::min(box.minY, sy);
        box.maxY = std::max(box.maxY, sy);
      }
    }
    return box;
  };
  const auto clampTo = [](double v, int limit) {
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit)));
  };
  // Rows start from the whole picture's box, so each row samples the same at any drawn area.
  const platform::Box whole = boxOf(0.0, 0.0, src->width, src->height);
  const int x0 = clampTo(std::floor(whole.minX), dst->width);
  const int x1 = clampTo(std::ceil(whole.maxX), dst->width);
  // Rows outside the drawn area's box (with a pixel to spare) sample nothing drawn. Mirrored,
  // image column c shows where column w - 1 - c would.
  const int left = turnFlag != FALSE ? src->width - area.x1 : area.x0;
  const int right = turnFlag != FALSE ? src->width - area.x0 : area.x1;
  const platform::Box drawn = boxOf(left, area.y0, right, area.y1);
  const int y0 =
      clampTo(std::max(std::floor(whole.minY), std::floor(drawn.minY) - 1.0), dst->height);
  const int y1 = clampTo(std::min(std::ceil(whole.maxY), std::ceil(drawn.maxY) + 1.0), dst->height);
  if (x0 >= x1 || y0 >= y1) return 0;
  const double inv = 1.0 / scale;
  const platform::ReferenceFn reference =
      platform::referenceKernels() ? platform::referenceOf(c) : nullptr;
  if (reference) dst->markDrawn(x0, y0, x1, y1);
  platform::Area wrote{x1, y1, x0, y0};  // grows to what the rows drew
  for (int ty = y0; ty < y1; ++ty) {
    const double dx = static_cast<double>(x0) - x;
    const double dy = static_cast<double>(ty) - y;
    platform::RotaRow row{platform::toFixed(pu + (cs * dx + sn * dy) * inv),
                          platform::toFixed(pv + (cs * dy - sn * dx) * inv),
                          platform::toFixed(cs * inv), platform::toFixed(-sn * inv)};
    if (turnFlag != FALSE) {
      // Mirrored: column w - 1 - floor(u) is exactly floor of (w << 32) - 1 - u in fixed point.
      row.u = (static_cast<int64_t>(src->width) << 32) - 1 - row.u;
      row.du = -row.du;
    }
    uint32_t* out = dst->row(ty) + x0;
    if (reference) {
      reference(out, x1 - x0, *src, row, c.param);
      continue;
    }
    const platform::Range drew = platform::turnedRow(out, x1 - x0, *src, area, row, c);
    if (drew.empty()) continue;
    wrote = {std::min(wrote.x0, x0 + static_cast<int>(drew.lo)), std::min(wrote.y0, ty),
             std::max(wrote.x1, x0 + static_cast<int>(drew.hi)), ty + 1};
  }
  if (!wrote.empty()) dst->markDrawn(wrote.x0, wrote.y0, wrote.x1, wrote.y1);
  return 0;
}
