// The window icon (icon.png, 32 x 32): the Vantorel chevron on a dark glass tile. Shapes are
// few and bold, and edges sit on whole pixels, so it stays crisp at its real size. The desktop's
// icons are the same drawing scaled (32 to 256 pixels, and as SVG).
#include <cmath>

#include "canvas.h"
#include "pictures.h"

namespace artgen {

void DrawIcon(cairo_t* cr) {
  // Tile with a lit rim.
  RoundPath(cr, 1, 1, 30, 30, 6);
  cairo_pattern_t* tile = cairo_pattern_create_linear(0, 1, 0, 31);
  cairo_pattern_add_color_stop_rgb(tile, 0, 0.07, 0.16, 0.21);
  cairo_pattern_add_color_stop_rgb(tile, 1, 0.02, 0.05, 0.07);
  cairo_set_source(cr, tile);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(tile);
  cairo_set_line_width(cr, 1.4);
  SetColour(cr, colour::kCyan, 0.95);
  cairo_stroke(cr);

  // The chevron, a broad V, with a soft glow under it.
  cairo_new_path(cr);
  cairo_move_to(cr, 6, 8);
  cairo_line_to(cr, 11.5, 8);
  cairo_line_to(cr, 16, 19);
  cairo_line_to(cr, 20.5, 8);
  cairo_line_to(cr, 26, 8);
  cairo_line_to(cr, 18, 26);
  cairo_line_to(cr, 14, 26);
  cairo_close_path(cr);
  // The glow's radius is in output pixels: it grows with the scale the icon is drawn at.
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  BlurGlow(cr, static_cast<int>(std::lround(2 * matrix.xx)), colour::kCyan, 0.8);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 8, 0, 26);
  cairo_pattern_add_color_stop_rgb(fill, 0, 0.95, 1.0, 1.0);
  cairo_pattern_add_color_stop_rgb(fill, 1, 0.30, 0.82, 0.96);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);

  // A horizon line on both sides of the V, as on the cockpit display.
  cairo_rectangle(cr, 3, 15, 4, 1);
  cairo_rectangle(cr, 25, 15, 4, 1);
  SetColour(cr, colour::kCyan, 0.9);
  cairo_fill(cr);
}

}  // namespace artgen
