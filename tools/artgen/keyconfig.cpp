// The key-configuration backdrop (config.png, 1024 x 600): heading, a one-line hint, and the
// frame of the grid that the game fills with label cells: action names at x 66 and 566, the
// bound pad buttons at x 266 and 766, rows every 50 pixels from y 130 (six on the left, five on
// the right), and the BACK item at (100, 500). The frame stays outside the cells' plates so
// the labels drawn over it read cleanly. The actions run row by row across both columns (the
// order of the bindings and of the cursor), so the margin numbers do too: odd on the left, even
// on the right.
#include <cmath>
#include <cstdio>

#include "canvas.h"
#include "pictures.h"

namespace artgen {

namespace {

constexpr double kCellW = 200;
constexpr double kCellH = 50;
constexpr double kGridTop = 130;
constexpr int kLeftRows = 6;
constexpr int kRightRows = 5;

struct Column {
  double name_x;     // where the action cells go; the button cells follow at + kCellW
  int first_action;  // number of the column's first action, counting from 1
  int rows;
};
constexpr Column kColumns[] = {{66, 1, kLeftRows}, {566, 2, kRightRows}};

void Hint(cairo_t* cr) {
  // On the heading's line, right-aligned, so the grid below keeps its room.
  DrawText(cr, {kCondensed, false, 14}, 980, kHeadingRuleY - 14,
           "Choose an action, then press the pad button for it. Esc cancels.", Align::kRight,
           colour::kIce, 1.0);
}

// Panel around one column of the grid, with its captions above the cells.
void ColumnFrame(cairo_t* cr, const Column& c) {
  const double x = c.name_x - 36;
  const double y = kGridTop - 26;
  const double w = 2 * kCellW + 46;
  const double h = c.rows * kCellH + 34;
  GlassPanel(cr, x, y, w, h);
  const Font caption{kMono, true, 9};
  DrawText(cr, caption, c.name_x + 12, kGridTop - 6, "ACTION", Align::kLeft, colour::kSteel, 1.0,
           1.5);
  DrawText(cr, caption, c.name_x + kCellW + 12, kGridTop - 6, "PAD BUTTON", Align::kLeft,
           colour::kSteel, 1.0, 1.5);
}

// Per row: the action's number in the margin, and a small link from the action to its button
// in the gap between the two cells' plates.
void RowMarks(cairo_t* cr, const Column& c) {
  const Font number{kMono, true, 11};
  for (int r = 0; r < c.rows; ++r) {
    const double mid = kGridTop + r * kCellH + kCellH / 2;
    char text[4];
    std::snprintf(text, sizeof text, "%02d", c.first_action + 2 * r);
    DrawText(cr, number, c.name_x + 4, mid + 4, text, Align::kRight, colour::kSteel, 1.0);
    const double gap = c.name_x + kCellW;
    cairo_new_path(cr);
    cairo_move_to(cr, gap - 10, std::round(mid) + 0.5);
    cairo_line_to(cr, gap + 6, std::round(mid) + 0.5);
    cairo_set_line_width(cr, 1);
    SetColour(cr, colour::kTeal, 0.9);
    cairo_stroke(cr);
    cairo_move_to(cr, gap + 5, mid - 3.5);
    cairo_line_to(cr, gap + 10, mid + 0.5);
    cairo_line_to(cr, gap + 5, mid + 4.5);
    cairo_close_path(cr);
    SetColour(cr, colour::kCyan, 1.0);
    cairo_fill(cr);
  }
}

// The BACK item's place: brackets around it and a rule leading off to the right.
void BackFrame(cairo_t* cr) {
  constexpr double kX = 100;
  constexpr double kY = 500;
  CornerBrackets(cr, kX + 4, kY + 4, kCellW - 8, kCellH - 8, 10, colour::kTeal, 0.9);
  cairo_new_path(cr);
  const double mid = std::round(kY + kCellH / 2) + 0.5;
  cairo_move_to(cr, kX + kCellW + 14, mid);
  cairo_line_to(cr, 980, mid);
  cairo_pattern_t* fade = cairo_pattern_create_linear(kX + kCellW, 0, 980, 0);
  cairo_pattern_add_color_stop_rgba(fade, 0, 0.15, 0.58, 0.68, 0.8);
  cairo_pattern_add_color_stop_rgba(fade, 1, 0.15, 0.58, 0.68, 0.05);
  cairo_set_source(cr, fade);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_pattern_destroy(fade);
  for (int i = 0; i < 12; ++i) {
    const double x = std::round(kX + kCellW + 40 + i * 56) + 0.5;
    cairo_move_to(cr, x, mid - 3);
    cairo_line_to(cr, x, mid + 3);
  }
  SetColour(cr, colour::kTeal, 0.5);
  cairo_stroke(cr);
}

}  // namespace

void DrawKeyConfig(cairo_t* cr) {
  ScreenHeading(cr, "KEY CONFIG", "PAD BUTTONS");
  Hint(cr);
  for (const Column& c : kColumns) {
    ColumnFrame(cr, c);
    RowMarks(cr, c);
  }
  BackFrame(cr);
}

}  // namespace artgen
