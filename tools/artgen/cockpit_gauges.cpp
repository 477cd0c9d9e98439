// The gauge cluster's pictures: the frame laid over the central window (reticle, reading marks,
// roll index, heading lubber line), the speed read-out box, and the compass strip.
#include <cmath>
#include <cstdio>
#include <numbers>

#include "canvas.h"
#include "cockpit_kit.h"
#include "pictures.h"

namespace artgen {

using namespace cockpit;

namespace {

// The frame picture lies at (307, 75) on the screen; these are its own pixels.
constexpr double kPivotX = 195.5;  // the ladder turns about screen (502, 269)
constexpr double kPivotY = 194.5;
constexpr double kWindowLeft = 28;  // the ladder's window, screen x 335 to 670
constexpr double kWindowRight = 363;
constexpr double kWindowBottom = 389;
constexpr double kSpeedRail = 21.5;  // just right of the speed ticks, which end at screen x 326
constexpr double kStripLeft = 74;    // heading strip, screen (381, 441), 241 x 20
constexpr double kStripTop = 366;
constexpr double kStripWidth = 241;
constexpr double kStripHeight = 20;
// The strip cell's middle pixel (120 of 241) lands on screen x 501: heading 0 shows there.
constexpr double kHeadingMarkX = kStripLeft + 120.5;

// Compass strip: pixel of heading 0 (its centre under the lubber line) and pixels per degree.
constexpr double kNorthX = 1029.5;
constexpr double kPixelsPerDegree = 1648.0 / 360.0;

// Dark under the bright marks keeps them readable over a bright sky or ground.
void Backing(cairo_t* cr, double width) {
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, width);
  SetColour(cr, kDeep, 0.75);
  cairo_stroke_preserve(cr);
  cairo_restore(cr);
}

void Reticle(cairo_t* cr) {
  cairo_new_path(cr);
  cairo_move_to(cr, kPivotX - 34, kPivotY);
  cairo_line_to(cr, kPivotX - 14, kPivotY);
  cairo_line_to(cr, kPivotX - 7, kPivotY + 8);
  cairo_line_to(cr, kPivotX, kPivotY);
  cairo_line_to(cr, kPivotX + 7, kPivotY + 8);
  cairo_line_to(cr, kPivotX + 14, kPivotY);
  cairo_line_to(cr, kPivotX + 34, kPivotY);
  Backing(cr, 4.5);
  GlowStroke(cr, colour::kIce, 1.5, 1.0, 0.9);
  cairo_new_path(cr);
  CirclePath(cr, kPivotX, kPivotY, 1.6);
  SetColour(cr, colour::kIce, 1.0);
  cairo_fill(cr);
}

// A fixed roll scale over the window: ticks every 10 degrees to 30 each way, an index at the top.
void RollScale(cairo_t* cr) {
  constexpr double r = 176;
  cairo_new_path(cr);
  cairo_arc(cr, kPivotX, kPivotY, r, -std::numbers::pi / 2 - 0.56, -std::numbers::pi / 2 + 0.56);
  GlowStroke(cr, colour::kTeal, 1.0, 0.75, 0.4);
  for (int deg = -30; deg <= 30; deg += 10) {
    const double a = (deg - 90) * std::numbers::pi / 180;
    const double len = deg % 30 == 0 ? 8 : 5;
    LitLine(cr, kPivotX + r * std::cos(a), kPivotY + r * std::sin(a),
            kPivotX + (r + len) * std::cos(a), kPivotY + (r + len) * std::sin(a), colour::kCyan,
            1.0, 0.9, 0.4);
  }
  Arrowhead(cr, kPivotX, kPivotY - r + 9, 0, -1, 7, colour::kIce, 1.0);
}

// The window's corners, so the moving ladder reads as framed glass: long legs down the sides,
// short ones along the top and bottom, which stop before the altitude brackets (screen x 344 to
// 386 and 618 to 659, over the window's whole height).
void WindowCorners(cairo_t* cr) {
  cairo_new_path(cr);
  constexpr double kDown = 16;
  constexpr double kAcross = 6;
  const double xs[2] = {kWindowLeft, kWindowRight};
  const double across[2] = {kWindowLeft + kAcross, kWindowRight - kAcross};
  const double ys[2] = {0.5, kWindowBottom - 0.5};
  const double down[2] = {kDown, -kDown};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      cairo_move_to(cr, across[i], ys[j]);
      cairo_line_to(cr, xs[i], ys[j]);
      cairo_line_to(cr, xs[i], ys[j] + down[j]);
    }
  }
  GlowStroke(cr, colour::kTeal, 1.2, 0.85, 0.6);
  cairo_new_path(cr);
}

}  // namespace

void DrawMeterFrame(cairo_t* cr) {
  WindowCorners(cr);
  RollScale(cr);
  Reticle(cr);
  // The speed scale's rail. Between it and the left altitude bracket one double mark points at
  // both scales' reading line; the right bracket has its own outside the window.
  LitLine(cr, kSpeedRail, 4, kSpeedRail, 368, colour::kTeal, 1.0, 0.8, 0.4);
  Arrowhead(cr, kSpeedRail + 8, kPivotY - 0.5, -1, 0, 6, colour::kIce, 1.0);
  Arrowhead(cr, kSpeedRail + 8, kPivotY - 0.5, 1, 0, 6, colour::kIce, 1.0);
  Arrowhead(cr, kWindowRight + 9, kPivotY, -1, 0, 8, colour::kIce, 1.0);
  Caption(cr, 2, 382, "SPD", Align::kLeft, colour::kFrost, 0.95, 9);
  // Outside the window, where no altitude tick or label passes.
  Caption(cr, kWindowRight + 5, 10, "ALT", Align::kLeft, colour::kFrost, 0.95, 9);
  // Heading strip: a thin frame, the lubber line over the ticks only (the letters and numbers
  // above them pass under the caret) and the caret above the strip.
  cairo_new_path(cr);
  cairo_rectangle(cr, kStripLeft - 0.5, kStripTop - 0.5, kStripWidth + 1, kStripHeight + 1);
  SetColour(cr, colour::kTeal, 0.8);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  LitLine(cr, kHeadingMarkX, kStripTop + 13, kHeadingMarkX, kStripTop + kStripHeight - 1,
          colour::kIce, 1.0, 1.0, 0.6);
  Arrowhead(cr, kHeadingMarkX, kStripTop - 9, 0, 1, 7, colour::kIce, 1.0);
  // Below the window: left of the strip the altitude labels pass.
  Caption(cr, kStripLeft, kStripTop + 28.5, "HDG", Align::kLeft, colour::kFrost, 0.95, 7.5);
}

// The speed read-out: a box for the number, its unit, and a pointer at the scale's reading line.
void DrawSpeedBox(cairo_t* cr) {
  cairo_new_path(cr);
  cairo_move_to(cr, 0.5, 0.5);
  cairo_line_to(cr, 66, 0.5);
  cairo_line_to(cr, 77, 6.5);
  cairo_line_to(cr, 66, 12.5);
  cairo_line_to(cr, 66, 17.5);
  cairo_line_to(cr, 0.5, 17.5);
  cairo_close_path(cr);
  Glass(cr, 0.92, colour::kCyan, 0.95);
  cairo_new_path(cr);
  Caption(cr, 63, 15, "km/h", Align::kRight, colour::kFrost, 0.95, 7.5);
}

// A horizontal compass: 1648 pixels a turn, heading 0 under the lubber line at x 1029.5 with N,
// E at +90 degrees, S at +-180, W at -90; ticks every 5 degrees, numbers every 30.
void DrawCompassStrip(cairo_t* cr) {
  const double width = cairo_image_surface_get_width(cairo_get_target(cr));
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 0, width, 20);
  SetColour(cr, kDeep, 0.55);
  cairo_fill(cr);
  LitLine(cr, 0, 19.5, width, 19.5, colour::kTeal, 1.0, 0.8, 0);
  const int first = static_cast<int>(std::floor(-kNorthX / kPixelsPerDegree / 5)) * 5;
  const int last = static_cast<int>(std::ceil((width - kNorthX) / kPixelsPerDegree / 5)) * 5;
  for (int deg = first; deg <= last; deg += 5) {
    const double x = kNorthX + deg * kPixelsPerDegree;
    const bool ten = deg % 10 == 0;
    const double top = ten ? 12 : 15.5;
    LitLine(cr, x, top, x, 19.5, ten ? colour::kCyan : colour::kTeal, 1.0, ten ? 0.95 : 0.7, 0);
    if (deg % 30 != 0) continue;
    const int bearing = ((deg % 360) + 360) % 360;
    const char* cardinal = bearing == 0     ? "N"
                           : bearing == 90  ? "E"
                           : bearing == 180 ? "S"
                           : bearing == 270 ? "W"
                                            : nullptr;
    if (cardinal) {
      DrawText(cr, {kSans, true, 10}, x, 10, cardinal, Align::kCenter, colour::kIce, 1.0);
    } else {
      char label[4];
      std::snprintf(label, sizeof label, "%02d", bearing / 10);
      DrawText(cr, {kCondensed, true, 9}, x, 9.5, label, Align::kCenter, colour::kFrost, 0.95);
    }
  }
}

}  // namespace artgen
