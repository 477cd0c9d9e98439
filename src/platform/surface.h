// Pixel storage shared by the renderer, the PNG codec and the back ends.
// Pixels are 0xAARRGGBB words, not premultiplied, row after row without padding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Surface {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;  // false: every pixel is opaque and drawing keeps it so
  std::vector<uint32_t> pixels;

  uint32_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
  const uint32_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
};

constexpr uint32_t packArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr uint32_t alphaOf(uint32_t p) {
  return p >> 24;
}
constexpr uint32_t redOf(uint32_t p) {
  return (p >> 16) & 0xFF;
}
constexpr uint32_t greenOf(uint32_t p) {
  return (p >> 8) & 0xFF;
}
constexpr uint32_t blueOf(uint32_t p) {
  return p & 0xFF;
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
