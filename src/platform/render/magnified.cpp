#include "platform/render/magnified.h"

#include <cmath>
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

// A copy of halves along the rows made twice as fine down its columns: each odd row the filter
// down halfway between the two rows about it, as Sampler::filteredDown weighs them.
Surface copyDown(const Surface& halves) {
  Surface copy;
  copy.width = halves.width;
  copy.height = kBothWaysFactor * (halves.height - 1) + 1;
  copy.hasAlpha = halves.hasAlpha;
  copy.pixels.resize(static_cast<size_t>(copy.width) * static_cast<size_t>(copy.height));
  const int last = halves.height - 1;
  constexpr auto kStep = static_cast<uint32_t>(256 / kBothWaysFactor);
  for (int r = 0; r < copy.height; ++r) {
    const int y = r / kBothWaysFactor;
    const uint32_t* upper = halves.row(y);
    const uint32_t* lower = halves.row(y < last ? y + 1 : y);
    const uint32_t weight = static_cast<uint32_t>(r % kBothWaysFactor) * kStep;
    uint32_t* to = copy.row(r);
    for (int j = 0; j < copy.width; ++j) to[j] = lerpTexels(upper[j], lower[j], weight);
  }
  return copy;
}

// A plane over texels 0 to 1 across `length` texels of the picture turned into the copy's
// `copyLength`, factor (texel - 1/2): factor length (t / w) - factor / 2 (1 / w), kept over the
// copy's length as t is over the picture's.
Plane toCopyTexels(const Plane& t, const Plane& q, int length, int copyLength, int factor) {
  const double scale = static_cast<double>(factor) * length / copyLength;
  const double shift = 0.5 * factor / copyLength;
  return {t.base * scale - q.base * shift, t.dx * scale - q.dx * shift,
          t.dy * scale - q.dy * shift};
}
}  // namespace

std::shared_ptr<const MagnifiedCopies> magnifiedCopiesOf(const Surface& picture) {
  const bool fits = picture.width >= 2 && picture.height >= 2 &&
                    picture.width <= kMaxMagnifiedSide && picture.height <= kMaxMagnifiedSide;
  if (!fits || picture.steepness > kMaxMagnifiedSteepness) return nullptr;
  auto copies = std::make_shared<MagnifiedCopies>();
  for (int i = 0; i < kMagnifiedCopies; ++i) copies->along[i] = copyAlong(picture, copyFactorOf(i));
  copies->bothWays = copyDown(copies->withFactor(kBothWaysFactor, false));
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

bool readsBothWays(const Plane& q, const Plane& v, const double (&px)[3], const double (&py)[3],
                   int height) {
  for (int i = 0; i < 3; ++i) {
    const double qAt = q.at(px[i], py[i]);
    if (!(qAt > 0.0)) return false;
    // The texel row v / q changes along a row by (dv q - v dq) / q^2 a pixel.
    const double rowsPerPixel = std::abs(v.dx * qAt - v.at(px[i], py[i]) * q.dx) / (qAt * qAt);
    if (!(rowsPerPixel * height * kBothWaysFactor * kBothWaysRun <= 1.0)) return false;
  }
  return true;
}

Plane toCopyColumns(const Plane& u, const Plane& q, const Surface& picture, const Surface& copy,
                    int factor) {
  return toCopyTexels(u, q, picture.width, copy.width, factor);
}

Plane toCopyRows(const Plane& v, const Plane& q, const Surface& picture, const Surface& copy,
                 int factor) {
  return toCopyTexels(v, q, picture.height, copy.height, factor);
}

}  // namespace platform
