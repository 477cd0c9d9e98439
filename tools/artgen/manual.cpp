// The manual page (manual.png, 1024 x 600): a reference card of the default controls, keyboard
// and pad side by side, in two columns of groups. The game draws it at half strength over the
// backdrop, so text is drawn at full brightness on dark glass panels to stay legible, and the
// places of the BACK and KEY CONFIG items at the bottom are left empty.
#include <cmath>
#include <span>
#include <vector>

#include "canvas.h"
#include "pad_glyphs.h"
#include "pictures.h"

namespace artgen {

namespace {

// ---- the controls --------------------------------------------------------------------------

// What a pad or keyboard entry shows: a key cap, a face button (by its position on the pad),
// a shoulder/trigger/system button, a stick, the d-pad, or a plain word between them.
enum class Kind { kKey, kFace, kPill, kStick, kDpad, kWord };

// Only kFace tokens read `face`; for the other kinds it just keeps its default, and they show
// `label`. The label is a borrowed pointer, not a copy, so the text must outlive the token. The
// tables below pass string literals, which do.
struct Token {
  Kind kind;
  const char* label = "";
  Face face = Face::kSouth;
};

Token Key(const char* label) {
  return {Kind::kKey, label};
}
Token Pill(const char* label) {
  return {Kind::kPill, label};
}
Token Word(const char* label) {
  return {Kind::kWord, label};
}
Token Stick(const char* label) {
  return {Kind::kStick, label};
}
// The label stays empty because FaceLabel works the names out from `face` when the token is
// measured and again when it is drawn.
Token Button(Face face) {
  return {Kind::kFace, "", face};
}
Token Dpad() {
  return {Kind::kDpad, "d-pad"};
}
const Token kOr = Word("/");

// One control: the action with its optional note, then what to press on each device. `note` must
// be "" rather than null when there is none, since its first character is read without a null
// test, both to size the row and to draw it.
struct Row {
  const char* action;
  const char* note;  // second, smaller line; empty for none
  std::vector<Token> keys;
  std::vector<Token> pad;
};

struct Group {
  const char* name;
  std::vector<Row> rows;
};

// This column ends at y 426 and the legend follows, with its last baseline at 462 in a panel that
// ends at 484. The panel height ignores this column, so one more plain row of 28 would push that
// baseline to 490, past the glass.
std::vector<Group> LeftGroups() {
  return {
      {"MOVE",
       // The d-pad stands in for the stick while the stick rests.
       {{"Move",
         "forward, left, back, right",
         {Key("W"), Key("A"), Key("S"), Key("D")},
         {Stick("Left stick"), kOr, Dpad()}}}},
      {"LOOK",
       {{"Turn", "left / right", {Key("Q"), kOr, Key("E")}, {Stick("Right stick")}},
        {"Look", "up / down", {Key("R"), kOr, Key("F")}, {Stick("Right stick")}},
        {"Level the view", "", {Key("G")}, {Pill("R3"), Word("right stick click")}}}},
      {"JUMP & BOOST",
       {{"Jump", "hold to climb on the jets", {Key("Space")}, {Button(Face::kNorth)}},
        {"Boost", "dash on/off \u00b7 hold in the air", {Key("L Shift")}, {Button(Face::kEast)}}}},
  };
}

// This column sets the height of both panels, so rows added here make them grow. The foot note
// does not move with them.
std::vector<Group> RightGroups() {
  // Both words build the two-button entries: "hold", a face button, "+", then LT / RT reads as
  // holding the first while pressing one of the others.
  const Token hold = Word("hold");
  const Token plus = Word("+");
  return {
      {"WEAPONS",
       {{"Fire", "left arm / right arm", {Key("J"), kOr, Key("K")}, {Pill("LB"), kOr, Pill("RB")}},
        {"Next weapon", "left / right", {Key("M"), kOr, Key(",")}, {Pill("LT"), kOr, Pill("RT")}},
        {"Previous weapon",
         "left / right",
         {Key("U"), kOr, Key("I")},
         {hold, Button(Face::kWest), plus, Pill("LT"), kOr, Pill("RT")}},
        {"Reload",
         "left / right",
         {Key("Y"), kOr, Key("O")},
         {hold, Button(Face::kSouth), plus, Pill("LT"), kOr, Pill("RT")}},
        {"Status window",
         "show the other arm",
         {Key("P")},
         {Pill("L3"), Word("left stick click")}}}},
      {"MENUS",
       {{"Pause", "", {Key("Esc")}, {Pill("Back / Select")}},
        {"Move cursor", "", {Key("\u2191"), Key("\u2193"), Key("\u2190"), Key("\u2192")}, {Dpad()}},
        {"Choose", "", {Key("Enter")}, {Button(Face::kSouth), kOr, Button(Face::kEast)}},
        {"Back", "", {Key("Esc")}, {Button(Face::kWest), kOr, Button(Face::kNorth)}}}},
  };
}

// ---- tokens --------------------------------------------------------------------------------

constexpr Font kKeyFont{kSans, true, 11};
// Each of these fonts is used both to measure a token and to draw it. Changing one in only one of
// those places would make neighbouring tokens overlap or drift apart.
constexpr Font kPillFont{kCondensed, true, 10.5};
constexpr Font kFaceFont{kSans, true, 11};
constexpr Font kWordFont{kCondensed, false, 12};
constexpr Font kStickFont{kCondensed, true, 12};
constexpr double kTokenGap = 4;
// Height of a key cap and also its least width, so a narrow letter still gets a square cap.
constexpr double kCapH = 20;

std::string FaceLabel(Face face) {
  return FaceNames(face, "/");
}

constexpr double kFaceIcon = 17;  // the diamond of four buttons

// Gives the space a token takes up, without the gap after it. The fixed parts must match the
// offsets in the draw functions: 18 + 5 here is the x + 23 at which the stick and d-pad labels
// start.
double TokenWidth(cairo_t* cr, const Token& t) {
  switch (t.kind) {
    case Kind::kKey:
      // A label 5 wide would need 17 and is raised to 20; one 30 wide gets 42, which leaves 6 on
      // each side.
      return std::max(kCapH, TextWidth(cr, kKeyFont, t.label) + 12);
    case Kind::kPill:
      return TextWidth(cr, kPillFont, t.label) + 14;
    case Kind::kFace:
      return kFaceIcon + 3 + TextWidth(cr, kFaceFont, FaceLabel(t.face));
    case Kind::kStick:
      return 18 + 5 + TextWidth(cr, kStickFont, t.label);
    case Kind::kDpad:
      return 18 + 5 + TextWidth(cr, kStickFont, t.label);
    case Kind::kWord:
      return TextWidth(cr, kWordFont, t.label);
  }
  // Reached only by a value outside the enum. With no default label in the switch, compilers can
  // warn when a new Kind is not handled.
  return 0;
}

// A keyboard key: a rounded cap with a thicker lower lip.
void DrawKey(cairo_t* cr, const Token& t, double x, double cy, double w) {
  // Rounding and then adding a half puts the 1-pixel outline on one whole row of pixels instead of
  // smearing it over two.
  const double top = std::round(cy - kCapH / 2) + 0.5;
  // Inset by half the line width, so the stroked cap covers exactly x to x + w, the width
  // TokenWidth reserved.
  RoundPath(cr, x + 0.5, top, w - 1, kCapH, 3.5);
  SetColour(cr, {0.10, 0.18, 0.23}, 0.95);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  SetColour(cr, colour::kFrost, 0.9);
  cairo_stroke(cr);
  // The lip sits just inside the bottom edge and stops 3 short of each side to stay clear of the
  // rounded corners.
  cairo_move_to(cr, x + 3, top + kCapH - 1.5);
  cairo_line_to(cr, x + w - 3, top + kCapH - 1.5);
  cairo_set_line_width(cr, 1.5);
  SetColour(cr, colour::kFrost, 0.45);
  cairo_stroke(cr);
  DrawText(cr, kKeyFont, x + w / 2, cy + 3.5, t.label, Align::kCenter, colour::kIce, 1.0);
}

// A shoulder, trigger, stick-click or system button: a lit capsule.
void DrawPill(cairo_t* cr, const Token& t, double x, double cy, double w) {
  Capsule(cr, kPillFont, t.label, x, cy, w, 18, 3.8);
}

// A face button: four dots placed as on the pad with the meant one lit, then its names.
void DrawFace(cairo_t* cr, const Token& t, double x, double cy) {
  // The dots reach 5.5 + 2.4 = 7.9 from the centre, so the diamond just fits the 17 reserved for
  // it.
  FaceDiamond(cr, t.face, x + kFaceIcon / 2, cy, 5.5, 2.4);
  DrawText(cr, kFaceFont, x + kFaceIcon + 3, cy + 4, FaceLabel(t.face), Align::kLeft, colour::kIce,
           1.0);
}

// A ring with a bright cap in the middle, seen from above. The ring spans x + 0.5 to x + 17.5,
// inside the 18 that TokenWidth allows for the icon.
void DrawStick(cairo_t* cr, const Token& t, double x, double cy) {
  cairo_new_path(cr);
  CirclePath(cr, x + 9, cy, 8.5);
  SetColour(cr, {0.08, 0.30, 0.38}, 0.9);
  cairo_fill_preserve(cr);
  GlowStroke(cr, colour::kCyan, 1.0, 0.95, 0.5);
  cairo_new_path(cr);
  CirclePath(cr, x + 9, cy, 3.5);
  SetColour(cr, colour::kIce, 0.95);
  cairo_fill(cr);
  DrawText(cr, kStickFont, x + 23, cy + 4.3, t.label, Align::kLeft, colour::kIce, 1.0);
}

// The cross is traced clockwise from the top arm as one outline, so the glow follows its edge and
// no inner lines show. It is 18 across, with arms 6 wide, and its label lines up as the stick's
// does.
void DrawDpad(cairo_t* cr, const Token& t, double x, double cy) {
  cairo_new_path(cr);
  const double cx = x + 9;
  cairo_move_to(cr, cx - 3, cy - 9);
  cairo_line_to(cr, cx + 3, cy - 9);
  cairo_line_to(cr, cx + 3, cy - 3);
  cairo_line_to(cr, cx + 9, cy - 3);
  cairo_line_to(cr, cx + 9, cy + 3);
  cairo_line_to(cr, cx + 3, cy + 3);
  cairo_line_to(cr, cx + 3, cy + 9);
  cairo_line_to(cr, cx - 3, cy + 9);
  cairo_line_to(cr, cx - 3, cy + 3);
  cairo_line_to(cr, cx - 9, cy + 3);
  cairo_line_to(cr, cx - 9, cy - 3);
  cairo_line_to(cr, cx - 3, cy - 3);
  cairo_close_path(cr);
  SetColour(cr, {0.08, 0.30, 0.38}, 0.9);
  cairo_fill_preserve(cr);
  GlowStroke(cr, colour::kCyan, 1.0, 0.95, 0.5);
  cairo_new_path(cr);
  DrawText(cr, kStickFont, x + 23, cy + 4.3, t.label, Align::kLeft, colour::kIce, 1.0);
}

// Lays the tokens out from left to right, all centred on cy. Nothing wraps or clips: a keyboard
// list has 282 - 168 = 114 before it runs into the pad column.
void DrawTokens(cairo_t* cr, std::span<const Token> tokens, double x, double cy) {
  for (const Token& t : tokens) {
    const double w = TokenWidth(cr, t);
    switch (t.kind) {
      case Kind::kKey:
        DrawKey(cr, t, x, cy, w);
        break;
      case Kind::kPill:
        DrawPill(cr, t, x, cy, w);
        break;
      case Kind::kFace:
        DrawFace(cr, t, x, cy);
        break;
      case Kind::kStick:
        DrawStick(cr, t, x, cy);
        break;
      case Kind::kDpad:
        DrawDpad(cr, t, x, cy);
        break;
      case Kind::kWord:
        DrawText(cr, kWordFont, x, cy + 4.3, t.label, Align::kLeft, colour::kFrost, 1.0);
        break;
    }
    x += w + kTokenGap;
  }
}

// ---- panels --------------------------------------------------------------------------------

constexpr double kPanelTop = 98;
constexpr double kPanelW = 462;
// ColumnCaptions and DrawGroup both add these to the panel's left edge, which keeps each caption
// above its entries.
constexpr double kKeysX = 168;  // column offsets inside a panel
constexpr double kPadX = 282;
constexpr double kGroupH = 26;
constexpr double kRowH = 28;
constexpr double kNotedRowH = 36;
constexpr double kGroupGap = 6;

void ColumnCaptions(cairo_t* cr, double x, double y) {
  const Font font{kMono, true, 9};
  DrawText(cr, font, x + 18, y + 18, "ACTION", Align::kLeft, colour::kSteel, 1.0, 1.5);
  DrawText(cr, font, x + kKeysX, y + 18, "KEYBOARD", Align::kLeft, colour::kSteel, 1.0, 1.5);
  DrawText(cr, font, x + kPadX, y + 18, "PAD", Align::kLeft, colour::kSteel, 1.0, 1.5);
}

// Returns the y below the group.
double DrawGroup(cairo_t* cr, const Group& g, double x, double y) {
  // The square, the name and the rule are all placed from this middle line of the group's heading.
  const double mid = y + kGroupH / 2;
  cairo_rectangle(cr, x + 18, mid - 3, 6, 6);
  SetColour(cr, colour::kCyan, 1.0);
  cairo_fill(cr);
  const Font font{kCondensed, true, 14};
  GlowText(cr, font, x + 32, mid + 5, g.name, Align::kLeft, colour::kCyan, 1.0, colour::kCyan, 2.5);
  // Measured with the same letter spacing of 2.5 as the name is drawn with; without it the rule
  // would start inside a long name.
  const double after = x + 32 + TextWidth(cr, font, g.name, 2.5) + 10;
  cairo_move_to(cr, after, std::round(mid) + 0.5);
  cairo_line_to(cr, x + kPanelW - 18, std::round(mid) + 0.5);
  cairo_set_line_width(cr, 1);
  SetColour(cr, colour::kTeal, 0.6);
  cairo_stroke(cr);
  y += kGroupH;
  for (const Row& row : g.rows) {
    const bool noted = row.note[0] != '\0';
    const double h = noted ? kNotedRowH : kRowH;
    // Taken from the plain row height even for a noted row, so the action and its tokens stay
    // level on the first line. The note's baseline then falls at y + 34, inside the taller row of
    // 36.
    const double cy = y + kRowH / 2 + 1;
    DrawText(cr, {kCondensed, true, 14}, x + 32, cy + 5, row.action, Align::kLeft, colour::kIce,
             1.0);
    if (noted) {
      DrawText(cr, {kCondensed, false, 11.5}, x + 32, cy + 19, row.note, Align::kLeft,
               colour::kFrost, 0.95);
    }
    DrawTokens(cr, row.keys, x + kKeysX, cy);
    DrawTokens(cr, row.pad, x + kPadX, cy);
    y += h;
  }
  return y + kGroupGap;
}

// Must add up the same steps by which DrawGroup moves y, or the panel will not fit its rows. For
// the right column: WEAPONS 32 + 5 * 36 = 212, MENUS 32 + 4 * 28 = 144, together 356.
double GroupsHeight(const std::vector<Group>& groups) {
  double h = 0;
  for (const Group& g : groups) {
    h += kGroupH + kGroupGap;
    for (const Row& r : g.rows) h += r.note[0] != '\0' ? kNotedRowH : kRowH;
  }
  return h;
}

// What the face-button icons mean, drawn where the left column has room.
void FaceLegend(cairo_t* cr, double x, double y) {
  const Font caption{kMono, true, 9};
  DrawText(cr, caption, x + 18, y + 12, "PAD FACE BUTTONS, BY POSITION", Align::kLeft,
           colour::kSteel, 1.0, 1.5);
  struct Entry {
    const char* where;
    Face face;
  };
  static constexpr Entry kEntries[] = {{"west", Face::kWest},
                                       {"south", Face::kSouth},
                                       {"east", Face::kEast},
                                       {"north", Face::kNorth}};
  // Running left edge: each entry moves it on by its word, 5, the icon with its names, and 18
  // before the next entry.
  double ex = x + 18;
  for (const Entry& e : kEntries) {
    DrawText(cr, kWordFont, ex, y + 34, e.where, Align::kLeft, colour::kFrost, 1.0);
    ex += TextWidth(cr, kWordFont, e.where) + 5;
    const Token t = Button(e.face);
    // DrawFace sets its names 4 below the centre it is given, so y + 30 puts them on the same
    // baseline as the word at y + 34.
    DrawFace(cr, t, ex, y + 30);
    ex += TokenWidth(cr, t) + 18;
  }
}

// Between the two bottom items: a pointer to KEY CONFIG on the right.
void FootNote(cairo_t* cr) {
  const Font font{kCondensed, false, 13};
  const char* note = "Pad buttons can be changed in KEY CONFIG";
  // Tip of the arrow, in canvas coordinates. The text ends at 684 and the arrow fills 692 to 700.
  const double right = 700;
  DrawText(cr, font, right - 16, 530, note, Align::kRight, colour::kIce, 1.0);
  cairo_new_path(cr);
  cairo_move_to(cr, right - 8, 521);
  cairo_line_to(cr, right, 525.5);
  cairo_line_to(cr, right - 8, 530);
  cairo_close_path(cr);
  SetColour(cr, colour::kCyan, 1.0);
  cairo_fill(cr);
}

}  // namespace

void DrawManual(cairo_t* cr) {
  ScreenHeading(cr, "MANUAL", "DEFAULT CONTROLS");
  const std::vector<Group> left = LeftGroups();
  const std::vector<Group> right = RightGroups();
  constexpr double kLeftX = 40;
  // Mirrors the left margin: the panels span 40 to 502 and 522 to 984, with 20 between them.
  constexpr double kRightX = 1024 - 40 - kPanelW;
  constexpr double kCaptionH = 24;
  // Both panels as tall as the longer column (the right one); the left keeps the legend.
  const double panel_h = kCaptionH + GroupsHeight(right) + 6;
  // Both panels go down before any rows, because the glass would otherwise be painted over the
  // text.
  for (const double x : {kLeftX, kRightX}) {
    GlassPanel(cr, x, kPanelTop, kPanelW, panel_h);
    ColumnCaptions(cr, x, kPanelTop);
  }
  double y = kPanelTop + kCaptionH;
  for (const Group& g : left) y = DrawGroup(cr, g, kLeftX, y);
  FaceLegend(cr, kLeftX, y + 2);
  // Back to the top for the second column, since y has followed the first one down.
  y = kPanelTop + kCaptionH;
  for (const Group& g : right) y = DrawGroup(cr, g, kRightX, y);
  FootNote(cr);
}

}  // namespace artgen
