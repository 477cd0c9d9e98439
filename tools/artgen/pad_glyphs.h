// Pad buttons as the pictures show them, shared by the manual and the key-configuration button
// sheet so both speak of the same button the same way: face buttons by where they sit (a
// diamond of four dots with the meant one lit, then both common printed names), the other
// buttons as a lit capsule with their name. Depends on the drawing kit.
#pragma once

#include <string>

#include "canvas.h"

namespace artgen {

enum class Face { kWest, kSouth, kEast, kNorth };

// The two names printed on the button on the common pads, joined by `separator`: "Y/△".
std::string FaceNames(Face face, const char* separator);

// The four face buttons placed as on the pad around (cx, cy), `spread` from the centre to each
// dot, with `lit` bright and the others as outlines.
void FaceDiamond(cairo_t* cr, Face lit, double cx, double cy, double spread, double radius);

// A capsule `h` tall from x to x + w, centred on cy, with `label` centred in it; `text_dy` puts
// the label's baseline below cy.
void Capsule(cairo_t* cr, const Font& font, std::string_view label, double x, double cy, double w,
             double h, double text_dy);

}  // namespace artgen
