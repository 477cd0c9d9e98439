// Magnified copies of soft pictures. A smoke puff beside the eye is shown four to twenty times its
// size, filtered between its four nearest texels. A soft picture small enough keeps, from the
// moment it is loaded, copies two, four and eight times as fine along its rows, whose every texel
// is the filter along the row at one of the halves, quarters or eighths between two texel
// centres. A magnified effect reads the finest copy whose columns still lie two pixels or more
// apart on the screen (so that a vector of samples mostly stays within a vector's width of them)
// and filters only down its columns: the filter with its weights along the rows rounded down to
// that step. The copy of halves is also kept twice as fine down its columns, the filter both ways
// at halves: an effect that reads halves, its texel rows running nearly along the screen's rows,
// takes that copy's nearest texel and weighs nothing. Finer copies are not kept both ways: four
// and sixteen times as big as one of halves, they outgrow the nearest caches, and reading a new
// copy row for every block row then costs more than the weighing it spares.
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
// Pictures of up to this many texels a side get copies (eighteen times their pixels in all:
// fourteen along the rows, four both ways).
constexpr int kMaxMagnifiedSide = 128;
// A copy's columns show steps of the picture's steepness over its factor (weighed by the
// effect's weight): a copy is read only where they stay within kMaxBlockStep levels, as the
// blocks' steps do. Steeper pictures get none.
constexpr int kMaxMagnifiedSteepness = 96;

// The one factor whose copy is also kept as fine down the columns.
constexpr int kBothWaysFactor = 2;

struct MagnifiedCopies {
  // Copy i: (factor (w - 1) + 1) x h texels, factor copyFactorOf(i); its column j lies j / factor
  // texels right of the picture's first texel centre.
  std::array<Surface, kMagnifiedCopies> along;
  // The copy of halves, (2 (h - 1) + 1) rows high: its row r the filter down between that copy's
  // rows at r / 2 texels below the first texel centre, fy = 128 (r mod 2).
  Surface bothWays;
  const Surface& withFactor(int factor, bool both) const {
    if (both && factor == kBothWaysFactor) return bothWays;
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
// copy column = factor (picture column - 1/2). The same for its texture-row plane, where the
// copy is as fine both ways: copy row = factor (picture row - 1/2).
Plane toCopyColumns(const Plane& u, const Plane& q, const Surface& picture, const Surface& copy,
                    int factor);
Plane toCopyRows(const Plane& v, const Plane& q, const Surface& picture, const Surface& copy,
                 int factor);

// A triangle reads the copy of halves both ways where, at each of its corners, sixteen pixels
// along a row pass at most one of that copy's rows: a vector of samples then mostly lies within
// two of them, from which it is read, where rows that tilt more would have it gathered texel by
// texel. The same on every processor, so every one draws the same pixels.
constexpr double kBothWaysRun = 16.0;

// Whether a triangle with corners (px, py), 1 / w plane `q` and texture-row plane `v` (0 to 1
// over the picture's `height` texels) reads the copy of halves both ways.
bool readsBothWays(const Plane& q, const Plane& v, const double (&px)[3], const double (&py)[3],
                   int height);

}  // namespace platform
