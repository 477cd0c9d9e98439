// Text: UTF-8 strings drawn with FreeType glyphs from faces that fontconfig finds, blended into
// the draw target by the 2D renderer. Glyphs are cached per face, size, weight and code point, so
// a steady frame neither rasterizes nor allocates.
// The game names two Windows Gothic faces; IPAGothic (fixed pitch) and IPAPGothic (proportional)
// stand in for them, with fontconfig's monospace and sans-serif behind those. The cockpit's
// counts are laid out for narrow figures ("0000" at size 24 must fit 58 pixels); IPAPGothic's own
// are 15 of 24 pixels wide, so the proportional stand-in takes its figures from IPAGothic, the
// same design at 12.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <freetype/ftsynth.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "platform/render/render_state.h"

namespace platform {
namespace {

constexpr int kDefaultSize = 16;
constexpr int kDefaultThickness = -1;
constexpr int kMaxThickness = 9;
// From this thickness on, glyphs are drawn emboldened.
constexpr int kBoldThickness = 7;
constexpr int kMaxSize = 512;
constexpr size_t kFormatBufferBytes = 1024;
constexpr uint32_t kReplacementChar = 0xFFFD;

// The faces the game asks for by their Windows names (UTF-8, half-width space).
constexpr const char kGothicName[] = "ＭＳ ゴシック";
constexpr const char kPGothicName[] = "ＭＳ Ｐゴシック";

struct Face {
  std::string file;
  int index = 0;
  FT_Face ft = nullptr;
  int pixelSize = 0;  // the size FreeType is set to now
};

// A font name the game asked for and the face it resolved to (-1: none found), with the face its
// figures 0 to 9 come from (-1: the same face).
struct NamedFace {
  std::string name;
  int face = -1;
  int figures = -1;
};

// One size and weight of one face, with its line metrics.
struct Strike {
  int face = -1;
  int size = 0;
  bool bold = false;
  bool usable = false;
  int ascender = 0;
  int lineHeight = 0;
};

struct Glyph {
  uint32_t offset = 0;  // into TextState::coverage
  uint16_t width = 0;
  uint16_t height = 0;
  int16_t left = 0;
  int16_t top = 0;
  int32_t advance = 0;
};

struct TextState {
  FT_Library ft = nullptr;
  FcConfig* fc = nullptr;
  bool initFailed = false;
  std::vector<Face> faces;
  std::vector<NamedFace> names;
  std::vector<Strike> strikes;
  std::unordered_map<uint64_t, Glyph> glyphs;
  std::vector<uint8_t> coverage;  // every cached glyph's bitmap, one after another
  int currentName = -1;           // into names; -1: the fixed-pitch stand-in, not yet looked up
  int size = kDefaultSize;
  int thickness = kDefaultThickness;
  uint64_t rasterized = 0;
};

TextState g_text;

bool initLibraries() {
  if (g_text.ft && g_text.fc) return true;
  if (g_text.initFailed) return false;
  if (!g_text.ft && FT_Init_FreeType(&g_text.ft) != 0) g_text.ft = nullptr;
  if (!g_text.fc) g_text.fc = FcInitLoadConfigAndFonts();
  g_text.initFailed = !g_text.ft || !g_text.fc;
  return !g_text.initFailed;
}

bool hasFamily(FcPattern* match, const char* family) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family)) == 0) return true;
  }
  return false;
}

int openFace(const char* file, int index) {
  for (size_t i = 0; i < g_text.faces.size(); ++i) {
    if (g_text.faces[i].index == index && g_text.faces[i].file == file) return static_cast<int>(i);
  }
  FT_Face ft = nullptr;
  if (FT_New_Face(g_text.ft, file, index, &ft) != 0) return -1;
  g_text.faces.push_back(Face{file, index, ft, 0});
  return static_cast<int>(g_text.faces.size() - 1);
}

// The face fontconfig picks for `family`; with `exact`, only a face of that very family.
int findFace(const char* family, bool exact) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return -1;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(g_text.fc, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(g_text.fc, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return -1;
  int face = -1;
  FcChar8* file = nullptr;
  int index = 0;
  if ((!exact || hasFamily(match, family)) &&
      FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    face = openFace(reinterpret_cast<const char*>(file), index);
  }
  FcPatternDestroy(match);
  return face;
}

int resolveFace(const char* name) {
  if (!initLibraries()) return -1;
  int face = -1;
  if (std::strcmp(name, kGothicName) == 0) {
    face = findFace("IPAGothic", true);
    if (face < 0) face = findFace("monospace", false);
  } else if (std::strcmp(name, kPGothicName) == 0) {
    face = findFace("IPAPGothic", true);
  } else {
    face = findFace(name, false);
  }
  if (face < 0) face = findFace("sans-serif", false);
  if (face < 0) face = findFace("monospace", false);
  return face;
}

// Where the stand-in for `name` takes its figures from when not from its own face: only
// IPAPGothic borrows them, and only from its fixed-pitch twin.
int resolveFigures(const char* name, int face) {
  if (face < 0 || std::strcmp(name, kPGothicName) != 0) return -1;
  if (face != findFace("IPAPGothic", true)) return -1;
  return findFace("IPAGothic", true);
}

// Index into names for `name`, looking it up once; lookups afterwards allocate nothing.
int nameIndex(const char* name) {
  for (size_t i = 0; i < g_text.names.size(); ++i) {
    if (g_text.names[i].name == name) return static_cast<int>(i);
  }
  const int face = resolveFace(name);
  g_text.names.push_back(NamedFace{name, face, resolveFigures(name, face)});
  return static_cast<int>(g_text.names.size() - 1);
}

const NamedFace& currentName() {
  if (g_text.currentName < 0) g_text.currentName = nameIndex(kGothicName);
  return g_text.names[static_cast<size_t>(g_text.currentName)];
}

int currentFace() {
  return currentName().face;
}

bool isFigure(uint32_t codePoint) {
  return codePoint >= '0' && codePoint <= '9';
}

bool setPixelSize(Face& face, int size) {
  if (face.pixelSize == size) return true;
  if (FT_Set_Pixel_Sizes(face.ft, 0, static_cast<FT_UInt>(size)) != 0) return false;
  face.pixelSize = size;
  return true;
}

int ceilPixels(FT_Pos v) {
  return static_cast<int>((v + 63) >> 6);
}

const Strike* strikeFor(int face, int size, bool bold) {
  for (const Strike& s : g_text.strikes) {
    if (s.face == face && s.size == size && s.bold == bold) return &s;
  }
  Strike s{face, size, bold, false, 0, 0};
  Face& f = g_text.faces[static_cast<size_t>(face)];
  if (setPixelSize(f, size)) {
    s.usable = true;
    s.ascender = ceilPixels(f.ft->size->metrics.ascender);
    s.lineHeight = ceilPixels(f.ft->size->metrics.height);
  }
  g_text.strikes.push_back(s);
  return &g_text.strikes.back();
}

uint64_t glyphKey(const Strike& s, uint32_t codePoint) {
  return (static_cast<uint64_t>(s.face) << 48) | (static_cast<uint64_t>(s.size) << 32) |
         (static_cast<uint64_t>(s.bold) << 31) | codePoint;
}

// Renders one glyph into the cache. A glyph that cannot be rendered is cached empty, so it is
// never tried twice either.
Glyph rasterize(const Strike& s, uint32_t codePoint) {
  ++g_text.rasterized;
  Glyph glyph;
  Face& face = g_text.faces[static_cast<size_t>(s.face)];
  if (!setPixelSize(face, s.size)) return glyph;
  const FT_UInt index = FT_Get_Char_Index(face.ft, codePoint);
  // Outlines only: the embedded bitmaps of the Gothic faces are not anti-aliased.
  if (FT_Load_Glyph(face.ft, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return glyph;
  FT_GlyphSlot slot = face.ft->glyph;
  if (s.bold) FT_GlyphSlot_Embolden(slot);
  glyph.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0 || bitmap.width > 0xFFFF ||
      bitmap.rows > 0xFFFF) {
    return glyph;
  }
  glyph.offset = static_cast<uint32_t>(g_text.coverage.size());
  glyph.width = static_cast<uint16_t>(bitmap.width);
  glyph.height = static_cast<uint16_t>(bitmap.rows);
  glyph.left = static_cast<int16_t>(slot->bitmap_left);
  glyph.top = static_cast<int16_t>(slot->bitmap_top);
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const uint8_t* src = bitmap.buffer + static_cast<size_t>(row) * bitmap.pitch;
    g_text.coverage.insert(g_text.coverage.end(), src, src + bitmap.width);
  }
  return glyph;
}

const Glyph& glyphFor(const Strike& s, uint32_t codePoint) {
  const uint64_t key = glyphKey(s, codePoint);
  const auto found = g_text.glyphs.find(key);
  if (found != g_text.glyphs.end()) return found->second;
  return g_text.glyphs.emplace(key, rasterize(s, codePoint)).first->second;
}

// A glyph's one-pixel edge: its coverage spread one pixel every way, each pixel taking the
// largest coverage of the 3 x 3 around it, so the mask is one pixel larger on every side.
Glyph spreadByOnePixel(const Glyph& body) {
  Glyph edge;
  edge.advance = body.advance;
  if (body.width == 0 || body.height == 0 || body.width > 0xFFFD || body.height > 0xFFFD) {
    return edge;
  }
  const int w = body.width + 2;
  const int h = body.height + 2;
  const uint8_t* src = g_text.coverage.data() + body.offset;
  std::vector<uint8_t> spread(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < body.height; ++y) {
    for (int x = 0; x < body.width; ++x) {
      const uint8_t c = src[static_cast<size_t>(y) * body.width + x];
      if (c == 0) continue;
      for (int dy = 0; dy < 3; ++dy) {
        uint8_t* out = spread.data() + static_cast<size_t>(y + dy) * w + x;
        for (int dx = 0; dx < 3; ++dx) out[dx] = std::max(out[dx], c);
      }
    }
  }
  edge.offset = static_cast<uint32_t>(g_text.coverage.size());
  edge.width = static_cast<uint16_t>(w);
  edge.height = static_cast<uint16_t>(h);
  edge.left = static_cast<int16_t>(body.left - 1);
  edge.top = static_cast<int16_t>(body.top + 1);
  g_text.coverage.insert(g_text.coverage.end(), spread.begin(), spread.end());
  return edge;
}

// Edge masks share the glyph cache under their own keys: code points end at bit 20.
constexpr uint64_t kEdgeKey = uint64_t{1} << 30;

const Glyph& edgeFor(const Strike& s, uint32_t codePoint) {
  const uint64_t key = glyphKey(s, codePoint) | kEdgeKey;
  const auto found = g_text.glyphs.find(key);
  if (found != g_text.glyphs.end()) return found->second;
  const Glyph edge = spreadByOnePixel(glyphFor(s, codePoint));
  return g_text.glyphs.emplace(key, edge).first->second;
}

// Next code point of a UTF-8 string; malformed bytes read as U+FFFD one at a time.
uint32_t nextCodePoint(const unsigned char*& p) {
  const uint32_t lead = *p++;
  if (lead < 0x80) return lead;
  // Continuation bytes that follow the lead, and the smallest code point that needs them
  // (anything smaller is an over-long form).
  const int extra = (lead & 0xE0) == 0xC0   ? 1
                    : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3
                                            : 0;
  if (extra == 0) return kReplacementChar;
  constexpr uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
  uint32_t cp = lead & (0x3Fu >> extra);
  for (int i = 0; i < extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) return kReplacementChar;  // also stops at the terminating 0
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  p += extra;
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return kReplacementChar;
  return cp;
}

}  // namespace

void resetText() {
  g_text.currentName = -1;
  g_text.size = kDefaultSize;
  g_text.thickness = kDefaultThickness;
  g_text.rasterized = 0;
}

void releaseText() {
  for (Face& face : g_text.faces) FT_Done_Face(face.ft);
  if (g_text.ft) FT_Done_FreeType(g_text.ft);
  if (g_text.fc) FcConfigDestroy(g_text.fc);
  g_text = TextState{};
}

uint64_t glyphsRasterized() {
  return g_text.rasterized;
}

}  // namespace platform

using platform::g_text;

int ChangeFont(const char* fontName, int charSet) {
  (void)charSet;
  if (!fontName) return -1;
  g_text.currentName = platform::nameIndex(fontName);
  return platform::currentFace() >= 0 ? 0 : -1;
}

int SetFontSize(int size) {
  g_text.size = std::clamp(size, 1, platform::kMaxSize);
  return 0;
}

int SetFontThickness(int thickness) {
  g_text.thickness = std::clamp(thickness, -1, platform::kMaxThickness);
  return 0;
}

namespace platform {
namespace {

// Blends every glyph of `text` (or, with `edges`, every glyph's edge mask) in `rgb`, the line's
// top-left at (x, y).
void drawGlyphs(int x, int y, const char* text, const Strike& strike, const Strike& figures,
                uint32_t rgb, bool edges) {
  // In 64 bits: text placed near the ends of the int range walks past them.
  int64_t penX = x;
  int64_t baseline = int64_t{y} + strike.ascender;
  for (auto p = reinterpret_cast<const unsigned char*>(text); *p;) {
    const uint32_t cp = nextCodePoint(p);
    if (cp == '\n') {
      penX = x;
      baseline += strike.lineHeight;
      continue;
    }
    const Strike& s = isFigure(cp) ? figures : strike;
    const Glyph& g = edges ? edgeFor(s, cp) : glyphFor(s, cp);
    if (g.width > 0 && g.height > 0) {
      blendCoverage(penX + g.left, baseline - g.top, g_text.coverage.data() + g.offset, g.width,
                    g.height, g.width, rgb);
    }
    penX += g.advance;
  }
}

int drawText(int x, int y, const char* text, int colour, int edgeColour) {
  if (!text || !drawTarget()) return -1;
  const NamedFace& named = currentName();
  if (named.face < 0) return -1;
  const bool bold = g_text.thickness >= kBoldThickness;
  // Copies: looking up a second strike may move the first.
  const Strike strike = *strikeFor(named.face, g_text.size, bold);
  if (!strike.usable) return -1;
  Strike figures = strike;
  if (named.figures >= 0) figures = *strikeFor(named.figures, g_text.size, bold);
  if (!figures.usable) figures = strike;
  // Every edge goes down before any glyph, so that no letter's edge covers its neighbour.
  const uint32_t edge = static_cast<uint32_t>(edgeColour) & 0x00FFFFFFu;
  if (edge != 0) drawGlyphs(x, y, text, strike, figures, edge, true);
  drawGlyphs(x, y, text, strike, figures, static_cast<uint32_t>(colour) & 0x00FFFFFFu, false);
  return 0;
}

int vformatText(int x, int y, int colour, int edgeColour, const char* format, va_list args) {
  if (!format) return -1;
  char buffer[kFormatBufferBytes];
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (n < 0) return -1;
  return drawText(x, y, buffer, colour, edgeColour);
}

}  // namespace
}  // namespace platform

// (x, y) is the top-left of the line: the baseline sits one ascender below it. '\n' starts a
// new line under the first.
int DrawString(int x, int y, const char* text, int colour, int edgeColour) {
  return platform::drawText(x, y, text, colour, edgeColour);
}

int DrawFormatString(int x, int y, int colour, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = platform::vformatText(x, y, colour, 0, format, args);
  va_end(args);
  return result;
}

int DrawFormatString2(int x, int y, int colour, int edgeColour, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = platform::vformatText(x, y, colour, edgeColour, format, args);
  va_end(args);
  return result;
}
