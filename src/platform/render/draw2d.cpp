// 2D shapes and pictures: whole and cut-out pictures (mirrored or not), lines, boxes and the
// coverage masks text is drawn through, all clipped to the target and blended by blend.h.
#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/render/blend.h"
#include "platform/render/context.h"

namespace platform {
namespace {

// The steps i of [0, n) whose mirrored position start + n - 1 - i lies inside [0, limit).
Range mirroredStepsInside(int64_t start, int64_t n, int64_t limit) {
  return intersect({0, n}, {start + n - limit, start + n});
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
  dst.markDrawn(xa, ya, xb, yb);
  for (int y = ya; y < yb; ++y) c.kernels->fill(dst.row(y) + xa, xb - xa, colour, c.param);
}

uint32_t colourOf(int colour) {
  return static_cast<uint32_t>(colour) & 0x00FFFFFFu;
}

}  // namespace

// Copies the source rectangle (sx, sy, w, h) to (dx, dy) through the chosen kernel, mirrored
// when `turn`; whatever falls outside either surface is skipped.
void drawRect(Surface& dst, int64_t dx, int64_t dy, const Surface& src, int sx, int sy, int w,
              int h, bool trans, bool turn) {
  const Choice c = choose(dst, trans && src.hasAlpha, false);
  if (!c.kernels) return;
  // Blending a clear source pixel changes nothing, so only its drawn part needs reading.
  const Area area = skipsClear(c) ? src.drawnArea() : Area{0, 0, src.width, src.height};
  const int64_t aw = area.x1 - area.x0;
  const Range cols = intersect(stepsInside(dx, w, dst.width),
                               turn ? mirroredStepsInside(sx - int64_t{area.x0}, w, aw)
                                    : stepsInside(sx - int64_t{area.x0}, w, aw));
  const Range rows = intersect(stepsInside(dy, h, dst.height),
                               stepsInside(sy - int64_t{area.y0}, h, area.y1 - area.y0));
  if (cols.empty() || rows.empty()) return;
  const int i0 = static_cast<int>(cols.lo);
  const int n = static_cast<int>(cols.hi - cols.lo);
  // Within the picture, though sx + w alone may pass the int range.
  const auto srcCol = static_cast<int>(turn ? int64_t{sx} + w - 1 - i0 : int64_t{sx} + i0);
  dst.markDrawn(dx + cols.lo, dy + rows.lo, dx + cols.hi, dy + rows.hi);
  const SpanFn span = turn ? c.kernels->mirrored : c.kernels->forward;
  for (int j = static_cast<int>(rows.lo); j < rows.hi; ++j) {
    span(dst.row(static_cast<int>(dy + j)) + (dx + i0), src.row(sy + j) + srcCol, n, c.param);
  }
}

void blendCoverage(int64_t x, int64_t y, const uint8_t* coverage, int width, int height, int pitch,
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
  dst->markDrawn(x + cols.lo, y + rows.lo, x + cols.hi, y + rows.hi);
  for (int j = static_cast<int>(rows.lo); j < rows.hi; ++j) {
    const uint8_t* cover = coverage + static_cast<ptrdiff_t>(j) * pitch + i0;
    c.kernels->cover(dst->row(static_cast<int>(y + j)) + (x + i0), cover, n, colour & 0x00FFFFFFu,
                     c.param);
  }
}

}  // namespace platform

int GetColor(int red, int green, int blue) {
  const auto c = [](int v) { return std::clamp(v, 0, 255); };
  return (c(red) << 16) | (c(green) << 8) | c(blue);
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

namespace {

// floor((2 k minor + major) / (2 major)) and its remainder, for 0 <= k < major and
// 0 <= minor <= major: a line between two ints far apart has steps and slopes of up to 2^32, so
// the product takes 128 bits.
struct MinorOffset {
  int64_t steps, rest;
};

MinorOffset minorOffset(int64_t k, int64_t minor, int64_t major) {
  __extension__ typedef __int128 Wide;
  const Wide num = Wide{2} * k * minor + major;
  const Wide den = Wide{2} * major;
  return {static_cast<int64_t>(num / den), static_cast<int64_t>(num % den)};
}

}  // namespace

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
  const MinorOffset first = minorOffset(ks.lo, minor, major);
  int64_t q = first.steps;
  int64_t rest = first.rest;
  const uint32_t rgb = platform::colourOf(colour);
  {
    // The minor coordinate moves one way only: the first and last steps bound the line.
    const int64_t a0 = start + sMajor * ks.lo;
    const int64_t a1 = start + sMajor * (ks.hi - 1);
    const int64_t b0 = minorStart + sMinor * q;
    const int64_t b1 = minorStart + sMinor * minorOffset(ks.hi - 1, minor, major).steps;
    const int64_t lo[2] = {std::min(a0, a1), std::min(b0, b1)};
    const int64_t hi[2] = {std::max(a0, a1) + 1, std::max(b0, b1) + 1};
    dst->markDrawn(lo[xMajor ? 0 : 1], lo[xMajor ? 1 : 0], hi[xMajor ? 0 : 1], hi[xMajor ? 1 : 0]);
  }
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
  // An outline three pixels or less across has no inside; corners may lie at either end of the
  // int range.
  if (fillFlag != FALSE || int64_t{x2} - x1 <= 2 || int64_t{y2} - y1 <= 2) {
    platform::fillRect(*dst, x1, y1, x2, y2, rgb, c);
    return 0;
  }
  platform::fillRect(*dst, x1, y1, x2, y1 + 1, rgb, c);
  platform::fillRect(*dst, x1, y2 - 1, x2, y2, rgb, c);
  platform::fillRect(*dst, x1, y1 + 1, x1 + 1, y2 - 1, rgb, c);
  platform::fillRect(*dst, x2 - 1, y1 + 1, x2, y2 - 1, rgb, c);
  return 0;
}
