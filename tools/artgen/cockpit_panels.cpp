// The cockpit's fixed panels: the screen flash of weapon fire, the radar scope, the link panel
// and its entry, the situation board, the machine diagram with its thruster overlay, and the
// AG-system plate. They never change in play but for the thruster overlay's fade.
#include <cmath>
#include <numbers>

#include "canvas.h"
#include "cockpit_kit.h"
#include "pictures.h"

namespace artgen {

using namespace cockpit;

namespace {

constexpr double kPi = std::numbers::pi;

double Rad(double degrees) {
  return degrees * kPi / 180.0;
}

}  // namespace

// Added over the view when a weapon fires: a warm wash rising from the two arms at the bottom
// corners, with a faint lift over the whole screen.
void DrawFlash(cairo_t* cr) {
  SetColour(cr, {0.85, 0.95, 1.0}, 0.22);
  cairo_paint(cr);
  for (const double x : {150.0, 874.0}) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(x, 640, 0, x, 640, 620);
    cairo_pattern_add_color_stop_rgba(glow, 0.0, 1.0, 0.96, 0.86, 0.95);
    cairo_pattern_add_color_stop_rgba(glow, 0.35, 1.0, 0.90, 0.70, 0.55);
    cairo_pattern_add_color_stop_rgba(glow, 1.0, 0.9, 0.95, 1.0, 0.0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
  }
}

// A round scope: range rings, bearing ticks, a fading sweep and the own machine at the centre.
void DrawRadar(cairo_t* cr) {
  constexpr double c = 70, r = 64;
  cairo_new_path(cr);
  CirclePath(cr, c, c, r);
  cairo_pattern_t* fill = cairo_pattern_create_radial(c, c, 0, c, c, r);
  cairo_pattern_add_color_stop_rgba(fill, 0, 0.04, 0.16, 0.20, 0.55);
  cairo_pattern_add_color_stop_rgba(fill, 1, 0.02, 0.07, 0.10, 0.80);
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  GlowStroke(cr, colour::kCyan, 1.4, 0.95, 0.8);

  // The sweep: a wedge that fades behind its leading edge.
  constexpr int kWedges = 24;
  for (int i = 0; i < kWedges; ++i) {
    const double a0 = Rad(-35 - 2.0 * (i + 1));
    const double a1 = Rad(-35 - 2.0 * i);
    cairo_new_path(cr);
    cairo_move_to(cr, c, c);
    cairo_arc(cr, c, c, r - 1, a0, a1);
    cairo_close_path(cr);
    SetColour(cr, colour::kCyan, 0.22 * (1.0 - i / static_cast<double>(kWedges)));
    cairo_fill(cr);
  }
  LitLine(cr, c, c, c + (r - 1) * std::cos(Rad(-35)), c + (r - 1) * std::sin(Rad(-35)),
          colour::kCyan, 1.0, 0.8);

  for (const double ring : {r / 3, 2 * r / 3}) {
    cairo_new_path(cr);
    CirclePath(cr, c, c, ring);
    SetColour(cr, colour::kTeal, 0.65);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  LitLine(cr, c - r + 4, c, c + r - 4, c, colour::kTeal, 0.8, 0.45, 0);
  LitLine(cr, c, c - r + 4, c, c + r - 4, colour::kTeal, 0.8, 0.45, 0);
  for (int deg = 0; deg < 360; deg += 10) {
    const double len = deg % 90 == 0 ? 7 : deg % 30 == 0 ? 5 : 3;
    const double a = Rad(deg - 90);
    LitLine(cr, c + r * std::cos(a), c + r * std::sin(a), c + (r - len) * std::cos(a),
            c + (r - len) * std::sin(a), colour::kCyan, 1.0, 0.85, 0);
  }
  Caption(cr, c, 20, "N", Align::kCenter, colour::kIce, 0.95, 9);
  // The own machine: a small arrow pointing ahead.
  cairo_new_path(cr);
  cairo_move_to(cr, c, c - 6);
  cairo_line_to(cr, c + 4.5, c + 5);
  cairo_line_to(cr, c, c + 2.5);
  cairo_line_to(cr, c - 4.5, c + 5);
  cairo_close_path(cr);
  GlowStroke(cr, colour::kIce, 0.8, 0.9, 0.8);
  SetColour(cr, colour::kIce, 0.95);
  cairo_fill(cr);
  CornerBrackets(cr, 2, 2, 136, 136, 10, colour::kTeal, 0.8);
  Caption(cr, 4, 136, "RDR", Align::kLeft, colour::kFrost, 0.95, 9);
  Caption(cr, 136, 136, "2.0 km", Align::kRight, colour::kFrost, 0.9, 8);
}

// The link panel's frame; its one entry (id.png) sits at (6, 44) inside it.
void DrawConnect(cairo_t* cr) {
  cairo_new_path(cr);
  ChamferPath(cr, 0.5, 0.5, 149, 71, 8);
  Glass(cr, 0.60, colour::kTeal, 0.9);
  cairo_new_path(cr);
  Caption(cr, 8, 15, "DATA LINK", Align::kLeft, colour::kIce, 1.0, 10);
  // Signal strength: four bars, three lit.
  for (int i = 0; i < 4; ++i) {
    cairo_new_path(cr);
    cairo_rectangle(cr, 120 + 6 * i, 14 - 3 * (i + 1), 4, 3 * (i + 1));
    SetColour(cr, i < 3 ? colour::kCyan : colour::kSteel, i < 3 ? 0.95 : 0.5);
    cairo_fill(cr);
  }
  LitLine(cr, 6, 20.5, 143, 20.5, colour::kTeal, 1.0, 0.7, 0.3);
  Caption(cr, 8, 34, "NET 01", Align::kLeft, colour::kFrost, 0.9, 8);
  Caption(cr, 142, 34, "1 NODE", Align::kRight, colour::kFrost, 0.9, 8);
  cairo_new_path(cr);
  cairo_rectangle(cr, 4.5, 42.5, 103, 23);
  SetColour(cr, colour::kTeal, 0.5);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_new_path(cr);
  CirclePath(cr, 118, 54, 3);
  GlowStroke(cr, colour::kCyan, 1.0, 0.9, 1.0);
  SetColour(cr, colour::kCyan, 1.0);
  cairo_fill(cr);
  Caption(cr, 125, 58, "OK", Align::kLeft, colour::kCyan, 1.0, 9);
}

// The link entry: the player's own call sign.
void DrawLinkId(cairo_t* cr) {
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 0, 100, 20);
  SetColour(cr, colour::kCyan, 0.10);
  cairo_fill(cr);
  Arrowhead(cr, 4, 10, 1, 0, 6, colour::kCyan, 1.0);
  DrawText(cr, {kCondensed, true, 12}, 14, 14.5, "VTR-01", Align::kLeft, colour::kIce, 1.0, 0.8);
  cairo_new_path(cr);
  cairo_rectangle(cr, 64.5, 4.5, 31, 11);
  SetColour(cr, colour::kCyan, 0.85);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  Caption(cr, 80, 13, "LEAD", Align::kCenter, colour::kCyan, 1.0, 7.5);
}

// The situation board in the top-right corner.
void DrawSituation(cairo_t* cr) {
  cairo_new_path(cr);
  ChamferPath(cr, 0.5, 0.5, 113, 31, 6);
  Glass(cr, 0.60, colour::kTeal, 0.9);
  cairo_new_path(cr);
  Caption(cr, 7, 11, "SITUATION", Align::kLeft, colour::kFrost, 0.95, 8);
  cairo_new_path(cr);
  CirclePath(cr, 103, 8, 2.5);
  SetColour(cr, colour::kCyan, 1.0);
  cairo_fill(cr);
  DrawText(cr, {kCondensed, true, 12}, 7, 26, "FIELD PATROL", Align::kLeft, colour::kIce, 1.0, 0.6);
}

namespace {

// The machine seen from the front, as outlines: head, torso, shoulders, arms with their weapon
// mounts, waist and legs.
void MachinePath(cairo_t* cr) {
  // Head and visor.
  ChamferPath(cr, 90, 24, 20, 16, 4);
  // Torso: a chest that narrows to the waist.
  cairo_new_sub_path(cr);
  cairo_move_to(cr, 76, 44);
  cairo_line_to(cr, 124, 44);
  cairo_line_to(cr, 118, 88);
  cairo_line_to(cr, 82, 88);
  cairo_close_path(cr);
  ChamferPath(cr, 86, 90, 28, 14, 3);  // waist
  for (const double s : {-1.0, 1.0}) {
    const double cx = 100 + s * 38;  // shoulder centre
    // Shoulder block.
    ChamferPath(cr, cx - 12, 40, 24, 20, 5);
    // Upper arm and forearm with its weapon mount.
    cairo_new_sub_path(cr);
    cairo_rectangle(cr, cx - 6, 62, 12, 24);
    ChamferPath(cr, cx - 8, 88, 16, 30, 4);
    cairo_new_sub_path(cr);
    cairo_rectangle(cr, cx + s * 8 - (s > 0 ? 0 : 5), 94, 5, 26);  // barrel along the forearm
    // Thigh, knee, shin and foot.
    const double lx = 100 + s * 13;
    ChamferPath(cr, lx - 9, 106, 18, 30, 4);
    cairo_new_sub_path(cr);
    cairo_rectangle(cr, lx - 6, 137, 12, 8);
    ChamferPath(cr, lx - 9, 146, 18, 30, 4);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, lx - 12, 184);
    cairo_line_to(cr, lx + 12, 184);
    cairo_line_to(cr, lx + 9, 177);
    cairo_line_to(cr, lx - 9, 177);
    cairo_close_path(cr);
  }
}

// Thruster nozzles: two on the back pack, showing between the arms and the chest, and one
// under each calf. Back-pack flames are long, calf flames short.
struct Nozzle {
  double x, y, length, width;
};
constexpr Nozzle kNozzles[] = {
    {72, 64, 64, 7}, {128, 64, 64, 7}, {87, 178, 18, 6}, {113, 178, 18, 6}};

}  // namespace

void DrawMachineDiagram(cairo_t* cr) {
  CornerBrackets(cr, 2, 2, 196, 192, 12, colour::kTeal, 0.8);
  Caption(cr, 8, 13, "FRAME", Align::kLeft, colour::kIce, 1.0, 9);
  Caption(cr, 192, 13, "VTR-01", Align::kRight, colour::kFrost, 0.9, 8);
  // The back-pack nozzles peek out beside the shoulders.
  for (const Nozzle& n : kNozzles) {
    cairo_new_path(cr);
    CirclePath(cr, n.x, n.y, 3);
    GlowStroke(cr, colour::kTeal, 1.0, 0.8, 0.4);
  }
  cairo_new_path(cr);
  MachinePath(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  SetColour(cr, {0.10, 0.35, 0.42}, 0.35);
  cairo_fill_preserve(cr);
  GlowStroke(cr, colour::kCyan, 1.0, 0.95, 0.6);
  cairo_new_path(cr);
  // Visor and chest core.
  cairo_rectangle(cr, 93, 30, 14, 3);
  SetColour(cr, colour::kIce, 0.95);
  cairo_fill(cr);
  cairo_new_path(cr);
  CirclePath(cr, 100, 62, 4);
  GlowStroke(cr, colour::kCyan, 1.0, 0.9, 1.0);
  Caption(cr, 34, 134, "L", Align::kCenter, colour::kFrost, 0.95, 9);
  Caption(cr, 166, 134, "R", Align::kCenter, colour::kFrost, 0.95, 9);
  LitLine(cr, 8, 186.5, 60, 186.5, colour::kTeal, 1.0, 0.7, 0.3);
  LitLine(cr, 140, 186.5, 192, 186.5, colour::kTeal, 1.0, 0.7, 0.3);
  Caption(cr, 100, 195, "ALL SYSTEMS NOMINAL", Align::kCenter, colour::kFrost, 0.9, 7.5);
}

// Drawn under the diagram while the machine thrusts: flames from the back pack and the calves.
void DrawThrusterOverlay(cairo_t* cr) {
  for (const Nozzle& n : kNozzles) {
    const double x = n.x, y = n.y, length = n.length, width = n.width;
    cairo_new_path(cr);
    cairo_move_to(cr, x - width, y);
    cairo_curve_to(cr, x - width, y + length * 0.5, x - 1.5, y + length * 0.8, x, y + length);
    cairo_curve_to(cr, x + 1.5, y + length * 0.8, x + width, y + length * 0.5, x + width, y);
    cairo_close_path(cr);
    BlurGlow(cr, 5, kExhaust, 0.75);
    cairo_pattern_t* flame = cairo_pattern_create_linear(0, y, 0, y + length);
    cairo_pattern_add_color_stop_rgba(flame, 0, 1.0, 0.98, 0.90, 1.0);
    cairo_pattern_add_color_stop_rgba(flame, 0.3, kExhaust.r, kExhaust.g, kExhaust.b, 0.95);
    cairo_pattern_add_color_stop_rgba(flame, 1, 1.0, 0.35, 0.10, 0.0);
    cairo_set_source(cr, flame);
    cairo_fill(cr);
    cairo_new_path(cr);
    CirclePath(cr, x, y, 4);
    SetColour(cr, {1.0, 0.98, 0.9}, 1.0);
    cairo_fill(cr);
  }
  Caption(cr, 192, 176, "THRUST", Align::kRight, kExhaust, 1.0, 8);
}

// The anti-gravity system plate: generator output and balance, all in the green.
void DrawAgSystem(cairo_t* cr) {
  cairo_new_path(cr);
  ChamferPath(cr, 0.5, 0.5, 139, 79, 8);
  Glass(cr, 0.60, colour::kTeal, 0.9);
  cairo_new_path(cr);
  Caption(cr, 8, 14, "A.G. SYSTEM", Align::kLeft, colour::kIce, 1.0, 10);
  Caption(cr, 132, 14, "ACTIVE", Align::kRight, colour::kCyan, 1.0, 8);
  LitLine(cr, 6, 19.5, 133, 19.5, colour::kTeal, 1.0, 0.7, 0.3);
  const struct {
    const char* label;
    int lit;
    double y;
  } kBars[] = {{"GEN", 8, 32}, {"FLD", 7, 46}, {"CAP", 9, 60}};
  for (const auto& bar : kBars) {
    Caption(cr, 8, bar.y + 3, bar.label, Align::kLeft, colour::kFrost, 0.95, 8);
    for (int i = 0; i < 10; ++i) {
      cairo_new_path(cr);
      cairo_rectangle(cr, 32 + 9.5 * i, bar.y - 4, 7.5, 7);
      const bool lit = i < bar.lit;
      SetColour(cr, lit ? colour::kCyan : colour::kSteel, lit ? 0.85 : 0.35);
      cairo_fill(cr);
    }
  }
  Caption(cr, 132, 75, "BAL 0.00", Align::kRight, colour::kFrost, 0.9, 7.5);
}

}  // namespace artgen
