// The label sheets: menu items, key-configuration actions and pad-button names. The game cuts
// them into 200 x 50 cells (row r at y = 50 r) and draws each over a backdrop, so each label is
// a plate on a transparent cell; the left column is the resting look, the right one the look
// of the item under the cursor.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>

#include "canvas.h"
#include "pad_glyphs.h"
#include "pictures.h"

namespace artgen {

namespace {

constexpr double kCellW = 200;
constexpr double kCellH = 50;

// The plate inside a cell; the margin leaves room for the glow without touching neighbours.
constexpr double kPlateX = 10;
constexpr double kPlateY = 8;
constexpr double kPlateW = 180;
constexpr double kPlateH = 34;
constexpr double kCut = 8;

constexpr Font kLabelFont{kCondensed, true, 17};
constexpr double kLabelTracking = 0.6;

// Long labels lose their letter spacing first, then shrink, so that they keep clear of the
// plate's markers and cut corner. Normal and highlighted cells fit the same way, so a label
// does not change size when the cursor reaches it.
Font FitLabel(cairo_t* cr, std::string_view text, double room, double* tracking) {
  Font font = kLabelFont;
  *tracking = kLabelTracking;
  if (TextWidth(cr, font, text, *tracking) <= room) return font;
  *tracking = 0;
  while (font.size > 12 && TextWidth(cr, font, text) > room) font.size -= 0.5;
  return font;
}

enum class Look { kNormal, kHighlight, kAttention };

// A small solid triangle pointing right (dir 1) or left (dir -1), centred on (x, y).
void Pointer(cairo_t* cr, double x, double y, double dir, Rgb c, double alpha) {
  cairo_new_path(cr);
  cairo_move_to(cr, x - 3.5 * dir, y - 5);
  cairo_line_to(cr, x + 3.5 * dir, y);
  cairo_line_to(cr, x - 3.5 * dir, y + 5);
  cairo_close_path(cr);
  GlowStroke(cr, c, 0.8, alpha, 0.8);
  SetColour(cr, c, alpha);
  cairo_fill(cr);
}

void NormalPlate(cairo_t* cr, double x, double y, Align align) {
  ChamferPath(cr, x + kPlateX, y + kPlateY, kPlateW, kPlateH, kCut);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, y + kPlateY, 0, y + kPlateY + kPlateH);
  cairo_pattern_add_color_stop_rgba(fill, 0, 0.06, 0.13, 0.18, 0.80);
  cairo_pattern_add_color_stop_rgba(fill, 1, 0.02, 0.05, 0.08, 0.80);
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  GlowStroke(cr, colour::kTeal, 1.0, 0.85, 0.4);
  cairo_new_path(cr);
  // A short rule on the leading edge marks a list entry; centred items get it on both ends.
  const double mid = y + kPlateY + kPlateH / 2;
  cairo_move_to(cr, x + kPlateX + 6, mid - 6);
  cairo_line_to(cr, x + kPlateX + 6, mid + 6);
  if (align == Align::kCenter) {
    cairo_move_to(cr, x + kPlateX + kPlateW - 6, mid - 6);
    cairo_line_to(cr, x + kPlateX + kPlateW - 6, mid + 6);
  }
  cairo_set_line_width(cr, 2);
  SetColour(cr, colour::kTeal, 0.7);
  cairo_stroke(cr);
}

void HighlightPlate(cairo_t* cr, double x, double y, Align align) {
  ChamferPath(cr, x + kPlateX, y + kPlateY, kPlateW, kPlateH, kCut);
  cairo_pattern_t* fill = cairo_pattern_create_linear(x + kPlateX, 0, x + kPlateX + kPlateW, 0);
  const Rgb c = colour::kCyan;
  cairo_pattern_add_color_stop_rgba(fill, 0, c.r * 0.55, c.g * 0.55, c.b * 0.55, 0.62);
  cairo_pattern_add_color_stop_rgba(fill, 0.5, c.r * 0.35, c.g * 0.35, c.b * 0.35, 0.52);
  cairo_pattern_add_color_stop_rgba(fill, 1, c.r * 0.22, c.g * 0.22, c.b * 0.22, 0.50);
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  GlowStroke(cr, colour::kCyan, 1.3, 1.0, 1.4);
  cairo_new_path(cr);
  // A bright top rim reads as light catching the glass.
  cairo_move_to(cr, x + kPlateX + kCut + 2, y + kPlateY + 2.5);
  cairo_line_to(cr, x + kPlateX + kPlateW - 3, y + kPlateY + 2.5);
  cairo_set_line_width(cr, 1);
  SetColour(cr, colour::kIce, 0.35);
  cairo_stroke(cr);
  const double mid = y + kPlateY + kPlateH / 2;
  Pointer(cr, x + kPlateX + 9, mid, 1, colour::kIce, 1.0);
  if (align == Align::kCenter) Pointer(cr, x + kPlateX + kPlateW - 9, mid, -1, colour::kIce, 1.0);
}

// "Waiting for a button": amber, with a lit dot, so it stands apart from every other cell.
void AttentionPlate(cairo_t* cr, double x, double y) {
  ChamferPath(cr, x + kPlateX, y + kPlateY, kPlateW, kPlateH, kCut);
  const Rgb a = colour::kAmber;
  SetColour(cr, {a.r * 0.28, a.g * 0.20, a.b * 0.06}, 0.78);
  cairo_fill_preserve(cr);
  GlowStroke(cr, a, 1.3, 1.0, 1.5);
  cairo_new_path(cr);
  // Dashed inner rim, like a field waiting to be filled.
  ChamferPath(cr, x + kPlateX + 3, y + kPlateY + 3, kPlateW - 6, kPlateH - 6, kCut - 2);
  const double dash[] = {4, 3};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_line_width(cr, 1);
  SetColour(cr, a, 0.45);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  const double mid = y + kPlateY + kPlateH / 2;
  CirclePath(cr, x + kPlateX + 15, mid, 4);
  GlowStroke(cr, a, 1.0, 1.0, 2.0);
  SetColour(cr, {1.0, 0.86, 0.55}, 1.0);
  cairo_fill(cr);
}

void Cell(cairo_t* cr, int col, int row, std::string_view text, Look look, Align align) {
  const double x = col * kCellW;
  const double y = row * kCellH;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, kCellW, kCellH);
  cairo_clip(cr);
  const double baseline = y + kPlateY + kPlateH / 2 + 6.2;
  const double text_x = align == Align::kCenter ? x + kCellW / 2 : x + kPlateX + 20;
  // Room between the markers: both ends for centred labels, the cut corner for left ones.
  const double room = align == Align::kCenter ? kPlateW - 44 : kPlateW - 20 - 14;
  double tracking = 0;
  const Font font = FitLabel(cr, text, room, &tracking);
  switch (look) {
    case Look::kNormal:
      NormalPlate(cr, x, y, align);
      DrawText(cr, font, text_x, baseline, text, align, colour::kFrost, 0.95, tracking);
      break;
    case Look::kHighlight:
      HighlightPlate(cr, x, y, align);
      GlowText(cr, font, text_x, baseline, text, align, {1, 1, 1}, 1.0, colour::kCyan, tracking);
      break;
    case Look::kAttention:
      AttentionPlate(cr, x, y);
      // Smaller type: the longest label, and it must clear the lit dot.
      GlowText(cr, {kCondensed, true, 15}, x + kCellW / 2 + 9, baseline - 0.5, text, Align::kCenter,
               {1.0, 0.84, 0.52}, 1.0, colour::kAmber, 0.4);
      break;
  }
  cairo_restore(cr);
}

template <size_t N>
void Sheet(cairo_t* cr, const std::array<const char*, N>& labels, Align align) {
  for (size_t row = 0; row < N; ++row) {
    Cell(cr, 0, static_cast<int>(row), labels[row], Look::kNormal, align);
    Cell(cr, 1, static_cast<int>(row), labels[row], Look::kHighlight, align);
  }
}

// ---- the button-number sheet ----------------------------------------------------------------

// The pad button of each button number, by where it sits on the pad: face buttons as the lit
// dot of the diamond with both printed names, the rest as a capsule with a word on its place.
struct PadButton {
  bool face;
  Face position;      // face buttons
  const char* name;   // capsule buttons
  const char* where;  // small word after the capsule, may be empty
};
constexpr PadButton FaceButton(Face position) {
  return {true, position, "", ""};
}
constexpr PadButton CapsuleButton(const char* name, const char* where = "") {
  return {false, Face::kSouth, name, where};
}
constexpr PadButton kPadButtons[] = {
    FaceButton(Face::kWest),
    FaceButton(Face::kSouth),
    FaceButton(Face::kEast),
    FaceButton(Face::kNorth),
    CapsuleButton("LB", "shoulder"),
    CapsuleButton("RB", "shoulder"),
    CapsuleButton("LT", "trigger"),
    CapsuleButton("RT", "trigger"),
    CapsuleButton("Back / Select"),
    CapsuleButton("Start"),
    CapsuleButton("L3", "stick click"),
    CapsuleButton("R3", "stick click"),
    CapsuleButton("Guide"),
};
constexpr int kButtonRows = 24;  // button numbers 0..23; the row after them is the waiting cell

constexpr double kDiamondSpread = 8;
constexpr double kDiamondDot = 3.6;
constexpr double kGlyphGap = 8;
constexpr Font kCapsuleFont{kCondensed, true, 14};
constexpr double kCapsuleH = 22;
constexpr Font kWhereFont{kCondensed, false, 14};

// Draws the glyph and its words as one group centred on the plate; `draw` false only measures.
double PadButtonGroup(cairo_t* cr, const PadButton& b, double x, double mid, bool draw) {
  const double start = x;
  if (b.face) {
    const double icon = 2 * (kDiamondSpread + kDiamondDot);
    if (draw) FaceDiamond(cr, b.position, x + icon / 2, mid, kDiamondSpread, kDiamondDot);
    x += icon + kGlyphGap;
    const std::string names = FaceNames(b.position, " / ");
    if (draw) DrawText(cr, kLabelFont, x, mid + 6.2, names, Align::kLeft, colour::kIce, 1.0);
    return x + TextWidth(cr, kLabelFont, names) - start;
  }
  const double w = std::max(kCapsuleH + 8, TextWidth(cr, kCapsuleFont, b.name) + 18);
  if (draw) Capsule(cr, kCapsuleFont, b.name, x, mid, w, kCapsuleH, 5);
  x += w;
  if (b.where[0] != '\0') {
    x += kGlyphGap;
    if (draw) DrawText(cr, kWhereFont, x, mid + 5, b.where, Align::kLeft, colour::kFrost, 1.0);
    x += TextWidth(cr, kWhereFont, b.where);
  }
  return x - start;
}

void PadCell(cairo_t* cr, int col, int row, const PadButton& b) {
  const double x = col * kCellW;
  const double y = row * kCellH;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, kCellW, kCellH);
  cairo_clip(cr);
  NormalPlate(cr, x, y, Align::kCenter);
  const double mid = y + kPlateY + kPlateH / 2;
  const double width = PadButtonGroup(cr, b, 0, mid, false);
  PadButtonGroup(cr, b, std::round(x + kCellW / 2 - width / 2), mid, true);
  cairo_restore(cr);
}

}  // namespace

void DrawMenuLabels(cairo_t* cr) {
  static constexpr std::array<const char*, 7> kItems = {"START",      "MANUAL", "EXIT", "BACK",
                                                        "KEY CONFIG", "RESUME", "TITLE"};
  Sheet(cr, kItems, Align::kCenter);
}

void DrawActionLabels(cairo_t* cr) {
  static constexpr std::array<const char*, 11> kActions = {
      "JUMP",        "BOOST",        "REVERSE SELECT", "RELOAD",     "FIRE LEFT", "FIRE RIGHT",
      "LEFT WEAPON", "RIGHT WEAPON", "STATUS SIDE",    "LEVEL VIEW", "PAUSE"};
  Sheet(cr, kActions, Align::kLeft);
}

// Button names for the key-configuration grid, one row per button number. The game draws only
// the left column; the right one repeats it so the sheet has the same shape as the others.
void DrawButtonLabels(cairo_t* cr) {
  for (int row = 0; row < kButtonRows; ++row) {
    for (int col = 0; col < 2; ++col) {
      if (row < static_cast<int>(std::size(kPadButtons))) {
        PadCell(cr, col, row, kPadButtons[row]);
      } else {
        // Numbers no common pad has a button for.
        Cell(cr, col, row, "Button " + std::to_string(row + 1), Look::kNormal, Align::kCenter);
      }
    }
  }
  for (int col = 0; col < 2; ++col) {
    Cell(cr, col, kButtonRows, "Press a button\u2026", Look::kAttention, Align::kCenter);
  }
}

}  // namespace artgen
