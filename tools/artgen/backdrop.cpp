// The shared menu backdrop (allbg.png): a dark field seen from the cockpit, with the ground grid
// running to a hazy horizon, a low ridge line, instrument framing, scan lines and a vignette.
// It sits behind every menu and, at half strength, over the frozen view on the pause screen,
// so it stays quiet: everything here is faint.
#include <cmath>
#include <cstdint>

#include "canvas.h"
#include "pictures.h"

namespace artgen {

namespace {

constexpr double kW = 1024;
constexpr double kH = 600;
constexpr double kHorizon = 262;
// Screen distance from the horizon of a ground point one unit ahead, with the eye one unit up.
constexpr double kFocal = kH - kHorizon;
constexpr double kGridStep = 0.5;

void Sky(cairo_t* cr) {
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, kHorizon);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.020, 0.032, 0.045);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.050, 0.085, 0.110);
  cairo_set_source(cr, sky);
  cairo_rectangle(cr, 0, 0, kW, kHorizon);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);

  cairo_pattern_t* ground = cairo_pattern_create_linear(0, kHorizon, 0, kH);
  cairo_pattern_add_color_stop_rgb(ground, 0, 0.040, 0.070, 0.090);
  cairo_pattern_add_color_stop_rgb(ground, 1, 0.012, 0.020, 0.028);
  cairo_set_source(cr, ground);
  cairo_rectangle(cr, 0, kHorizon, kW, kH - kHorizon);
  cairo_fill(cr);
  cairo_pattern_destroy(ground);
}

// A soft band of light along the horizon, brightest in the middle.
void HorizonHaze(cairo_t* cr) {
  cairo_save(cr);
  cairo_translate(cr, kW / 2, kHorizon);
  cairo_scale(cr, 1.0, 0.16);
  cairo_pattern_t* haze = cairo_pattern_create_radial(0, 0, 0, 0, 0, 560);
  cairo_pattern_add_color_stop_rgba(haze, 0, 0.25, 0.75, 0.90, 0.20);
  cairo_pattern_add_color_stop_rgba(haze, 0.5, 0.20, 0.60, 0.75, 0.07);
  cairo_pattern_add_color_stop_rgba(haze, 1, 0.20, 0.60, 0.75, 0.0);
  cairo_set_source(cr, haze);
  CirclePath(cr, 0, 0, 560);
  cairo_fill(cr);
  cairo_pattern_destroy(haze);
  cairo_restore(cr);
}

// A fixed pseudo-random value in 0..1 for an integer, so the hills never change.
double Hash01(int n, int salt) {
  uint32_t h = static_cast<uint32_t>(n) * 2654435761u ^ static_cast<uint32_t>(salt) * 40503u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return static_cast<double>(h & 0xFFFF) / 65535.0;
}

// One range of faceted hills along the horizon: straight segments between peaks, taller
// towards the sides so the middle of the view stays open.
void Ridge(cairo_t* cr, double step, double height, int salt, Rgb fill, double edge_alpha) {
  cairo_new_path(cr);
  cairo_move_to(cr, 0, kHorizon);
  const int points = static_cast<int>(kW / step) + 1;
  for (int i = 0; i <= points; ++i) {
    const double x = (i + 0.7 * (Hash01(i, salt + 1) - 0.5)) * step;
    const double side = std::abs(x / kW - 0.5) * 2;  // 0 in the middle, 1 at the edges
    // Peaks and saddles take turns, which reads as a mountain range rather than noise.
    const double roll = Hash01(i, salt);
    const double shape = i % 2 == 0 ? 0.55 + 0.45 * roll : 0.15 + 0.35 * roll;
    const double h = height * (0.25 + 0.75 * side) * shape;
    cairo_line_to(cr, x, kHorizon - h);
  }
  cairo_line_to(cr, kW, kHorizon);
  cairo_close_path(cr);
  SetColour(cr, fill, 1.0);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  SetColour(cr, colour::kTeal, edge_alpha);
  cairo_stroke(cr);
}

// A sprinkle of faint stars, denser high up where the haze is thin.
void Stars(cairo_t* cr) {
  for (int i = 0; i < 140; ++i) {
    const double x = Hash01(i, 11) * kW;
    const double y = Hash01(i, 12) * Hash01(i, 13) * (kHorizon - 50);
    const double bright = Hash01(i, 14);
    cairo_rectangle(cr, std::floor(x), std::floor(y), 1, 1);
    SetColour(cr, bright > 0.9 ? colour::kIce : colour::kFrost, 0.10 + 0.35 * bright * bright);
    cairo_fill(cr);
  }
}

void Hills(cairo_t* cr) {
  Ridge(cr, 22, 46, 7, {0.040, 0.068, 0.088}, 0.16);
  Ridge(cr, 38, 30, 3, {0.026, 0.045, 0.060}, 0.30);
}

void GroundGrid(cairo_t* cr) {
  cairo_save(cr);
  cairo_rectangle(cr, 0, kHorizon + 1, kW, kH - kHorizon);
  cairo_clip(cr);
  // Lines across the view, fading with distance.
  for (int k = 2; k < 160; ++k) {
    const double z = k * kGridStep;
    const double y = std::round(kHorizon + kFocal / z) + 0.5;
    cairo_move_to(cr, 0, y);
    cairo_line_to(cr, kW, y);
    SetColour(cr, colour::kTeal, 0.20 * std::min(1.0, 2.2 / z));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  // Lines running away from the eye, all meeting at the vanishing point.
  for (int i = -80; i <= 80; ++i) {
    const double lateral = i * kGridStep;
    cairo_move_to(cr, kW / 2 + kFocal * lateral / 0.9, kHorizon + kFocal / 0.9);
    cairo_line_to(cr, kW / 2, kHorizon);
  }
  cairo_pattern_t* fade = cairo_pattern_create_linear(0, kHorizon, 0, kH);
  cairo_pattern_add_color_stop_rgba(fade, 0, 0.15, 0.58, 0.68, 0.0);
  cairo_pattern_add_color_stop_rgba(fade, 0.25, 0.15, 0.58, 0.68, 0.07);
  cairo_pattern_add_color_stop_rgba(fade, 1, 0.15, 0.58, 0.68, 0.22);
  cairo_set_source(cr, fade);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_pattern_destroy(fade);
  cairo_restore(cr);

  cairo_move_to(cr, 0, kHorizon + 0.5);
  cairo_line_to(cr, kW, kHorizon + 0.5);
  GlowStroke(cr, colour::kCyan, 1.0, 0.18, 0.8);
  cairo_new_path(cr);
}

// Fine horizontal scan lines, as on a display glass.
void ScanLines(cairo_t* cr) {
  for (double y = 0; y < kH; y += 3) cairo_rectangle(cr, 0, y, kW, 1);
  SetColour(cr, {0, 0, 0}, 0.16);
  cairo_fill(cr);
}

void Vignette(cairo_t* cr) {
  cairo_save(cr);
  cairo_translate(cr, kW / 2, kH / 2);
  cairo_scale(cr, 1.0, kH / kW * 1.25);
  cairo_pattern_t* v = cairo_pattern_create_radial(0, 0, kW * 0.25, 0, 0, kW * 0.62);
  cairo_pattern_add_color_stop_rgba(v, 0, 0, 0, 0, 0.0);
  cairo_pattern_add_color_stop_rgba(v, 0.6, 0, 0, 0, 0.35);
  cairo_pattern_add_color_stop_rgba(v, 1, 0, 0, 0, 0.75);
  cairo_set_source(cr, v);
  cairo_restore(cr);
  cairo_paint(cr);
  cairo_pattern_destroy(v);
}

// A thin inner frame with corner brackets and edge ticks: the glass of the cockpit display.
void Frame(cairo_t* cr) {
  constexpr double kInset = 14.5;
  cairo_rectangle(cr, kInset, kInset, kW - 2 * kInset, kH - 2 * kInset);
  cairo_set_line_width(cr, 1);
  SetColour(cr, colour::kTeal, 0.10);
  cairo_stroke(cr);
  CornerBrackets(cr, kInset, kInset, kW - 2 * kInset, kH - 2 * kInset, 26, colour::kTeal, 0.45);
  for (int i = 1; i < 32; ++i) {
    const double x = std::round(i * kW / 32) + 0.5;
    const double len = i % 4 == 0 ? 7 : 3;
    cairo_move_to(cr, x, kInset);
    cairo_line_to(cr, x, kInset + len);
    cairo_move_to(cr, x, kH - kInset);
    cairo_line_to(cr, x, kH - kInset - len);
  }
  for (int i = 1; i < 20; ++i) {
    const double y = std::round(i * kH / 20) + 0.5;
    const double len = i % 5 == 0 ? 7 : 3;
    cairo_move_to(cr, kInset, y);
    cairo_line_to(cr, kInset + len, y);
    cairo_move_to(cr, kW - kInset, y);
    cairo_line_to(cr, kW - kInset - len, y);
  }
  SetColour(cr, colour::kTeal, 0.35);
  cairo_stroke(cr);
}

// Small read-outs in the lower corners (the pages' headings own the top), barely there.
void Readouts(cairo_t* cr) {
  const Font font{kMono, false, 9};
  const Rgb c = colour::kSteel;
  DrawText(cr, font, 24, kH - 25, "VTR-01  FIELD LINK", Align::kLeft, c, 0.45, 1.0);
  DrawText(cr, font, kW - 24, kH - 25, "62.5 Hz", Align::kRight, c, 0.45, 1.0);
}

}  // namespace

void DrawBackdrop(cairo_t* cr) {
  Sky(cr);
  Stars(cr);
  HorizonHaze(cr);
  Hills(cr);
  GroundGrid(cr);
  ScanLines(cr);
  Vignette(cr);
  Frame(cr);
  Readouts(cr);
}

}  // namespace artgen
