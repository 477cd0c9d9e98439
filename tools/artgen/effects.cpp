// The weapons' effect sprites, each mapped whole onto a camera-facing square: the gun's tracer
// seen head-on (a plain amber one and the marked red one of every twentieth shot) and three soft
// smoke puffs. Everything fades to fully transparent before the picture's edge, so the square
// itself never shows.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "canvas.h"
#include "pictures.h"

namespace artgen {

namespace {

struct Stop {
  double offset;
  Rgb c;
  double alpha;
};

template <int N>
void RadialGlow(cairo_t* cr, double x, double y, double radius, const Stop (&stops)[N]) {
  cairo_pattern_t* glow = cairo_pattern_create_radial(x, y, 0, x, y, radius);
  for (const Stop& s : stops) {
    cairo_pattern_add_color_stop_rgba(glow, s.offset, s.c.r, s.c.g, s.c.b, s.alpha);
  }
  cairo_set_source(cr, glow);
  CirclePath(cr, x, y, radius);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);
}

// Thin light streaks through the centre at `angle` and a quarter turn on: the lens flare of a
// bright point.
void Flare(cairo_t* cr, double size, double angle, double length, Rgb c, double alpha) {
  const double mid = size / 2;
  for (int arm = 0; arm < 2; ++arm) {
    cairo_save(cr);
    cairo_translate(cr, mid, mid);
    cairo_rotate(cr, angle + arm * std::numbers::pi / 2);
    cairo_pattern_t* fade = cairo_pattern_create_linear(-length, 0, length, 0);
    cairo_pattern_add_color_stop_rgba(fade, 0, c.r, c.g, c.b, 0);
    cairo_pattern_add_color_stop_rgba(fade, 0.5, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(fade, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, fade);
    cairo_rectangle(cr, -length, -0.7, 2 * length, 1.4);
    cairo_fill(cr);
    cairo_pattern_destroy(fade);
    cairo_restore(cr);
  }
}

constexpr double kBulletSize = 36;
constexpr Rgb kWhiteHot{1.0, 1.0, 0.96};

// A tracer seen head-on: a hot core in a coloured glow, with a flare turned by `flareAngle`.
void DrawTracer(cairo_t* cr, const Stop (&glow)[5], double flareAngle, Rgb flare) {
  constexpr double kMid = kBulletSize / 2;
  RadialGlow(cr, kMid, kMid, kMid - 1, glow);
  Flare(cr, kBulletSize, flareAngle, kMid - 2, flare, 0.85);
}

// A small fixed sequence, so the puffs come out the same on every run.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  // 0 to 1.
  double next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 24);
  }

 private:
  uint32_t state_;
};

// A puff as a cluster of soft lumps, lit from the upper left; `seed` shapes it.
void DrawPuff(cairo_t* cr, uint32_t seed) {
  constexpr double kSize = 120;
  constexpr double kMid = kSize / 2;
  Lcg random(seed);
  // A wide faint body first, so the lumps merge into one cloud.
  RadialGlow(cr, kMid, kMid, 50,
             {Stop{0, {0.80, 0.82, 0.84}, 0.55}, Stop{0.6, {0.72, 0.74, 0.77}, 0.28},
              Stop{1, {0.65, 0.67, 0.70}, 0}});
  // Large lumps give the outline, small ones the billowing surface.
  struct Layer {
    int count;
    double minRadius, radiusRange, maxDistance, minAlpha;
  };
  constexpr Layer kLayers[] = {{16, 16, 18, 24, 0.22}, {26, 7, 7, 32, 0.16}};
  for (const Layer& layer : kLayers) {
    for (int i = 0; i < layer.count; ++i) {
      const double angle = random.next() * 2 * std::numbers::pi;
      const double distance = 4 + random.next() * (layer.maxDistance - 4);
      const double x = kMid + std::cos(angle) * distance;
      const double y = kMid + std::sin(angle) * distance;
      const double radius = layer.minRadius + random.next() * layer.radiusRange;
      // Lumps towards the upper left catch the light, those to the lower right lie in shade.
      const double light = -(std::cos(angle) + std::sin(angle)) / std::numbers::sqrt2;
      const double grey =
          0.76 + 0.16 * light * (distance / layer.maxDistance) + random.next() * 0.05;
      const double alpha = layer.minAlpha + random.next() * 0.14;
      RadialGlow(cr, x, y, radius,
                 {Stop{0, {grey, grey + 0.01, grey + 0.03}, alpha},
                  Stop{0.55, {grey - 0.04, grey - 0.03, grey}, alpha * 0.55},
                  Stop{1, {grey - 0.08, grey - 0.07, grey - 0.05}, 0}});
    }
  }
  // A faint warm core where the charge burned.
  RadialGlow(cr, kMid, kMid, 22,
             {Stop{0, {0.95, 0.93, 0.88}, 0.25}, Stop{1, {0.9, 0.88, 0.85}, 0}});
}

}  // namespace

void DrawPlainBullet(cairo_t* cr) {
  DrawTracer(
      cr,
      {Stop{0, kWhiteHot, 1}, Stop{0.16, {1.0, 0.94, 0.62}, 1}, Stop{0.38, {1.0, 0.68, 0.18}, 0.62},
       Stop{0.7, {1.0, 0.46, 0.06}, 0.16}, Stop{1, {1.0, 0.40, 0.0}, 0}},
      0, {1.0, 0.86, 0.5});
}

void DrawMarkedBullet(cairo_t* cr) {
  DrawTracer(
      cr,
      {Stop{0, kWhiteHot, 1}, Stop{0.14, {1.0, 0.78, 0.82}, 1}, Stop{0.34, {1.0, 0.20, 0.32}, 0.78},
       Stop{0.72, {0.92, 0.04, 0.22}, 0.2}, Stop{1, {0.9, 0.0, 0.2}, 0}},
      std::numbers::pi / 4, {1.0, 0.6, 0.68});
  // A lit ring tells it apart from the plain tracer at a glance.
  CirclePath(cr, kBulletSize / 2, kBulletSize / 2, 11.5);
  cairo_set_line_width(cr, 1.6);
  cairo_set_source_rgba(cr, 1.0, 0.45, 0.55, 0.85);
  cairo_stroke(cr);
}

void DrawSmokePuff0(cairo_t* cr) {
  DrawPuff(cr, 0x5EED0001u);
}
void DrawSmokePuff1(cairo_t* cr) {
  DrawPuff(cr, 0x5EED0002u);
}
void DrawSmokePuff2(cairo_t* cr) {
  DrawPuff(cr, 0x5EED0003u);
}

}  // namespace artgen
