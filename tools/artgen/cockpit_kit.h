// Pieces shared by the cockpit pictures: the display's own accent colours and the translucent
// glass that its instruments sit on. The cockpit lies over the 3D view, so its fills stay thin
// enough for the world to show through.
#pragma once

#include <cairo.h>

#include "canvas.h"

namespace artgen::cockpit {

inline constexpr Rgb kWarn{1.00, 0.92, 0.15};     // low ammunition, as the game's yellow counts
inline constexpr Rgb kAlert{1.00, 0.36, 0.36};    // empty, as the game's red altitude marks
inline constexpr Rgb kExhaust{1.00, 0.62, 0.22};  // thruster flame
inline constexpr Rgb kDeep{0.02, 0.07, 0.10};     // glass tint

// Fills the current path with tinted glass (kept) and strokes its edge.
void Glass(cairo_t* cr, double fillAlpha, Rgb edge, double edgeAlpha);
// A small caption: condensed capitals with a little tracking.
void Caption(cairo_t* cr, double x, double baseline, const char* text, Align align, Rgb c,
             double alpha, double size = 9);
// A straight line, stroked lit.
void LitLine(cairo_t* cr, double x1, double y1, double x2, double y2, Rgb c, double width,
             double alpha, double glow = 0.6);
// A filled triangle pointing from (x, y) toward (dx, dy) (a unit direction), `size` long.
void Arrowhead(cairo_t* cr, double x, double y, double dx, double dy, double size, Rgb c,
               double alpha);

}  // namespace artgen::cockpit
