// Drawing kit shared by every picture: the palette, a cairo canvas that saves itself as PNG,
// and the strokes, plates and text that give the menus their cockpit-instrument look.
// Depends on cairo only.
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>

namespace artgen {

struct Rgb {
  double r, g, b;
};

// One palette for every picture, so the menus read as one instrument panel.
namespace colour {
inline constexpr Rgb kCyan{0.33, 0.89, 1.00};   // bright strokes, highlighted marks
inline constexpr Rgb kTeal{0.15, 0.58, 0.68};   // normal strokes
inline constexpr Rgb kIce{0.90, 0.98, 1.00};    // bright text
inline constexpr Rgb kFrost{0.70, 0.84, 0.90};  // normal text
inline constexpr Rgb kSteel{0.42, 0.55, 0.63};  // secondary text, faint marks
inline constexpr Rgb kAmber{1.00, 0.71, 0.22};  // waiting for the player
}  // namespace colour

// The type families. Each maps to a concrete installed face (DejaVu Sans or DejaVu Sans Mono,
// both in fonts-dejavu-core), so the pictures do not depend on the machine's defaults; the
// condensed style is DejaVu Sans drawn narrower, which needs no extra font package.
enum class Family { kSans, kCondensed, kMono };
inline constexpr Family kSans = Family::kSans;
inline constexpr Family kCondensed = Family::kCondensed;
inline constexpr Family kMono = Family::kMono;

struct Font {
  Family family;
  bool bold;
  double size;
};

enum class Align { kLeft, kCenter, kRight };

// An ARGB32 image with its drawing context; starts fully transparent.
class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  bool ok() const;
  bool WritePng(const std::string& path);

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

void SetColour(cairo_t* cr, Rgb c, double alpha);

// Strokes the current path as a lit line: wide faint passes under a thin bright core.
// The path is kept so it can be filled or stroked again.
void GlowStroke(cairo_t* cr, Rgb c, double width, double alpha, double glow = 1.0);

// A soft blurred glow of the current path's filled shape (kept), for large lit shapes such as
// the logo, where stacked strokes would read as an outline.
void BlurGlow(cairo_t* cr, int radius, Rgb c, double alpha);

// Paths (no drawing): a circle, a rectangle with two opposite corners cut, a rounded rectangle.
void CirclePath(cairo_t* cr, double x, double y, double radius);
void ChamferPath(cairo_t* cr, double x, double y, double w, double h, double cut);
void RoundPath(cairo_t* cr, double x, double y, double w, double h, double radius);

// L-shaped marks at the four corners of a box, the instrument's framing motif.
void CornerBrackets(cairo_t* cr, double x, double y, double w, double h, double arm, Rgb c,
                    double alpha);

// Text. `tracking` adds space between characters (for spaced-out headings).
double TextWidth(cairo_t* cr, const Font& font, std::string_view text, double tracking = 0);
void TextPath(cairo_t* cr, const Font& font, double x, double baseline, std::string_view text,
              Align align, double tracking = 0);
void DrawText(cairo_t* cr, const Font& font, double x, double baseline, std::string_view text,
              Align align, Rgb c, double alpha, double tracking = 0);
// Text with a soft halo behind it, for highlighted and heading text.
void GlowText(cairo_t* cr, const Font& font, double x, double baseline, std::string_view text,
              Align align, Rgb c, double alpha, Rgb halo, double tracking = 0);

// Pieces shared by the full-screen pages (manual, key configuration).
// The page title top left, a small tag after it, and a rule across the page below them.
void ScreenHeading(cairo_t* cr, const char* title, const char* tag);
inline constexpr double kHeadingRuleY = 74.5;
// Dark glass panel with a lit edge and corner brackets.
void GlassPanel(cairo_t* cr, double x, double y, double w, double h);

}  // namespace artgen
