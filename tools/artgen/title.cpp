// The title art (title.png, 512 x 600): the VANTOREL logo, a subtitle, and the machine itself
// in line-art inside a targeting ring. The game draws it on the right half of the title screen
// and puts the three menu items over its lower part, so the band y 380..560 stays empty.
#include <cmath>
#include <numbers>
#include <span>

#include "canvas.h"
#include "pictures.h"

namespace artgen {

namespace {

constexpr double kCentreX = 256;

struct Pt {
  double x, y;
};

// ---- logo ----------------------------------------------------------------------------------

constexpr Font kLogoFont{kSans, true, 64};
constexpr double kLogoBaseline = 108;
constexpr double kLogoTracking = 7;

void Logo(cairo_t* cr) {
  cairo_new_path(cr);
  TextPath(cr, kLogoFont, kCentreX, kLogoBaseline, "VANTOREL", Align::kCenter, kLogoTracking);
  // A wide soft bloom and a tight bright one under the letters.
  BlurGlow(cr, 9, colour::kCyan, 0.55);
  BlurGlow(cr, 3, colour::kCyan, 0.45);

  // The letters go in a group so the cuts below take out only the letters, not the glow.
  cairo_push_group(cr);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, kLogoBaseline - 48, 0, kLogoBaseline);
  cairo_pattern_add_color_stop_rgb(fill, 0, 0.97, 1.00, 1.00);
  cairo_pattern_add_color_stop_rgb(fill, 0.55, 0.72, 0.93, 1.00);
  cairo_pattern_add_color_stop_rgb(fill, 1, 0.25, 0.72, 0.88);
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  cairo_set_line_width(cr, 1);
  SetColour(cr, colour::kCyan, 0.9);
  cairo_stroke(cr);
  // Two thin cuts through the letters give the logo its machined look.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_rectangle(cr, 0, kLogoBaseline - 22, 512, 2);
  cairo_rectangle(cr, 0, kLogoBaseline - 16, 512, 1);
  cairo_fill(cr);
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
}

// Rules above and below the logo, with the subtitle between the lower pair.
void LogoRules(cairo_t* cr) {
  const double half = TextWidth(cr, kLogoFont, "VANTOREL", kLogoTracking) / 2;
  const double left = kCentreX - half;
  const double right = kCentreX + half;
  cairo_new_path(cr);
  cairo_move_to(cr, left + 40, 30.5);
  cairo_line_to(cr, right - 40, 30.5);
  GlowStroke(cr, colour::kTeal, 1.0, 0.8, 0.6);
  cairo_new_path(cr);
  for (const double x : {left + 40, right - 40}) {
    cairo_rectangle(cr, x - 2, 28.5, 4, 4);
  }
  SetColour(cr, colour::kCyan, 0.9);
  cairo_fill(cr);

  const Font sub{kCondensed, true, 13};
  const char* subtitle = "ARMORED FRAME TACTICS";
  constexpr double kSubBaseline = 138;
  const double sub_half = TextWidth(cr, sub, subtitle, 5) / 2;
  DrawText(cr, sub, kCentreX, kSubBaseline, subtitle, Align::kCenter, colour::kFrost, 0.95, 5);
  cairo_new_path(cr);
  cairo_move_to(cr, left, kSubBaseline - 4.5);
  cairo_line_to(cr, kCentreX - sub_half - 14, kSubBaseline - 4.5);
  cairo_move_to(cr, kCentreX + sub_half + 14, kSubBaseline - 4.5);
  cairo_line_to(cr, right, kSubBaseline - 4.5);
  GlowStroke(cr, colour::kTeal, 1.0, 0.8, 0.6);
  cairo_new_path(cr);
}

// ---- targeting ring ------------------------------------------------------------------------

constexpr Pt kRing{kCentreX, 268};
constexpr double kRingR = 100;

void Ring(cairo_t* cr) {
  constexpr double kDeg = std::numbers::pi / 180;
  // Faint disc so the machine stands on something.
  cairo_pattern_t* disc =
      cairo_pattern_create_radial(kRing.x, kRing.y, 0, kRing.x, kRing.y, kRingR);
  cairo_pattern_add_color_stop_rgba(disc, 0, 0.10, 0.35, 0.45, 0.22);
  cairo_pattern_add_color_stop_rgba(disc, 1, 0.05, 0.15, 0.20, 0.05);
  cairo_set_source(cr, disc);
  CirclePath(cr, kRing.x, kRing.y, kRingR);
  cairo_fill(cr);
  cairo_pattern_destroy(disc);

  cairo_new_path(cr);
  CirclePath(cr, kRing.x, kRing.y, kRingR);
  GlowStroke(cr, colour::kTeal, 1.0, 0.55, 0.5);
  cairo_new_path(cr);
  // Brighter arcs at the four diagonals, like a lock-on frame.
  for (int q = 0; q < 4; ++q) {
    const double mid = (45 + 90 * q) * kDeg;
    cairo_new_sub_path(cr);
    cairo_arc(cr, kRing.x, kRing.y, kRingR + 6, mid - 16 * kDeg, mid + 16 * kDeg);
  }
  GlowStroke(cr, colour::kCyan, 1.6, 0.9, 1.0);
  cairo_new_path(cr);
  // Ticks every ten degrees, longer every thirty.
  for (int d = 0; d < 360; d += 10) {
    const double a = d * kDeg;
    const double inner = kRingR - (d % 30 == 0 ? 9 : 4);
    cairo_move_to(cr, kRing.x + inner * std::cos(a), kRing.y + inner * std::sin(a));
    cairo_line_to(cr, kRing.x + kRingR * std::cos(a), kRing.y + kRingR * std::sin(a));
  }
  cairo_set_line_width(cr, 1);
  SetColour(cr, colour::kTeal, 0.8);
  cairo_stroke(cr);
  // Cross-hair stubs outside the ring; none below, where the menu starts.
  const Pt dirs[] = {{1, 0}, {-1, 0}, {0, -1}};
  for (const Pt& d : dirs) {
    cairo_move_to(cr, kRing.x + d.x * (kRingR + 10), kRing.y + d.y * (kRingR + 10));
    cairo_line_to(cr, kRing.x + d.x * (kRingR + 22), kRing.y + d.y * (kRingR + 22));
  }
  GlowStroke(cr, colour::kCyan, 1.2, 0.8, 0.8);
  cairo_new_path(cr);
}

// Small read-outs beside the ring.
void RingLabels(cairo_t* cr) {
  const Font font{kMono, false, 9};
  const double lx = kRing.x - kRingR - 30;
  const double rx = kRing.x + kRingR + 30;
  DrawText(cr, font, lx, kRing.y - 12, "VTR-01", Align::kRight, colour::kFrost, 0.85, 0.5);
  DrawText(cr, font, lx, kRing.y + 2, "FRAME", Align::kRight, colour::kSteel, 0.85, 0.5);
  DrawText(cr, font, lx, kRing.y + 14, "READY", Align::kRight, colour::kCyan, 0.95, 0.5);
  DrawText(cr, font, rx, kRing.y - 12, "ARM L/R", Align::kLeft, colour::kFrost, 0.85, 0.5);
  DrawText(cr, font, rx, kRing.y + 2, "JETS", Align::kLeft, colour::kSteel, 0.85, 0.5);
  DrawText(cr, font, rx, kRing.y + 14, "ONLINE", Align::kLeft, colour::kCyan, 0.95, 0.5);
}

// ---- the machine ---------------------------------------------------------------------------

// Armour plates of the right half, in pixels from the machine's hips; the left half mirrors
// them. Listed back to front.
constexpr Pt kFin[] = {{24, -78}, {34, -106}, {41, -103}, {37, -76}};
constexpr Pt kThigh[] = {{8, 10}, {26, 8}, {32, 38}, {15, 42}};
constexpr Pt kKnee[] = {{13, 42}, {34, 38}, {38, 52}, {26, 58}, {15, 55}};
constexpr Pt kShin[] = {{16, 56}, {37, 52}, {38, 82}, {22, 84}};
constexpr Pt kFoot[] = {{13, 84}, {42, 82}, {49, 92}, {9, 92}};
constexpr Pt kUpperArm[] = {{50, -50}, {64, -52}, {66, -24}, {54, -22}};
constexpr Pt kForearm[] = {{51, -16}, {71, -17}, {75, 16}, {50, 16}};
constexpr Pt kBarrel[] = {{56, 16}, {68, 16}, {67, 44}, {57, 44}};
constexpr Pt kShoulder[] = {{32, -82}, {56, -88}, {71, -76}, {69, -56}, {50, -48}, {36, -60}};
// Parts on the centre line, drawn whole.
constexpr Pt kPelvis[] = {{-24, -4}, {24, -4}, {28, 8}, {10, 16}, {-10, 16}, {-28, 8}};
constexpr Pt kWaist[] = {{-13, -19}, {13, -19}, {11, -3}, {-11, -3}};
constexpr Pt kChest[] = {{-30, -80}, {30, -80},  {38, -62},  {30, -32},
                         {15, -19},  {-15, -19}, {-30, -32}, {-38, -62}};
constexpr Pt kHatch[] = {{-12, -71}, {12, -71}, {8, -44}, {0, -38}, {-8, -44}};
constexpr Pt kHead[] = {{-8, -109}, {8, -109}, {13, -99},  {11, -89},
                        {5, -84},   {-5, -84}, {-11, -89}, {-13, -99}};

constexpr Pt kHips{kCentreX, 268};

void PlatePath(cairo_t* cr, std::span<const Pt> pts, double mirror) {
  cairo_new_sub_path(cr);
  for (const Pt& p : pts) cairo_line_to(cr, kHips.x + mirror * p.x, kHips.y + p.y);
  cairo_close_path(cr);
}

// One armour plate: dark glass with a lit edge.
void Plate(cairo_t* cr, std::span<const Pt> pts, bool mirrored) {
  cairo_new_path(cr);
  PlatePath(cr, pts, 1);
  if (mirrored) PlatePath(cr, pts, -1);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, kHips.y - 110, 0, kHips.y + 95);
  cairo_pattern_add_color_stop_rgba(fill, 0, 0.07, 0.20, 0.26, 0.95);
  cairo_pattern_add_color_stop_rgba(fill, 1, 0.03, 0.08, 0.11, 0.95);
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  GlowStroke(cr, colour::kCyan, 1.1, 0.95, 0.7);
  cairo_new_path(cr);
}

// Panel lines inside the plates: thin and dim, they give the armour its depth.
void PanelLines(cairo_t* cr) {
  cairo_new_path(cr);
  for (const double m : {1.0, -1.0}) {
    const auto seg = [&](Pt a, Pt b) {
      cairo_move_to(cr, kHips.x + m * a.x, kHips.y + a.y);
      cairo_line_to(cr, kHips.x + m * b.x, kHips.y + b.y);
    };
    seg({30, -62}, {18, -32});  // chest bevel
    seg({38, -62}, {30, -62});
    seg({40, -72}, {64, -78});  // shoulder ridge
    seg({52, -62}, {66, -66});
    seg({53, -2}, {73, -2});  // forearm band
    seg({58, 44}, {66, 44});
    seg({17, 22}, {29, 21});  // thigh band
    seg({20, 68}, {37, 66});  // shin band
    seg({24, 88}, {44, 87});
  }
  cairo_set_line_width(cr, 1);
  SetColour(cr, colour::kTeal, 0.75);
  cairo_stroke(cr);
}

// Elbow joints: small rings between upper arm and forearm.
void Joints(cairo_t* cr) {
  for (const double m : {1.0, -1.0}) {
    cairo_new_path(cr);
    CirclePath(cr, kHips.x + m * 59, kHips.y - 19, 4.5);
    SetColour(cr, {0.06, 0.18, 0.23}, 1.0);
    cairo_fill_preserve(cr);
    GlowStroke(cr, colour::kTeal, 1.0, 0.9, 0.5);
  }
  cairo_new_path(cr);
}

// The lit parts: visor, cockpit seam, chest lamp, muzzles.
void Lights(cairo_t* cr) {
  cairo_new_path(cr);
  cairo_move_to(cr, kHips.x - 9, kHips.y - 100);
  cairo_line_to(cr, kHips.x, kHips.y - 95);
  cairo_line_to(cr, kHips.x + 9, kHips.y - 100);
  GlowStroke(cr, colour::kIce, 1.8, 1.0, 2.0);
  cairo_new_path(cr);
  cairo_move_to(cr, kHips.x, kHips.y - 71);
  cairo_line_to(cr, kHips.x, kHips.y - 40);
  GlowStroke(cr, colour::kCyan, 1.0, 0.8, 0.6);
  cairo_new_path(cr);
  CirclePath(cr, kHips.x, kHips.y - 29, 3);
  GlowStroke(cr, colour::kCyan, 1.0, 1.0, 2.0);
  SetColour(cr, colour::kIce, 1.0);
  cairo_fill(cr);
  for (const double m : {1.0, -1.0}) {
    cairo_new_path(cr);
    cairo_rectangle(cr, kHips.x + m * 62 - 3, kHips.y + 45, 6, 2);
    SetColour(cr, colour::kCyan, 0.9);
    cairo_fill(cr);
  }
}

void Machine(cairo_t* cr) {
  // A soft shadow on the ground under the feet.
  cairo_save(cr);
  cairo_translate(cr, kHips.x, kHips.y + 93);
  cairo_scale(cr, 1, 0.14);
  cairo_pattern_t* shadow = cairo_pattern_create_radial(0, 0, 0, 0, 0, 70);
  cairo_pattern_add_color_stop_rgba(shadow, 0, 0.3, 0.85, 1.0, 0.35);
  cairo_pattern_add_color_stop_rgba(shadow, 1, 0.3, 0.85, 1.0, 0.0);
  cairo_set_source(cr, shadow);
  CirclePath(cr, 0, 0, 70);
  cairo_fill(cr);
  cairo_pattern_destroy(shadow);
  cairo_restore(cr);

  Plate(cr, kFin, true);
  Plate(cr, kThigh, true);
  Plate(cr, kShin, true);
  Plate(cr, kKnee, true);
  Plate(cr, kFoot, true);
  Plate(cr, kPelvis, false);
  Plate(cr, kWaist, false);
  Plate(cr, kUpperArm, true);
  Plate(cr, kBarrel, true);
  Plate(cr, kForearm, true);
  Plate(cr, kChest, false);
  Plate(cr, kHatch, false);
  Plate(cr, kShoulder, true);
  Plate(cr, kHead, false);
  Joints(cr);
  PanelLines(cr);
  Lights(cr);
}

}  // namespace

void DrawTitle(cairo_t* cr) {
  Ring(cr);
  RingLabels(cr);
  Machine(cr);
  LogoRules(cr);
  Logo(cr);
}

}  // namespace artgen
