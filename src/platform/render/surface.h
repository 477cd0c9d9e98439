// Pixel storage shared by the renderer, the PNG codec and the back ends.
// Pixels are 0xAARRGGBB words, not premultiplied, row after row without padding.
#pragma once
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace platform {

// A half-open pixel rectangle [x0, x1) x [y0, y1).
struct Area {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Whether drawing uses the drawn areas below to skip pixels known to be clear (on by default;
// the tests turn it off to draw everything and compare).
void useDrawnTracking(bool on);
bool drawnTracking();

struct MagnifiedCopies;  // magnified.h

struct Surface {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;  // false: every pixel is opaque and drawing keeps it so
  std::vector<uint32_t> pixels;
  // Every pixel outside this rectangle is 0 (clear black). Screens are mostly empty, so clears,
  // copies and blends of them touch only this part. Unknown contents count as wholly drawn.
  Area drawn{0, 0, INT_MAX, INT_MAX};
  // How steep the picture's gradients are: the largest change of any channel, as it shows over
  // what lies beneath (colour weighed by coverage) or of coverage itself, between two
  // neighbouring pixels. Measured when a picture is loaded (measureSteepness); anything that may
  // have been drawn on counts as steep as can be (255). Magnified effects are block-sampled only
  // where this keeps the step between blocks too small to see.
  uint8_t steepness = 255;
  // A soft picture's copies for drawing it magnified, made with its steepness; dropped with it.
  std::shared_ptr<const MagnifiedCopies> magnified;

  // The part that may hold non-zero pixels; the whole surface for opaque ones or when tracking
  // is off.
  Area drawnArea() const {
    if (!hasAlpha || !drawnTracking()) return {0, 0, width, height};
    return {std::max(drawn.x0, 0), std::max(drawn.y0, 0), std::min(drawn.x1, width),
            std::min(drawn.y1, height)};
  }
  // Grows the drawn area by a rectangle that drawing wrote to (clipped here to the surface).
  void markDrawn(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, width);
    y1 = std::min<int64_t>(y1, height);
    if (x0 >= x1 || y0 >= y1) return;
    if (drawn.empty()) {
      drawn = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
               static_cast<int>(y1)};
      return;
    }
    drawn = {std::min(drawn.x0, static_cast<int>(x0)), std::min(drawn.y0, static_cast<int>(y0)),
             std::max(drawn.x1, static_cast<int>(x1)), std::max(drawn.y1, static_cast<int>(y1))};
  }
  void markAllDrawn() { drawn = {0, 0, width, height}; }
  void markClear() { drawn = {}; }
  // Drawn on or copied into: its pixels are no longer the ones measured when it was loaded.
  void markChanged() {
    steepness = 255;
    magnified.reset();
  }

  uint32_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
  const uint32_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
};

// Sets `surface.steepness` from its pixels as they are now.
void measureSteepness(Surface& surface);

// The surface as a back end is shown it (see backend.h for the pixel helpers).
inline Frame frameOf(const Surface& surface) {
  return {surface.pixels.data(), surface.width, surface.height};
}

// PNG files. Decoding refuses anything malformed or larger than the limits below and leaves
// `out` untouched then; encoding writes 8-bit RGBA.
// The limits bound what one picture may cost (64 MiB of pixels) with room to spare over the
// game's largest (sheets of 1024 x 1250); sides are limited generously on their own, since strips
// such as the cockpit's compass are long and thin.
constexpr int kMaxPngSide = 8192;
constexpr int64_t kMaxPngPixels = int64_t{4096} * 4096;
bool decodePng(const std::string& path, Surface& out);
bool encodePng(const std::string& path, const Surface& image);

// The back buffer that ScreenFlip presents; valid between DxLib_Init and DxLib_End.
const Surface& backBuffer();

// Renderer life cycle, driven by DxLib_Init / DxLib_End.
void startRenderer(int width, int height);
void stopRenderer();

}  // namespace platform
