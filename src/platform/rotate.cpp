// Turned and scaled pictures: each target row is walked along a line through the picture, nearest
// pixel, blended by the kernels of blend.h.
#include <algorithm>
#include <cmath>

#include "platform/blend.h"
#include "platform/context.h"
#include "platform/platform.h"

namespace platform {
namespace {

// Samples the source along a line through image space: (u, v) + i (du, dv), nearest pixel.
struct RotaRow {
  const Surface* src;
  double u, v, du, dv;
  bool turn;
};
using RotaFn = void (*)(uint32_t* dst, int n, const RotaRow& row, uint32_t param);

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

template <int O>
constexpr RotaFn kRotaOf[2][2] = {{&rotaKernel<O, false, false>, &rotaKernel<O, false, true>},
                                  {&rotaKernel<O, true, false>, &rotaKernel<O, true, true>}};

RotaFn rotaKernelOf(const Choice& c) {
  const int t = c.trans ? 1 : 0;
  const int a = c.dstAlpha ? 1 : 0;
  return c.op == kCopy   ? kRotaOf<kCopy>[t][a]
         : c.op == kOver ? kRotaOf<kOver>[t][a]
                         : kRotaOf<kAdd>[t][a];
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
  const platform::RotaFn rota = platform::rotaKernelOf(c);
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
    rota(dst->row(ty) + x0, x1 - x0, row, c.param);
  }
  return 0;
}
