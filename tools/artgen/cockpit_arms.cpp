// The weapon panels' pictures: the slot strips (188 x 39 cells: columns ready and empty, rows by
// weapon kind: gun, smoke, two empty mounts), the selection marks of each side, and the
// weapon-status window (220 x 100 cells: columns normal, low, empty; the same rows).
// The game writes each slot's count into the strip's right end, from x 125 (left panel) or
// 130 (right panel), in a 24-pixel face; the strips leave that room clear.
#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "cockpit_kit.h"
#include "pictures.h"

namespace artgen {

using namespace cockpit;

namespace {

constexpr double kStripW = 188;
constexpr double kStripH = 39;
constexpr double kStatusW = 220;
constexpr double kStatusH = 100;

struct Weapon {
  const char* name;
  const char* detail;
  bool mounted;
};
// By kind: 0 gun, 1 smoke discharger, 2 and 3 empty mounts.
constexpr Weapon kWeapons[4] = {{"MG-20", "20mm AUTO", true},
                                {"SMOKE", "DISCHARGER", true},
                                {"------", "NO MOUNT", false},
                                {"------", "NO MOUNT", false}};

// A small gun: receiver, barrel and magazine, `s` pixels a unit, muzzle to the right.
void GunIcon(cairo_t* cr, double x, double y, double s, Rgb c, double alpha) {
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y - 2 * s, 9 * s, 4 * s);                   // receiver
  cairo_rectangle(cr, x + 9 * s, y - 0.8 * s, 10 * s, 1.6 * s);      // barrel
  cairo_rectangle(cr, x + 3 * s, y + 2 * s, 2.6 * s, 3.4 * s);       // magazine
  cairo_rectangle(cr, x + 18.5 * s, y - 1.4 * s, 1.5 * s, 2.8 * s);  // muzzle brake
  SetColour(cr, c, alpha * 0.35);
  cairo_fill_preserve(cr);
  GlowStroke(cr, c, 0.9, alpha, 0.5);
  cairo_new_path(cr);
}

// A smoke discharger: a launcher tube with two puffs ahead of it.
void SmokeIcon(cairo_t* cr, double x, double y, double s, Rgb c, double alpha) {
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y - 2.2 * s, 10 * s, 4.4 * s);
  SetColour(cr, c, alpha * 0.35);
  cairo_fill_preserve(cr);
  GlowStroke(cr, c, 0.9, alpha, 0.5);
  cairo_new_path(cr);
  CirclePath(cr, x + 13.5 * s, y - 0.5 * s, 2.4 * s);
  CirclePath(cr, x + 18 * s, y - 1.8 * s, 3.0 * s);
  GlowStroke(cr, c, 0.9, alpha * 0.9, 0.5);
  cairo_new_path(cr);
}

void WeaponIcon(cairo_t* cr, int kind, double x, double y, double s, Rgb c, double alpha) {
  if (kind == 0) GunIcon(cr, x, y, s, c, alpha);
  if (kind == 1) SmokeIcon(cr, x, y, s, c, alpha);
}

// One strip: a plate cut on its outer lower corner (the list runs down and outward), the
// weapon's icon and name on the left, the count's box on the right.
void Strip(cairo_t* cr, double x, double y, int kind, bool empty, double outward) {
  const Weapon& w = kWeapons[kind];
  const double px = x + 2.5, py = y + 2.5, pw = kStripW - 5, ph = kStripH - 5, cut = 9;
  cairo_new_path(cr);
  cairo_new_sub_path(cr);
  if (outward < 0) {
    cairo_move_to(cr, px, py);
    cairo_line_to(cr, px + pw, py);
    cairo_line_to(cr, px + pw, py + ph);
    cairo_line_to(cr, px + cut, py + ph);
    cairo_line_to(cr, px, py + ph - cut);
  } else {
    cairo_move_to(cr, px, py);
    cairo_line_to(cr, px + pw, py);
    cairo_line_to(cr, px + pw, py + ph - cut);
    cairo_line_to(cr, px + pw - cut, py + ph);
    cairo_line_to(cr, px, py + ph);
  }
  cairo_close_path(cr);
  const Rgb edge = empty ? kAlert : w.mounted ? colour::kCyan : colour::kSteel;
  Glass(cr, 0.72, edge, 0.95);
  cairo_new_path(cr);
  // Count box: the game's digits go in here.
  cairo_rectangle(cr, x + 120.5, y + 5.5, 65, 28);
  SetColour(cr, colour::kTeal, w.mounted ? 0.55 : 0.3);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  const Rgb ink = empty ? kAlert : w.mounted ? colour::kIce : colour::kSteel;
  if (w.mounted) WeaponIcon(cr, kind, x + 9, y + 20, 1.2, empty ? kAlert : colour::kCyan, 0.95);
  const double textX = w.mounted ? x + 38 : x + 12;
  DrawText(cr, {kCondensed, true, 13}, textX, y + 19, w.name, Align::kLeft, ink, 1.0, 0.6);
  Caption(cr, textX, y + 31, empty ? "EMPTY" : w.detail, Align::kLeft,
          empty ? kAlert : colour::kFrost, 0.95, 8);
}

void DrawArmStrips(cairo_t* cr, double outward) {
  for (int kind = 0; kind < 4; ++kind) {
    for (int column = 0; column < 2; ++column) {
      // Only a mounted weapon can run dry; an empty mount looks the same in both columns.
      Strip(cr, column * kStripW, kind * kStripH, kind, column == 1 && kWeapons[kind].mounted,
            outward);
    }
  }
}

// The selection picture lies at (212, 458) on the left and (698, 458) on the right. The strips
// rest in rows 33 pixels apart, each 11 pixels further out, and slide between them along that
// diagonal, so the innermost a strip ever reaches is row 0's inner end: screen x 240 on the left,
// 781 on the right, in this picture 28 and 83. The marks keep inward of it: the bracket a few
// pixels in, beside the selected row (picture y 26 to 65), the arrow and the plate further in.
constexpr double kRow0EndLeft = 28;    // row 0's inner end in the left picture
constexpr double kRow0EndRight = 83;   // and in the right one
constexpr double kBracketGap = 4.5;    // from there inward to the bracket's line
constexpr double kSelectedTop = 28.5;  // the selected strip's plate, picture y
constexpr double kSelectedBottom = 62.5;

// The selection mark: a bracket on the inner side of the selected row with an arrow at it, and
// the arm's name on a plate beside them.
void DrawSelection(cairo_t* cr, bool left) {
  const double in = left ? 1 : -1;  // toward the plate, away from the strips
  // A place `fromEnd` pixels inward of row 0's inner end.
  const auto at = [&](double fromEnd) {
    return left ? kRow0EndLeft + fromEnd : kRow0EndRight - fromEnd;
  };
  const double bracketX = at(kBracketGap);
  // A thin glass plate behind the name keeps it readable over a bright sky or smoke; it runs
  // from beside the arrow to the picture's outer edge.
  const double plateNear = at(kBracketGap + 13);
  const double plateFar = left ? cairo_image_surface_get_width(cairo_get_target(cr)) - 1.5 : 0.5;
  cairo_new_path(cr);
  ChamferPath(cr, std::min(plateNear, plateFar), 28.5, std::fabs(plateFar - plateNear), 38, 6);
  Glass(cr, 0.55, colour::kTeal, 0.5);
  cairo_new_path(cr);
  cairo_move_to(cr, bracketX - 3 * in, kSelectedTop);
  cairo_line_to(cr, bracketX, kSelectedTop);
  cairo_line_to(cr, bracketX, kSelectedBottom);
  cairo_line_to(cr, bracketX - 3 * in, kSelectedBottom);
  GlowStroke(cr, colour::kCyan, 1.4, 1.0, 0.9);
  cairo_new_path(cr);
  Arrowhead(cr, bracketX + 10 * in, 45.5, -in, 0, 6, colour::kIce, 1.0);
  const double textX = plateNear + 4 * in;
  const Align align = left ? Align::kLeft : Align::kRight;
  DrawText(cr, {kCondensed, true, 13}, textX, 44, left ? "L-ARM" : "R-ARM", align, colour::kIce,
           1.0, 1.0);
  Caption(cr, textX, 57, "ARMED", align, colour::kCyan, 1.0, 8.5);
  LitLine(cr, textX, 61.5, textX + 40 * in, 61.5, colour::kTeal, 1.0, 0.8, 0.3);
  // Selection hints at the plate's outer end: the list moves up or down a place.
  const double hintX = plateFar - 9.5 * in;
  Arrowhead(cr, hintX, 37, 0, -1, 6, colour::kTeal, 0.9);
  Arrowhead(cr, hintX, 56, 0, 1, 6, colour::kTeal, 0.9);
  // Under the arrow, clear of the rows below the selected one.
  Caption(cr, bracketX + 10 * in, 78, "SEL", left ? Align::kLeft : Align::kRight, colour::kSteel,
          0.9, 8);
}

// One status window: a large view of the weapon with its figures and its state tag.
void StatusCell(cairo_t* cr, double x, double y, int kind, int warning) {
  const Weapon& w = kWeapons[kind];
  cairo_new_path(cr);
  ChamferPath(cr, x + 2.5, y + 2.5, kStatusW - 5, kStatusH - 5, 10);
  const Rgb state = warning == 2 ? kAlert : warning == 1 ? kWarn : colour::kCyan;
  Glass(cr, 0.72, w.mounted ? state : colour::kSteel, 0.95);
  cairo_new_path(cr);
  Caption(cr, x + 10, y + 15, "WEAPON STATUS", Align::kLeft, colour::kFrost, 0.95, 8);
  LitLine(cr, x + 8, y + 20.5, x + kStatusW - 8, y + 20.5, colour::kTeal, 1.0, 0.7, 0.3);
  if (!w.mounted) {
    DrawText(cr, {kCondensed, true, 16}, x + kStatusW / 2, y + 58, "NO WEAPON", Align::kCenter,
             colour::kSteel, 1.0, 2);
    Caption(cr, x + kStatusW / 2, y + 76, "MOUNT EMPTY", Align::kCenter, colour::kSteel, 0.9, 8);
    return;
  }
  const Rgb art = warning == 2 ? kAlert : colour::kCyan;
  WeaponIcon(cr, kind, x + 12, y + 52, 3.0, art, 0.95);
  DrawText(cr, {kCondensed, true, 15}, x + kStatusW - 10, y + 39, w.name, Align::kRight,
           colour::kIce, 1.0, 1);
  Caption(cr, x + kStatusW - 10, y + 51, w.detail, Align::kRight, colour::kFrost, 0.95, 8);
  Caption(cr, x + kStatusW - 10, y + 63, kind == 0 ? "CAP 2000" : "CAP 6", Align::kRight,
          colour::kFrost, 0.9, 8);
  const char* tag = warning == 2 ? "EMPTY - RELOAD" : warning == 1 ? "LOW AMMO" : "READY";
  const double tagW = TextWidth(cr, {kCondensed, true, 10}, tag, 1.2) + 14;
  cairo_new_path(cr);
  cairo_rectangle(cr, x + kStatusW - 10 - tagW + 0.5, y + 72.5, tagW, 16);
  SetColour(cr, state, 0.22);
  cairo_fill_preserve(cr);
  GlowStroke(cr, state, 1.0, 0.95, 0.5);
  cairo_new_path(cr);
  DrawText(cr, {kCondensed, true, 10}, x + kStatusW - 10 - tagW / 2, y + 84.5, tag, Align::kCenter,
           state, 1.0, 1.2);
}

}  // namespace

void DrawLeftArmStrips(cairo_t* cr) {
  DrawArmStrips(cr, -1);
}
void DrawRightArmStrips(cairo_t* cr) {
  DrawArmStrips(cr, 1);
}
void DrawLeftSelection(cairo_t* cr) {
  DrawSelection(cr, true);
}
void DrawRightSelection(cairo_t* cr) {
  DrawSelection(cr, false);
}

void DrawArmStatus(cairo_t* cr) {
  for (int kind = 0; kind < 4; ++kind) {
    for (int warning = 0; warning < 3; ++warning) {
      StatusCell(cr, warning * kStatusW, kind * kStatusH, kind, warning);
    }
  }
}

}  // namespace artgen
