// What the 3D pipeline's textured spans read and how they walk, shared by the general span loops
// and the effect loops (effect_loops.cpp).
#pragma once
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/render/context.h"
#include "platform/render/surface.h"

namespace platform {

constexpr int kAttrs = 6;  // u, v, red, green, blue, alpha of textured vertices

// An attribute as a plane over the screen: value at (x, y) = base + x * dx + y * dy.
struct Plane {
  double base, dx, dy;
  double at(double x, double y) const { return base + x * dx + y * dy; }
};

// What textured spans read: the texture, whether its alpha counts, and the material tint.
struct Texturing {
  const Surface* texture;
  bool useTextureAlpha;
  uint32_t tintR, tintG, tintB;
};

// The vector max(x, 0) and min(x, last), written out so that every loop agrees with the vector
// lanes bit for bit, NaN included (it holds at 0).
inline float holdWithin(float x, float last) {
  const float low = x > 0.0f ? x : 0.0f;
  return low < last ? low : last;
}

struct Sampler {
  const uint32_t* pixels;
  int width, height;
  float lastU, lastV;    // the last texel's column and row
  uint32_t forceOpaque;  // kOpaque when the texture's alpha does not count
  // The texel at column u and row v (in texels, before rounding down), held to the picture.
  uint32_t at(float u, float v) const {
    const auto column = static_cast<int>(holdWithin(u, lastU));
    const auto texelRow = static_cast<int>(holdWithin(v, lastV));
    return pixels[static_cast<size_t>(texelRow) * static_cast<size_t>(width) +
                  static_cast<size_t>(column)] |
           forceOpaque;
  }
  // The texel at (u, v) filtered between the four texels whose centres lie nearest (bilinearly),
  // with 8-bit fractional weights: the same integer arithmetic on every target (filteredOf).
  uint32_t filtered(float u, float v) const;
  // On a picture already filtered along its rows (a magnified copy, magnified.h): the texel of
  // column u, filtered down between the two rows whose centres lie nearest v.
  uint32_t filteredDown(float u, float v) const;
};

// How a span samples its picture: the nearest texel, filtered between four texels, or filtered
// down a magnified copy's column.
enum class Sampling { kNearest, kFiltered, kFilteredDown };

template <Sampling How>
inline uint32_t sampleOf(const Sampler& s, float u, float v) {
  if constexpr (How == Sampling::kNearest) return s.at(u, v);
  if constexpr (How == Sampling::kFiltered) return s.filtered(u, v);
  if constexpr (How == Sampling::kFilteredDown) return s.filteredDown(u, v);
}

// Two 8-bit channels a pair, at bits 0-7 and 16-23 of a and b, weighted (256 - f) and f (f in
// [0, 255]) and rounded: each half's sum stays below 2^16, so one 32-bit multiply serves two
// channels.
inline uint32_t lerpPairs(uint32_t a, uint32_t b, uint32_t f) {
  return ((a * (256 - f) + b * f + 0x00800080u) >> 8) & 0x00FF00FFu;
}
// Every channel of texels a and b, weighted (256 - f) and f.
inline uint32_t lerpTexels(uint32_t a, uint32_t b, uint32_t f) {
  constexpr uint32_t kPairs = 0x00FF00FFu;
  return lerpPairs(a & kPairs, b & kPairs, f) |
         (lerpPairs((a >> 8) & kPairs, (b >> 8) & kPairs, f) << 8);
}

// A texel position (in texels, before rounding down) as the fixed-point position of the texel
// centre at or before it, 8 fractional bits, held to the picture (NaN to its first centre).
inline int filterPosition(float x, float last) {
  return static_cast<int>(holdWithin(x - 0.5f, last) * 256.0f);
}

inline uint32_t Sampler::filtered(float u, float v) const {
  const int fu = filterPosition(u, lastU), fv = filterPosition(v, lastV);
  const int column = fu >> 8, texelRow = fv >> 8;
  const int right = column < width - 1 ? column + 1 : column;
  const int below = texelRow < height - 1 ? texelRow + 1 : texelRow;
  const auto texel = [&](int x, int y) {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  };
  const auto fx = static_cast<uint32_t>(fu & 255), fy = static_cast<uint32_t>(fv & 255);
  // Down each column first: where a span's texel row is the same at every pixel, the vector
  // loops weigh two whole rows of texels at once.
  const uint32_t left = lerpTexels(texel(column, texelRow), texel(column, below), fy);
  const uint32_t rightMix = lerpTexels(texel(right, texelRow), texel(right, below), fy);
  return lerpTexels(left, rightMix, fx) | forceOpaque;
}

inline uint32_t Sampler::filteredDown(float u, float v) const {
  const auto column = static_cast<size_t>(holdWithin(u, lastU));
  const int fv = filterPosition(v, lastV);
  const int texelRow = fv >> 8;
  const int below = texelRow < height - 1 ? texelRow + 1 : texelRow;
  const auto rowStart = [&](int y) { return static_cast<size_t>(y) * static_cast<size_t>(width); };
  return lerpTexels(pixels[rowStart(texelRow) + column], pixels[rowStart(below) + column],
                    static_cast<uint32_t>(fv & 255)) |
         forceOpaque;
}

// A blended effect whose picture is magnified at least four times each way on average (a smoke
// puff beside the eye) shows each texel over a dozen pixels or more: it is sampled once per block
// of two columns and two rows, at the block's top-left pixel, which costs a quarter of the texel
// look-ups; magnified eight times each way or more, once per block of two columns and four rows
// (an eighth of the look-ups). A block shows one colour, so neighbouring blocks differ by the
// picture's change over a block's side: that step must stay too small to see. A picture is
// block-sampled only where its steepest change (Surface::steepness, weighed by the effect's own
// weight) over the block's taller side, at its magnification, stays within kMaxBlockStep levels:
// soft smoke is, a tracer's sharp glow is not and is sampled at every pixel. Every loop, scalar
// or vector, measures the sample pixel's texel position along its row from column `anchor` (even,
// the same for every row of the effect), so all of them draw the same pixels.
//
// A plain picture that does not write depth (the effects, blended or added) magnified at least
// twice each way on average is filtered between its four nearest texels (Sampler::filtered): at
// every pixel, or at each block's sample where it is block-sampled. One drawn at about its own
// size or smaller keeps the nearest texel. A soft picture magnified four times each way or more
// is filtered through one of its magnified copies instead (magnified.h): filtered along its rows
// already, it is filtered only down the columns; where its copy of halves is finer both ways and
// its texel rows run nearly along the screen's, that copy's nearest texel is the filter.
struct BlockSampling {
  int anchor = -1;        // -1: every pixel is sampled
  int height = 0;         // 2 or 4 rows a block
  bool filtered = false;  // always where block-sampled, unless filtering is off
  int copyFactor = 0;     // filtered through the magnified copy this many times as fine; 0: none
  bool copyBothWays = false;  // the copy is as fine down its columns: its nearest texel is read
  bool on() const { return anchor >= 0; }
  Sampling sampling() const {
    if (!filtered || (copyFactor > 0 && copyBothWays)) return Sampling::kNearest;
    return copyFactor > 0 ? Sampling::kFilteredDown : Sampling::kFiltered;
  }
};
constexpr double kFilteredMagnification = 4.0;    // screen pixels per texel, by area
constexpr double kBlockMagnification = 16.0;      // screen pixels per texel, by area
constexpr double kTallBlockMagnification = 64.0;  // the same, for blocks four rows high
constexpr double kMaxBlockStep = 12.0;            // levels of a channel between two blocks

// The rows of a block for an effect covering `screenArea` pixels and `texelArea` texels whose
// steepest change shows `shownSteepness` / 255 levels a texel (its picture's steepness times the
// effect's weight): 0 where every pixel is sampled.
inline int blockHeightFor(double screenArea, double texelArea, int shownSteepness) {
  const auto stepsUnseen = [&](int height) {
    // shownSteepness / 255 * height / magnification <= kMaxBlockStep, squared to spare a root.
    const double rise = static_cast<double>(shownSteepness) * height;
    const double bound = kMaxBlockStep * 255.0;
    return rise * rise * texelArea <= bound * bound * screenArea;
  };
  if (screenArea >= kTallBlockMagnification * texelArea && stepsUnseen(4)) return 4;
  return screenArea >= kBlockMagnification * texelArea && stepsUnseen(2) ? 2 : 0;
}

// One textured span [x0, x1) of row y. Pixels that fail the depth test or are clear become 0 in
// the scratch row, which the (transparency-reading) kernel then leaves alone: one kernel call a
// span.
struct TexturedSpan {
  const Plane* z;
  const Plane* q;
  const std::array<Plane, kAttrs>* attrs;
  const Sampler* sampler;
  const Texturing* tex;
  bool plain;  // vertex colour and tint are white and opaque: the texel is the source
  BlockSampling block{};
};

// The pixel a block-sampled pixel takes its texel from: the top-left one of its block, two
// columns wide and `height` rows high.
inline int blockRow(int y, int height) {
  return y & -height;
}
inline int blockColumn(int x) {
  return x & ~1;
}

// Along one row, 1 / w and every attribute over w are linear in x: each is kept as its value at
// the span's first pixel centre and its change per pixel, in float. Pixel k of the span then
// takes 1 / (q + k dq) once and multiplies the others by it: every pixel's texel position is
// exact to float precision, and each loop, scalar or vector, does the same operations in the same
// order, so all of them draw the same pixels.
struct SpanLines {
  float q, dq;         // 1 / w
  float u, du, v, dv;  // texel column and row (in texels) over w
  float z, dz;         // depth, itself linear on the screen
  float m[4], dm[4];   // vertex red, green, blue and alpha (0 to 255) over w
};

// A double as the nearest float; beyond the float range, the largest float of its sign (a plain
// conversion would be undefined there). NaN stays NaN.
inline float nearestFloat(double x) {
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(x > kMax ? kMax : (x < -kMax ? -kMax : x));
}

// A plane's value at the centre of pixel (x0, y), times `scale`, and its change per pixel along
// the row, as floats.
inline void lineOf(const Plane& p, double scale, int x0, int y, float& value, float& step) {
  value = nearestFloat(p.at(x0 + 0.5, y + 0.5) * scale);
  step = nearestFloat(p.dx * scale);
}

inline SpanLines linesOf(const TexturedSpan& t, int x0, int y) {
  SpanLines l{};
  lineOf(*t.q, 1.0, x0, y, l.q, l.dq);
  lineOf((*t.attrs)[0], t.sampler->width, x0, y, l.u, l.du);
  lineOf((*t.attrs)[1], t.sampler->height, x0, y, l.v, l.dv);
  lineOf(*t.z, 1.0, x0, y, l.z, l.dz);
  if (!t.plain) {
    for (int c = 0; c < 4; ++c) lineOf((*t.attrs)[2 + c], 1.0, x0, y, l.m[c], l.dm[c]);
  }
  return l;
}

// Only the depth line of linesOf: all a block-sampled span takes from its own row.
inline SpanLines depthLinesOf(const TexturedSpan& t, int x0, int y) {
  SpanLines l{};
  lineOf(*t.z, 1.0, x0, y, l.z, l.dz);
  return l;
}

// Whether `value + k step` over `q + k dq` grows with k (where it changes at all): the sign of
// the quotient's slope is that of step q - value dq, whatever k. The vector loops read a group's
// texels from its first pixel on where it does, from its last one otherwise.
inline bool growsAlong(float value, float step, float q, float dq) {
  return static_cast<double>(step) * q - static_cast<double>(value) * dq >= 0.0;
}

// Pixel k's depth, held to [0, 1].
inline float depthAt(const SpanLines& l, float k) {
  return holdWithin(l.z + k * l.dz, 1.0f);
}

// Pixel k's 1 / (1 / w): what its attributes over w are multiplied by.
inline float wAt(const SpanLines& l, float k) {
  return 1.0f / (l.q + k * l.dq);
}

// Whether neither 1 / w nor the texel row over w changes along the span (a polygon square to the
// view, its picture along the rows): then every pixel's division and texel row come out the same
// (k times a zero step is the same zero for every k), and the vector loops work them out once.
inline bool squareToView(const SpanLines& l) {
  return l.dq == 0.0f && l.dv == 0.0f;
}

// The texel row of the span's first pixel: every pixel's, where squareToView.
inline int firstTexelRow(const SpanLines& l, const Sampler& s) {
  return static_cast<int>(holdWithin((l.v + 0.0f * l.dv) * wAt(l, 0.0f), s.lastV));
}

// Whether every pixel of the span [x0, x1) of back-buffer row y lies no deeper than anything
// already in that row of the depth buffer (`zRow`), so that all of them pass the depth test.
// Each row's nearest depth is worked out once per version of the depth buffer.
bool nearerThanRow(const SpanLines& l, const uint32_t* zRow, int x0, int x1, int y);

// Where a picture can show: every texel whose square lies wholly outside the disc about
// (centreU, centreV) is clear, and so is the picture's outer ring of texels, where positions past
// its edges land. Smoke puffs and tracers are round, so nearly half of their squares' pixels
// blend nothing; a big effect works out, row by row, which of its pixels can fall inside the disc
// (ShownRows) and draws only those. Pictures without clear margins, or whose alpha does not
// count, have none (`known` false).
struct ShownDisc {
  bool known = false;
  double centreU = 0.0, centreV = 0.0, radius = 0.0;  // in texels
};
ShownDisc shownDiscOf(const Sampler& s);

// Where an effect's picture can show on the screen. Its texel position at pixel centre (X, Y) is
// (U, V) / Q, each of U, V and Q a plane over the screen; it lies within radius r of the disc's
// centre (cu, cv) where
//   (U - cu Q)^2 + (V - cv Q)^2 - r^2 Q^2 <= 0,
// a quadratic in X along each row: the pixels that can show lie between its two roots. The
// radius is the disc's with a margin larger than any rounding of the float loops over the
// effect's bounding box, so no pixel they would draw is left out. `known` is false where that
// cannot be promised (Q near 0 or below, a picture without a disc, huge spreads): every pixel is
// drawn then.
struct ShownRows {
  bool known = false;
  double a = 0.0, inverseA = 0.0;  // the quadratic's X^2 term, constant over the screen
  // (U - cu Q), (V - cv Q) and Q: their changes along X, and their values at X = 0 as lines in Y.
  double su = 0.0, sv = 0.0, sq = 0.0;
  double baseU = 0.0, stepU = 0.0, baseV = 0.0, stepV = 0.0, baseQ = 0.0, stepQ = 0.0;
  double radiusSquared = 0.0, radiusSquaredSq = 0.0;  // r^2, and r^2 times sq
};
// `u` and `v` are the planes of the texture coordinates over w (0 to 1); the bounding box holds
// every pixel centre the effect draws.
ShownRows shownRowsOf(const ShownDisc& disc, const Plane& q, const Plane& u, const Plane& v,
                      int textureWidth, int textureHeight, double boxX0, double boxX1, double boxY0,
                      double boxY1);
// Where the quadratic of ShownRows is <= 0 along row y: between first and end (pixel
// positions, before any margin). `miss`: the row misses the disc. Worked out for every row of
// every big effect, so kept short: no library rounding, one branch.
struct ShownRoots {
  double first, end;
  bool miss;
};
inline ShownRoots shownRootsOf(const ShownRows& shown, int y) {
  const double centreY = y + 0.5;
  const double gu = shown.baseU + shown.stepU * centreY;
  const double gv = shown.baseV + shown.stepV * centreY;
  const double gq = shown.baseQ + shown.stepQ * centreY;
  // a X^2 + 2 b X + c <= 0 between -b / a -+ sqrt(b^2 - a c) / a.
  const double b = gu * shown.su + gv * shown.sv - shown.radiusSquaredSq * gq;
  const double c = gu * gu + gv * gv - shown.radiusSquared * gq * gq;
  const double discriminant = b * b - shown.a * c;
  // The row misses the disc (or is not a number: then the span is drawn whole).
  if (discriminant < 0.0) return {0.0, 0.0, true};
  const double middle = -b * shown.inverseA;
  const double half = std::sqrt(discriminant) * shown.inverseA;
  return {middle - half, middle + half, false};
}

// The part of `span` between a row's roots.
inline Range shownWithin(const ShownRoots& roots, Range span) {
  if (roots.miss) return {span.lo, span.lo};
  // Pixel x is centred at x + 0.5: the pixels from x = X - 0.5 rounded up to x = X - 0.5 rounded
  // down lie between the roots X. A pixel more on each side covers the double arithmetic; the
  // bounds are held a pixel beyond the span first, so that rounding by conversion is safe.
  const double below = static_cast<double>(span.lo) - 2.0, above = static_cast<double>(span.hi);
  double first = roots.first - 1.5;  // one pixel before the first inside, or more
  double end = roots.end + 2.5;      // two pixels past the last inside, or more
  first = first >= below ? (first <= above ? first : above) : below;  // NaN: below
  end = end <= above ? (end >= below ? end : below) : above;          // NaN: above
  // Both are now within [span.lo - 2, span.hi]: shifted to be positive, truncation rounds down.
  const auto down = [&](double x) { return static_cast<int64_t>(x - below) + span.lo - 2; };
  return intersect(span, {down(first), down(end)});
}

// The part of `span` (pixels of row y) outside which every pixel's texel is clear.
inline Range shownColumns(const ShownRows& shown, int y, Range span) {
  if (!shown.known) return span;
  return shownWithin(shownRootsOf(shown, y), span);
}

// shownColumns for a row of a block-sampled effect, from the roots of its sample row: pixel x
// shows the texel of pixel (blockColumn(x), its block's first row), so every pixel whose block's
// sample can show, a pixel wider each side than the sample row's own columns.
inline Range blockShownColumns(const ShownRoots& sampleRow, Range span) {
  const Range sampled = shownWithin(sampleRow, {span.lo - 1, span.hi + 1});
  if (sampled.empty()) return {span.lo, span.lo};
  return intersect(span, {sampled.lo - 1, sampled.hi + 1});
}

// One row of an effect to draw: the part `part` of its span from x0 (see ShownRows), the span's
// lines still taken from x0, so that every pixel drawn is the one the whole span draws.
struct EffectRow {
  uint32_t* row;
  const uint32_t* zRow;  // the depth row tested against, or nullptr
  int x0, y;
  Range part;
  // The row's width: the thread drawing a band owns its rows whole, so a vector reaching past
  // the part but not past the row may read the pixels there and write them back unchanged.
  int width;
};

// Effect spans (a plain picture alpha-blended over an opaque target, depth tested when `zRow` is
// given, never written) of one effect, at most kMaxEffectRows of them (a band of rows): the pixels
// of texturedSpan and the blend kernel, drawn in one pass by the chosen target's
// Loops::effectRows (effect_loops.cpp).
constexpr int kMaxEffectRows = 8;

}  // namespace platform
