// Magnified copies of soft pictures. A smoke puff beside the eye is shown four to twenty times its
// size, filtered between its four nearest texels. A soft picture small enough keeps, from the
// moment it is loaded, copies two, four and eight times as fine along its rows, whose every texel
// is the filter along the row at one of the halves, quarters or eighths between two texel
// centres. A magnified effect reads the finest copy whose columns still lie two pixels or more
// apart on the screen (so that a vector of samples mostly stays within a vector's width of them)
// and filters only down its columns: the filter with its weights along the rows rounded down to
// that step.
#pragma once
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <array>
#include <memory>

#include "platform/render/spans.h"
#include "platform/render/surface.h"

namespace platform {

constexpr int kMagnifiedCopies = 3;  // factors 2, 4 and 8
constexpr int copyFactorOf(int copy) {
  return 2 << copy;
}
// Pictures of up to this many texels a side get copies (fourteen times their pixels in all).
constexpr int kMaxMagnifiedSide = 128;
// A copy's columns show steps of the picture's steepness over its factor (weighed by the
// effect's weight): a copy is read only where they stay within kMaxBlockStep levels, as the
// blocks' steps do. Steeper pictures get none.
constexpr int kMaxMagnifiedSteepness = 96;

struct MagnifiedCopies {
  // Copy i: (factor (w - 1) + 1) x h texels, factor copyFactorOf(i); its column j lies j / factor
  // texels right of the picture's first texel centre.
  std::array<Surface, kMagnifiedCopies> along;
  const Surface& withFactor(int factor) const {
    return along[factor == 2 ? 0 : (factor == 4 ? 1 : 2)];
  }
};

// The copies of a loaded picture, or none where it is too big or too steep to gain from them
// (steepness measured first).
std::shared_ptr<const MagnifiedCopies> magnifiedCopiesOf(const Surface& picture);

// What a loaded picture keeps beside its pixels: its steepness and its magnified copies.
void preparePicture(Surface& picture);

// The copy factor for an effect magnified `screenArea` / `texelArea` times by area whose picture
// shows `shownSteepness` / 255 levels a texel: the finest copy whose columns stay at least two
// pixels apart on average, and whose steps stay within kMaxBlockStep; 0 where none serves.
int copyFactorFor(double screenArea, double texelArea, int shownSteepness);

// A triangle's texture-column plane (u over w, 0 to 1 across `picture`) turned into the copy's:
// copy column = factor (picture column - 1/2).
Plane toCopyColumns(const Plane& u, const Plane& q, const Surface& picture, const Surface& copy,
                    int factor);

}  // namespace platform
