#include "platform/render/magnified.h"

#include <cstddef>

namespace platform {

namespace {
// The copy factor times along the rows: each texel the filter along its row at its eighth (or
// quarter, or half), the same integer arithmetic as Sampler::filtered weighing across.
Surface copyAlong(const Surface& picture, int factor) {
  Surface copy;
  copy.width = factor * (picture.width - 1) + 1;
  copy.height = picture.height;
  copy.hasAlpha = picture.hasAlpha;
  copy.pixels.resize(static_cast<size_t>(copy.width) * static_cast<size_t>(copy.height));
  const int last = picture.width - 1;
  const auto step = static_cast<uint32_t>(256 / factor);
  for (int y = 0; y < copy.height; ++y) {
    const uint32_t* from = picture.row(y);
    uint32_t* to = copy.row(y);
    for (int j = 0; j < copy.width; ++j) {
      const int column = j / factor;
      const int right = column < last ? column + 1 : column;
      to[j] = lerpTexels(from[column], from[right], static_cast<uint32_t>(j % factor) * step);
    }
  }
  return copy;
}
}  // namespace

std::shared_ptr<const MagnifiedCopies> magnifiedCopiesOf(const Surface& picture) {
  const bool fits = picture.width >= 2 && picture.height >= 2 &&
                    picture.width <= kMaxMagnifiedSide && picture.height <= kMaxMagnifiedSide;
  if (!fits || picture.steepness > kMaxMagnifiedSteepness) return nullptr;
  auto copies = std::make_shared<MagnifiedCopies>();
  for (int i = 0; i < kMagnifiedCopies; ++i) copies->along[i] = copyAlong(picture, copyFactorOf(i));
  return copies;
}

void preparePicture(Surface& picture) {
  measureSteepness(picture);
  picture.magnified = magnifiedCopiesOf(picture);
}

int copyFactorFor(double screenArea, double texelArea, int shownSteepness) {
  for (int i = kMagnifiedCopies - 1; i >= 0; --i) {
    const int factor = copyFactorOf(i);
    // Columns two pixels apart or more: a magnification of 2 factor each way, by area.
    const bool spread = screenArea >= 4.0 * factor * factor * texelArea;
    const bool smooth = shownSteepness <= kMaxBlockStep * 255.0 * factor;
    if (spread && smooth) return factor;
  }
  return 0;
}

Plane toCopyColumns(const Plane& u, const Plane& q, const Surface& picture, const Surface& copy,
                    int factor) {
  // copy column / w = factor width (u / w) - factor / 2 (1 / w), kept over the copy's width as
  // u is over the picture's.
  const double scale = static_cast<double>(factor) * picture.width / copy.width;
  const double shift = 0.5 * factor / copy.width;
  return {u.base * scale - q.base * shift, u.dx * scale - q.dx * shift,
          u.dy * scale - q.dy * shift};
}

}  // namespace platform
