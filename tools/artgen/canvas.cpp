// Drawing kit shared by every picture (see canvas.h).
#include "canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace artgen {

namespace {

// Grey-scale anti-aliasing without hinting: glyphs come out the same whatever the machine's
// font settings say, which keeps the pictures reproducible.
void UseFixedFontOptions(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  // Metric hinting would round glyph advances to whole pixels; without it they stay fractional, so
  // summed widths don't drift as text is tracked or scaled.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  // The context keeps its own copy of the options, so ours can go at once.
  cairo_font_options_destroy(options);
}

void SelectFont(cairo_t* cr, const Font& font) {
  const char* face = font.family == Family::kMono ? "DejaVu Sans Mono" : "DejaVu Sans";
  cairo_select_font_face(cr, face, CAIRO_FONT_SLANT_NORMAL,
                         font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // Condensed: the same glyphs squeezed to the width of a condensed cut.
  const double width = font.family == Family::kCondensed ? 0.88 : 1.0;
  cairo_matrix_t matrix;
  // The font matrix alone sets the size: a condensed size of 20 is 17.6 wide by 20 high.
  cairo_matrix_init_scale(&matrix, font.size * width, font.size);
  cairo_set_font_matrix(cr, &matrix);
}

// Length in bytes of the UTF-8 sequence that starts with `lead`.
size_t Utf8Length(unsigned char lead) {
  // Tested from the highest lead down. 0xC3 gives 2 and 0xE2 gives 3; a stray continuation byte
  // (0x80 to 0xBF) counts as 1, so callers stepping by the result always move on.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Advance of `text` with the selected font; cairo wants a terminated string.
double Advance(cairo_t* cr, std::string_view text) {
  const std::string s(text);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, s.c_str(), &ext);
  return ext.x_advance;
}

double TrackedAdvance(cairo_t* cr, std::string_view text, double tracking) {
  // TextPath makes the same choice at zero tracking; the two must agree, or aligned text would be
  // shifted by the difference.
  if (tracking == 0) return Advance(cr, text);
  double width = 0;
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    // A sequence cut short at the end of the text is taken as the bytes that remain, so i stops
    // exactly at text.size().
    const size_t n = std::min(Utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
    width += Advance(cr, text.substr(i, n));
    i += n;
  }
  // No trailing space after the last character, so centred text stays centred.
  return count > 0 ? width + tracking * static_cast<double>(count - 1) : 0;
}

// One box-blur pass along rows (step 1) or columns (step stride) of an 8-bit mask.
void BoxPass(unsigned char* data, int lines, int length, int line_step, int step, int radius,
             std::vector<int>& scratch) {
  scratch.resize(static_cast<size_t>(length));
  // Pixels beyond the ends count as 0 but the divisor stays the full span, so a glow fades at the
  // picture's edge. Radius 1 turns 0, 255, 0, 0 into 85, 85, 85, 0.
  const int span = 2 * radius + 1;
  for (int line = 0; line < lines; ++line) {
    unsigned char* p = data + static_cast<ptrdiff_t>(line) * line_step;
    // The line is copied first because results are written in place; otherwise later sums would
    // take in pixels already blurred.
    for (int i = 0; i < length; ++i) scratch[static_cast<size_t>(i)] = p[i * step];
    // The window for pixel 0 is summed in full. After that each step drops one value and adds one,
    // so the cost per pixel doesn't grow with the radius.
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) {
      if (i >= 0 && i < length) sum += scratch[static_cast<size_t>(i)];
    }
    for (int i = 0; i < length; ++i) {
      p[i * step] = static_cast<unsigned char>(sum / span);
      const int out = i - radius;
      const int in = i + radius + 1;
      if (out >= 0) sum -= scratch[static_cast<size_t>(out)];
      if (in < length) sum += scratch[static_cast<size_t>(in)];
    }
  }
}

}  // namespace

// Members are initialised in the order they are declared, so surface_ must be declared before cr_,
// which is created from it.
Canvas::Canvas(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
  UseFixedFontOptions(cr_);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

// Cairo hands back an object in an error state rather than null, and a context's error sticks, so
// this also reports drawing calls that failed earlier.
bool Canvas::ok() const {
  return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS &&
         cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

bool Canvas::WritePng(const std::string& path) {
  cairo_surface_flush(surface_);
  return ok() && cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void SetColour(cairo_t* cr, Rgb c, double alpha) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Strokes the current path and leaves it in place, so callers clear it before starting another
// shape. Width 1.2, alpha 0.9 and glow 0.6 give strokes of 8.4 at 0.027, 4.8 at 0.054, 2.64 at
// about 0.119, then 1.2 at 0.9.
void GlowStroke(cairo_t* cr, Rgb c, double width, double alpha, double glow) {
  struct Pass {
    double width_scale, alpha_scale;
  };
  // Widest and faintest first; the last pass is the line itself.
  static constexpr Pass kPasses[] = {{7.0, 0.05}, {4.0, 0.10}, {2.2, 0.22}, {1.0, 1.0}};
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (const Pass& p : kPasses) {
    const bool core = p.alpha_scale == 1.0;
    // With no glow only the core line is drawn.
    if (!core && glow <= 0) continue;
    cairo_set_line_width(cr, width * p.width_scale);
    SetColour(cr, c, alpha * (core ? 1.0 : p.alpha_scale * glow));
    cairo_stroke_preserve(cr);
  }
  cairo_restore(cr);
}

// Rings of fading width around the current path's shape (kept), in user units.
void StrokeGlow(cairo_t* cr, int radius, Rgb c, double alpha) {
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  // The radius is in device pixels, while line widths are in user units. At a scale of 2 the unit
  // is 0.5, so radius 6 gives an outer stroke 6 units wide, reaching 6 pixels to each side.
  const double unit = matrix.xx != 0 ? 1 / matrix.xx : 1;
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (int ring = 3; ring >= 1; --ring) {
    cairo_set_line_width(cr, 2.0 * radius * ring / 3 * unit);
    // Inside the shape's edge the three strokes and the fill overlap. At alpha 0.8 each layer is
    // 0.2, and together they reach about 0.59, not the full 0.8.
    SetColour(cr, c, alpha / 4);
    cairo_stroke_preserve(cr);
  }
  SetColour(cr, c, alpha / 4);
  cairo_fill_preserve(cr);
  cairo_restore(cr);
}

// Fills the path into an 8-bit mask, blurs that, and paints the colour through it. The caller's
// path survives, so the shape itself can be drawn over its glow afterwards.
void BlurGlow(cairo_t* cr, int radius, Rgb c, double alpha) {
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
    // A vector picture (the SVG icon) has no pixels to blur: widening faint strokes stand in.
    StrokeGlow(cr, radius, c, alpha);
    return;
  }
  const int width = cairo_image_surface_get_width(target);
  const int height = cairo_image_surface_get_height(target);
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* mc = cairo_create(mask);
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  // The path is copied in user coordinates, so the mask needs the same matrix for the shape to
  // land on the same pixels.
  cairo_set_matrix(mc, &matrix);
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_append_path(mc, path);
  cairo_path_destroy(path);
  cairo_fill(mc);
  cairo_destroy(mc);
  // Pending drawing must reach the pixels before they are edited directly, and cairo must be told
  // afterwards that they changed.
  cairo_surface_flush(mask);
  unsigned char* data = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  std::vector<int> scratch;
  // Three box passes each way come close to a gaussian.
  for (int pass = 0; pass < 3; ++pass) {
    // Rows first: height lines, a stride apart, stepping one byte. The second call swaps the roles
    // to run down the columns.
    BoxPass(data, height, width, stride, 1, radius, scratch);
    BoxPass(data, width, height, 1, stride, radius, scratch);
  }
  cairo_surface_mark_dirty(mask);
  cairo_save(cr);
  // The mask is already in device pixels; under the caller's matrix it would be transformed a
  // second time.
  cairo_identity_matrix(cr);
  SetColour(cr, c, alpha);
  cairo_mask_surface(cr, mask, 0, 0);
  cairo_restore(cr);
  cairo_surface_destroy(mask);
}

void CirclePath(cairo_t* cr, double x, double y, double radius) {
  // Starting a new sub-path stops cairo from joining the arc to the current point with a line, so
  // circles can be added to an existing path.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, radius, 0, 2 * std::numbers::pi);
}

// Only the top left and bottom right corners are cut; the other two stay square. The cut must not
// exceed w or h, or the points pass the opposite corners.
void ChamferPath(cairo_t* cr, double x, double y, double w, double h, double cut) {
  cairo_new_sub_path(cr);
  cairo_move_to(cr, x + cut, y);
  cairo_line_to(cr, x + w, y);
  cairo_line_to(cr, x + w, y + h - cut);
  cairo_line_to(cr, x + w - cut, y + h);
  cairo_line_to(cr, x, y + h);
  cairo_line_to(cr, x, y + cut);
  cairo_close_path(cr);
}

void RoundPath(cairo_t* cr, double x, double y, double w, double h, double radius) {
  constexpr double kQuarter = std::numbers::pi / 2;
  cairo_new_sub_path(cr);
  // Y points down, so the angles run clockwise from the top right corner. Cairo joins each arc to
  // the one before, which draws the straight sides.
  cairo_arc(cr, x + w - radius, y + radius, radius, -kQuarter, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, kQuarter);
  cairo_arc(cr, x + radius, y + h - radius, radius, kQuarter, 2 * kQuarter);
  cairo_arc(cr, x + radius, y + radius, radius, 2 * kQuarter, 3 * kQuarter);
  cairo_close_path(cr);
}

void CornerBrackets(cairo_t* cr, double x, double y, double w, double h, double arm, Rgb c,
                    double alpha) {
  cairo_new_path(cr);
  const double xs[2] = {x, x + w};
  const double ys[2] = {y, y + h};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      // Arms point inwards from each corner: right and down from the top left, left and up from
      // the bottom right.
      const double dx = i == 0 ? arm : -arm;
      const double dy = j == 0 ? arm : -arm;
      cairo_move_to(cr, xs[i] + dx, ys[j]);
      cairo_line_to(cr, xs[i], ys[j]);
      cairo_line_to(cr, xs[i], ys[j] + dy);
    }
  }
  GlowStroke(cr, c, 1.2, alpha, 0.6);
  cairo_new_path(cr);
}

double TextWidth(cairo_t* cr, const Font& font, std::string_view text, double tracking) {
  SelectFont(cr, font);
  return TrackedAdvance(cr, text, tracking);
}

// Adds the outlines to the current path without clearing it or painting; x is the left edge,
// middle or right edge of the text, depending on align.
void TextPath(cairo_t* cr, const Font& font, double x, double baseline, std::string_view text,
              Align align, double tracking) {
  SelectFont(cr, font);
  const double width = TrackedAdvance(cr, text, tracking);
  if (align == Align::kCenter) x -= width / 2;
  if (align == Align::kRight) x -= width;
  for (size_t i = 0; i < text.size();) {
    // Without tracking the whole string goes at once, keeping the font's kerning.
    const size_t n =
        tracking == 0 ? text.size()
                      : std::min(Utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
    const std::string piece(text.substr(i, n));
    cairo_move_to(cr, x, baseline);
    cairo_text_path(cr, piece.c_str());
    // The pen position is kept here, not taken from cairo's current point, so that tracking can be
    // added after each character.
    x += Advance(cr, piece) + tracking;
    i += n;
  }
}

void DrawText(cairo_t* cr, const Font& font, double x, double baseline, std::string_view text,
              Align align, Rgb c, double alpha, double tracking) {
  cairo_new_path(cr);
  TextPath(cr, font, x, baseline, text, align, tracking);
  SetColour(cr, c, alpha);
  cairo_fill(cr);
}

void GlowText(cairo_t* cr, const Font& font, double x, double baseline, std::string_view text,
              Align align, Rgb c, double alpha, Rgb halo, double tracking) {
  cairo_new_path(cr);
  TextPath(cr, font, x, baseline, text, align, tracking);
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The halo grows with the type: at size 30 the scale is 1.5 and the strokes are 10.5, 6 and 3
  // wide.
  const double scale = font.size / 20.0;
  static constexpr double kHalo[][2] = {{7.0, 0.06}, {4.0, 0.12}, {2.0, 0.22}};
  for (const auto& pass : kHalo) {
    cairo_set_line_width(cr, pass[0] * scale);
    SetColour(cr, halo, alpha * pass[1]);
    cairo_stroke_preserve(cr);
  }
  cairo_restore(cr);
  SetColour(cr, c, alpha);
  cairo_fill(cr);
}

void ScreenHeading(cairo_t* cr, const char* title, const char* tag) {
  constexpr double kLeft = 44;
  constexpr double kRight = 980;
  constexpr double kBaseline = kHeadingRuleY - 13.5;
  const Font font{kSans, true, 30};
  GlowText(cr, font, kLeft, kBaseline, title, Align::kLeft, colour::kIce, 1.0, colour::kCyan, 6);
  // The font and tracking must match the GlowText call above, or the tag would overlap the title
  // or drift away from it.
  const double end = kLeft + TextWidth(cr, font, title, 6) + 16;
  DrawText(cr, {kCondensed, true, 13}, end, kBaseline - 1, tag, Align::kLeft, colour::kFrost, 1.0,
           3);
  cairo_new_path(cr);
  cairo_move_to(cr, kLeft, kHeadingRuleY);
  cairo_line_to(cr, kRight, kHeadingRuleY);
  GlowStroke(cr, colour::kTeal, 1.0, 0.9, 0.6);
  cairo_new_path(cr);
  // The end squares sit just outside the rule, from 40 to 44 and from 980 to 984, centred on its
  // height.
  cairo_rectangle(cr, kLeft - 4, kHeadingRuleY - 2, 4, 4);
  cairo_rectangle(cr, kRight, kHeadingRuleY - 2, 4, 4);
  SetColour(cr, colour::kCyan, 1.0);
  cairo_fill(cr);
}

void GlassPanel(cairo_t* cr, double x, double y, double w, double h) {
  cairo_new_path(cr);
  ChamferPath(cr, x, y, w, h, 12);
  // The gradient runs in the caller's coordinates, so it starts at y for the shading to span the
  // panel wherever it is placed.
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgba(fill, 0, 0.04, 0.09, 0.13, 0.92);
  cairo_pattern_add_color_stop_rgba(fill, 1, 0.02, 0.04, 0.06, 0.92);
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  GlowStroke(cr, colour::kTeal, 1.0, 0.9, 0.5);
  cairo_new_path(cr);
  // The brackets stand 4 units outside the panel on every side, hence the extra 8 in width and
  // height.
  CornerBrackets(cr, x - 4, y - 4, w + 8, h + 8, 14, colour::kCyan, 0.9);
}

}  // namespace artgen
