// Where an effect's picture can show: the disc outside which every texel of a picture is clear,
// and the quadratic along each screen row whose roots bound the pixels that can fall inside it
// (ShownDisc and ShownRows in spans.h). The effect queue draws only those columns.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/render/context.h"
#include "platform/render/spans.h"

namespace platform {

ShownDisc shownDiscOf(const Sampler& s) {
  if (s.forceOpaque != 0 || s.width < 3 || s.height < 3) return {};
  const double centreU = s.width / 2.0, centreV = s.height / 2.0;
  const auto clear = [](uint32_t texel) { return (texel & kOpaque) == 0; };
  double farthest = 0.0;  // squared, to the far corner of any texel that is not clear
  for (int v = 0; v < s.height; ++v) {
    const uint32_t* row = s.pixels + static_cast<size_t>(v) * static_cast<size_t>(s.width);
    int first = 0;
    while (first < s.width && clear(row[first])) ++first;
    if (first == s.width) continue;
    int last = s.width - 1;
    while (clear(row[last])) --last;
    if (v == 0 || v == s.height - 1 || first == 0 || last == s.width - 1) return {};
    const double du = std::max(std::abs(first - centreU), std::abs(last + 1 - centreU));
    const double dv = std::max(std::abs(v - centreV), std::abs(v + 1 - centreV));
    farthest = std::max(farthest, du * du + dv * dv);
  }
  return {true, centreU, centreV, std::sqrt(farthest)};
}

ShownRows shownRowsOf(const ShownDisc& disc, const Plane& q, const Plane& u, const Plane& v,
                      int textureWidth, int textureHeight, double boxX0, double boxX1, double boxY0,
                      double boxY1) {
  if (!disc.known || !(boxX1 >= boxX0)) return {};
  const Plane texelU{u.base * textureWidth, u.dx * textureWidth, u.dy * textureWidth};
  const Plane texelV{v.base * textureHeight, v.dx * textureHeight, v.dy * textureHeight};
  // A plane's extremes over the box lie at its corners.
  const auto corners = [&](const Plane& p, auto pick) {
    return pick(pick(p.at(boxX0, boxY0), p.at(boxX1, boxY0)),
                pick(p.at(boxX0, boxY1), p.at(boxX1, boxY1)));
  };
  const auto smaller = [](double x, double y) { return std::min(x, y); };
  const auto largerSize = [](double x, double y) { return std::max(std::abs(x), std::abs(y)); };
  const double nearestQ = corners(q, smaller);
  if (!(nearestQ > 0.0)) return {};
  // A span's float loops put pixel k's texel position within a few units in the last place of
  // the sums they divide of the exact one (their lines themselves being the planes rounded to
  // float): as texels, about 2^-23 times the spreads below; here with a factor of eight to spare.
  // Far from the centre the error grows with the distance, but far more slowly.
  const double longest = boxX1 - boxX0;
  const auto spread = [&](const Plane& p) {
    return (corners(p, largerSize) + longest * std::abs(p.dx)) / nearestQ;
  };
  const double reach = disc.centreU + disc.centreV + 2.0 * disc.radius + 2.0;
  const double rounding = 0x1p-20 * (spread(texelU) + spread(texelV) + reach * (spread(q) + 1.0));
  if (!(rounding < 0.25)) return {};
  ShownRows s;
  s.radiusSquared = (disc.radius + 0.5) * (disc.radius + 0.5);
  s.radiusSquaredSq = s.radiusSquared * q.dx;
  s.su = texelU.dx - disc.centreU * q.dx;
  s.sv = texelV.dx - disc.centreV * q.dx;
  s.sq = q.dx;
  s.a = s.su * s.su + s.sv * s.sv - s.radiusSquared * s.sq * s.sq;
  // With a <= 0 the inside can reach past either end of a row; such effects are drawn whole.
  if (!(s.a > 0.0) || !std::isfinite(s.a)) return {};
  s.inverseA = 1.0 / s.a;
  s.baseU = texelU.base - disc.centreU * q.base;
  s.stepU = texelU.dy - disc.centreU * q.dy;
  s.baseV = texelV.base - disc.centreV * q.base;
  s.stepV = texelV.dy - disc.centreV * q.dy;
  s.baseQ = q.base;
  s.stepQ = q.dy;
  s.known = true;
  return s;
}

}  // namespace platform
