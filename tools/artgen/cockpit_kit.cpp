// Shared cockpit picture pieces (see cockpit_kit.h).
#include "cockpit_kit.h"

namespace artgen::cockpit {

// The path must already be set, since the gradient runs from its top to its bottom. It is still
// current afterwards, so callers start a new path before drawing on.
void Glass(cairo_t* cr, double fillAlpha, Rgb edge, double edgeAlpha) {
  double x1, y1, x2, y2;
  cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, y1, 0, y2);
  cairo_pattern_add_color_stop_rgba(fill, 0, 0.05, 0.13, 0.17, fillAlpha);
  cairo_pattern_add_color_stop_rgba(fill, 1, kDeep.r, kDeep.g, kDeep.b, fillAlpha);
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  // The context holds its own reference to the pattern, so this drops only ours.
  cairo_pattern_destroy(fill);
  GlowStroke(cr, edge, 1.0, edgeAlpha, 0.5);
}

void Caption(cairo_t* cr, double x, double baseline, const char* text, Align align, Rgb c,
             double alpha, double size) {
  DrawText(cr, {kCondensed, true, size}, x, baseline, text, align, c, alpha, 1.2);
}

// Discards any path the caller had under way, and clears its own because GlowStroke keeps it.
void LitLine(cairo_t* cr, double x1, double y1, double x2, double y2, Rgb c, double width,
             double alpha, double glow) {
  cairo_new_path(cr);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  GlowStroke(cr, c, width, alpha, glow);
  cairo_new_path(cr);
}

void Arrowhead(cairo_t* cr, double x, double y, double dx, double dy, double size, Rgb c,
               double alpha) {
  const double half = size * 0.55;
  cairo_new_path(cr);
  cairo_move_to(cr, x + dx * size, y + dy * size);
  // The base corners lie square to the direction: from (4, 10) pointing (1, 0) at size 6, the tip
  // is (10, 10) and the base runs from y 13.3 to 6.7.
  cairo_line_to(cr, x - dy * half, y + dx * half);
  cairo_line_to(cr, x + dy * half, y - dx * half);
  cairo_close_path(cr);
  SetColour(cr, c, alpha);
  cairo_fill(cr);
}

}  // namespace artgen::cockpit
