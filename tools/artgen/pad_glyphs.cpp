// Pad-button glyphs (see pad_glyphs.h).
#include "pad_glyphs.h"

namespace artgen {

// Starting from a std::string makes each + join text; two bare literals could not be added. kSouth
// with "/" gives "A/×".
std::string FaceNames(Face face, const char* separator) {
  switch (face) {
    case Face::kWest:
      return std::string("X") + separator + "\u25a1";
    case Face::kSouth:
      return std::string("A") + separator + "\u00d7";
    case Face::kEast:
      return std::string("B") + separator + "\u25cb";
    case Face::kNorth:
      return std::string("Y") + separator + "\u25b3";
  }
  // Reached only by a value outside the four faces.
  return "";
}

void FaceDiamond(cairo_t* cr, Face lit, double cx, double cy, double spread, double radius) {
  struct Spot {
    Face face;
    double dx, dy;
  };
  // Canvas y grows downwards, so south is +spread and north -spread. With cy 50 and spread 5.5,
  // north lands at 44.5.
  const Spot spots[] = {{Face::kWest, -spread, 0},
                        {Face::kSouth, 0, spread},
                        {Face::kEast, spread, 0},
                        {Face::kNorth, 0, -spread}};
  for (const Spot& s : spots) {
    cairo_new_path(cr);
    CirclePath(cr, cx + s.dx, cy + s.dy, radius);
    if (s.face == lit) {
      // The glow goes first so that the bright fill, made from the same circle, covers its inner
      // part.
      GlowStroke(cr, colour::kCyan, 0.8, 1.0, 1.2);
      SetColour(cr, colour::kIce, 1.0);
      cairo_fill(cr);
    } else {
      cairo_set_line_width(cr, 1);
      SetColour(cr, colour::kSteel, 0.9);
      cairo_stroke(cr);
    }
  }
}

void Capsule(cairo_t* cr, const Font& font, std::string_view label, double x, double cy, double w,
             double h, double text_dy) {
  // The half-pixel inset keeps a 1-pixel outline within x to x + w, and a radius of h / 2 makes
  // both ends full half circles.
  RoundPath(cr, x + 0.5, cy - h / 2, w - 1, h, h / 2);
  SetColour(cr, {0.08, 0.30, 0.38}, 0.9);
  cairo_fill_preserve(cr);
  GlowStroke(cr, colour::kCyan, 1.0, 0.95, 0.5);
  cairo_new_path(cr);
  DrawText(cr, font, x + w / 2, cy + text_dy, label, Align::kCenter, colour::kIce, 1.0);
}

}  // namespace artgen
