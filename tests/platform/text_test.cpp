// Text: where the ink lands, the stand-in faces, weight and size, coverage as alpha, clipping,
// and a glyph cache that makes a steady frame rasterize and allocate nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/render/render_state.h"
#include "support/alloc_counter.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 64;
constexpr uint32_t kBlack = 0xFF000000u;

struct Ink {
  int minX = kWidth, minY = kHeight, maxX = -1, maxY = -1;
  int pixels = 0;
  long coverage = 0;  // sum over the red channel
  bool any() const { return pixels > 0; }
  int height() const { return maxY - minY + 1; }
};

Ink inkOf(const platform::Surface& s, uint32_t background) {
  Ink ink;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const uint32_t p = s.row(y)[x];
      if (p == background) continue;
      ink.minX = std::min(ink.minX, x);
      ink.maxX = std::max(ink.maxX, x);
      ink.minY = std::min(ink.minY, y);
      ink.maxY = std::max(ink.maxY, y);
      ++ink.pixels;
      ink.coverage += platform::redOf(p);
    }
  }
  return ink;
}

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::startRenderer(kWidth, kHeight); }
  void TearDown() override { platform::stopRenderer(); }

  static platform::Surface& back() { return *platform::surfaceOf(DX_SCREEN_BACK); }

  // The ink of `text` drawn alone at (x, y) on a black back buffer.
  static Ink draw(const char* text, int x = 4, int y = 4) {
    ClearDrawScreen();
    EXPECT_EQ(DrawString(x, y, text, GetColor(255, 255, 255)), 0) << text;
    return inkOf(back(), kBlack);
  }
};

TEST_F(TextTest, InkLandsBelowAndRightOfTheLineTopLeft) {
  ClearDrawScreen();
  ASSERT_EQ(DrawString(10, 20, "Hi", GetColor(255, 0, 0)), 0);
  const Ink ink = inkOf(back(), kBlack);
  ASSERT_TRUE(ink.any());
  // Two half-width letters of a 16-pixel fixed-pitch face: inside 16 x 16 from (10, 20).
  EXPECT_GE(ink.minX, 10);
  EXPECT_LT(ink.maxX, 26);
  EXPECT_GE(ink.minY, 20);
  EXPECT_LT(ink.maxY, 36);
  bool fullRed = false;
  for (const uint32_t p : back().pixels) {
    if (p == kBlack) continue;
    EXPECT_EQ(p & 0xFF00FFFFu, 0xFF000000u) << std::hex << p;  // opaque, only red
    fullRed |= p == 0xFFFF0000u;
  }
  EXPECT_TRUE(fullRed);
}

TEST_F(TextTest, ClippedTextMatchesTheVisiblePartOfUnclippedText) {
  const int screen = MakeScreen(kWidth, kHeight);
  SetDrawScreen(screen);
  DrawString(20, 20, "WWg", GetColor(255, 255, 255));
  const platform::Surface& whole = *platform::surfaceOf(screen);
  for (const auto& [x, y] : {std::pair{-7, -9}, std::pair{kWidth - 12, kHeight - 6}}) {
    SetDrawScreen(DX_SCREEN_BACK);
    ClearDrawScreen();
    DrawString(x, y, "WWg", GetColor(255, 255, 255));
    for (int ty = 0; ty < kHeight; ++ty) {
      for (int tx = 0; tx < kWidth; ++tx) {
        const int sx = tx - x + 20;
        const int sy = ty - y + 20;
        const bool inside = sx >= 0 && sx < kWidth && sy >= 0 && sy < kHeight;
        ASSERT_EQ(back().row(ty)[tx], inside ? whole.row(sy)[sx] : kBlack) << tx << "," << ty;
      }
    }
  }
}

// Text placed near the ends of the int range runs past them glyph by glyph and line by line;
// none of it lands on the screen.
TEST_F(TextTest, TextNearTheIntLimitsDrawsNothing) {
  const std::pair<int, int> places[] = {
      {INT_MAX - 3, 4}, {4, INT_MAX - 3}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MIN + 2}};
  for (const auto& [x, y] : places) {
    EXPECT_FALSE(draw("WWg\nWWg", x, y).any()) << x << "," << y;
  }
}

// The fixed-pitch stand-in gives every half-width letter the same advance; the proportional one
// packs narrow letters closer.
TEST_F(TextTest, GothicNamesMapToFixedAndProportionalFaces) {
  const Ink narrowFixed = draw("iiiiiiii");
  const Ink wideFixed = draw("MMMMMMMM");
  EXPECT_LT(std::abs(narrowFixed.maxX - wideFixed.maxX), 8);

  ASSERT_EQ(ChangeFont("ＭＳ Ｐゴシック", -1), 0);
  const Ink narrow = draw("iiiiiiii");
  const Ink wide = draw("MMMMMMMM");
  EXPECT_LT(narrow.maxX + 30, wide.maxX);

  ASSERT_EQ(ChangeFont("ＭＳ ゴシック", -1), 0);
  EXPECT_EQ(draw("iiiiiiii").maxX, narrowFixed.maxX);
}

// The cockpit's counts ("%04d" at size 24 in the proportional face) are laid out for half-width
// figures: four of them must fit the 58 pixels a weapon strip leaves, so the proportional stand-in
// draws the fixed face's figures, while its letters stay proportional.
TEST_F(TextTest, ProportionalFaceDrawsHalfWidthFigures) {
  SetFontSize(24);
  draw("1986");
  const std::vector<uint32_t> fixed = back().pixels;
  ASSERT_EQ(ChangeFont("ＭＳ Ｐゴシック", -1), 0);
  const Ink count = draw("1986");
  EXPECT_EQ(back().pixels, fixed);
  EXPECT_LE(count.maxX - 4 + 1, 4 * 12);
  EXPECT_LT(draw("ii88").maxX + 6, draw("MM88").maxX);
}

TEST_F(TextTest, UnknownFaceFallsBackToAnInstalledOne) {
  EXPECT_EQ(ChangeFont("No Such Face Anywhere", -1), 0);
  EXPECT_TRUE(draw("Hello").any());
}

TEST_F(TextTest, ThicknessSevenAndAboveIsBold) {
  const Ink regular = draw("H");
  SetFontThickness(3);
  const Ink medium = draw("H");
  SetFontThickness(8);
  const Ink bold = draw("H");
  EXPECT_EQ(medium.coverage, regular.coverage);
  EXPECT_GT(bold.coverage, regular.coverage * 11 / 10);
}

TEST_F(TextTest, SizeIsInPixels) {
  const Ink small = draw("H");
  SetFontSize(32);
  const Ink large = draw("H");
  EXPECT_GE(large.height() * 10, small.height() * 18);
  EXPECT_LE(large.maxY, 4 + 32);
}

TEST_F(TextTest, Utf8TextDrawsFullWidthGlyphs) {
  const Ink kana = draw("あ");
  ASSERT_TRUE(kana.any());
  EXPECT_GE(kana.minX, 4);
  EXPECT_LT(kana.maxX, 4 + 16);
  EXPECT_GT(kana.maxX - kana.minX, 8);  // wider than a half-width letter
  // A broken sequence reads as one replacement character and the line goes on after it.
  ClearDrawScreen();
  ASSERT_EQ(DrawString(4, 4, "\xEF\xBF\xBDH", GetColor(255, 255, 255)), 0);
  const std::vector<uint32_t> replaced = back().pixels;
  // A cut sequence, a stray continuation byte, a lead no sequence has, an over-long form, a
  // surrogate and a code point past U+10FFFF: each reads as one replacement character.
  for (const char* broken :
       {"\xE3H", "\x80H", "\xF8H", "\xC0\xAFH", "\xED\xA0\x80H", "\xF4\x90\x80\x80H"}) {
    ClearDrawScreen();
    ASSERT_EQ(DrawString(4, 4, broken, GetColor(255, 255, 255)), 0);
    EXPECT_EQ(back().pixels, replaced)
        << "a broken sequence of " << std::string(broken).size() - 1 << " bytes";
  }
  EXPECT_EQ(DrawString(4, 4, "\xC3", GetColor(255, 255, 255)), 0);  // cut at the terminator
}

// Glyph coverage is the source alpha: on a cleared transparent screen the text keeps its colour
// and carries its anti-aliasing in the alpha channel.
TEST_F(TextTest, CoverageBecomesAlphaOnTransparentScreens) {
  const int screen = MakeScreen(kWidth, kHeight, TRUE);
  SetDrawScreen(screen);
  ClearDrawScreen();
  DrawString(4, 4, "Ag", GetColor(255, 255, 255));
  bool partial = false, full = false;
  for (const uint32_t p : platform::surfaceOf(screen)->pixels) {
    if (p == 0) continue;
    EXPECT_EQ(p & 0x00FFFFFFu, 0x00FFFFFFu) << std::hex << p;
    partial |= platform::alphaOf(p) < 255;
    full |= platform::alphaOf(p) == 255;
  }
  EXPECT_TRUE(partial);
  EXPECT_TRUE(full);

  SetDrawScreen(DX_SCREEN_BACK);
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, 128);
  uint32_t brightest = 0;
  draw("Ag");
  for (const uint32_t p : back().pixels) brightest = std::max(brightest, platform::redOf(p));
  EXPECT_EQ(brightest, 128u);
}

// An edge colour puts a one-pixel ring under the glyphs: full where a neighbour is fully inked,
// never over the ink itself, nothing two pixels out; on a transparent screen the ring carries its
// own alpha. Edge colour 0 draws the plain text, and the formatted call draws the same edge.
TEST_F(TextTest, EdgeColourDrawsAOnePixelRingUnderTheText) {
  const int plain = MakeScreen(kWidth, kHeight, TRUE);
  const int edged = MakeScreen(kWidth, kHeight, TRUE);
  const int white = GetColor(255, 255, 255);
  const int edge = GetColor(0, 20, 28);
  for (const int screen : {plain, edged}) {
    SetDrawScreen(screen);
    ClearDrawScreen();
  }
  SetDrawScreen(plain);
  ASSERT_EQ(DrawString(4, 4, "0H-0", white), 0);
  SetDrawScreen(edged);
  ASSERT_EQ(DrawString(4, 4, "0H-0", white, edge), 0);
  const platform::Surface& body = *platform::surfaceOf(plain);
  const platform::Surface& out = *platform::surfaceOf(edged);
  const auto bodyAlpha = [&](int x, int y) {
    return x < 0 || y < 0 || x >= kWidth || y >= kHeight ? 0u : platform::alphaOf(body.row(y)[x]);
  };
  int ring = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint32_t around = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) around = std::max(around, bodyAlpha(x + dx, y + dy));
      }
      const uint32_t p = out.row(y)[x];
      if (bodyAlpha(x, y) == 255) {
        EXPECT_EQ(p, 0xFFFFFFFFu) << x << "," << y;
      } else if (bodyAlpha(x, y) == 0 && around == 255) {
        EXPECT_EQ(p, 0xFF00141Cu) << x << "," << y;
        ++ring;
      } else if (around == 0) {
        EXPECT_EQ(p, 0u) << x << "," << y;
      } else {
        EXPECT_GE(platform::alphaOf(p), around) << x << "," << y;
      }
    }
  }
  EXPECT_GE(ring, 20);

  const std::vector<uint32_t> withEdge = out.pixels;
  ClearDrawScreen();
  DrawString(4, 4, "0H-0", white, 0);
  EXPECT_EQ(out.pixels, body.pixels);
  ClearDrawScreen();
  ASSERT_EQ(DrawFormatString2(4, 4, white, edge, "%dH-%d", 0, 0), 0);
  EXPECT_EQ(out.pixels, withEdge);
}

TEST_F(TextTest, FormatStringDrawsWhatItFormats) {
  ClearDrawScreen();
  DrawString(4, 4, "Score 042 / 7.5", GetColor(0, 255, 0));
  const std::vector<uint32_t> expected = back().pixels;
  ClearDrawScreen();
  ASSERT_EQ(DrawFormatString(4, 4, GetColor(0, 255, 0), "Score %03d / %.1f", 42, 7.5), 0);
  EXPECT_EQ(back().pixels, expected);
}

TEST_F(TextTest, GlyphsAreRasterizedOnceAndSteadyFramesAllocateNothing) {
  draw("Hello");
  EXPECT_EQ(platform::glyphsRasterized(), 4u);  // H, e, l, o
  draw("Hello");
  draw("lol");
  EXPECT_EQ(platform::glyphsRasterized(), 4u);
  DrawFormatString(0, 0, 0, "%d", 1234567890);
  DrawFormatString2(0, 0, GetColor(255, 255, 255), 1, "%d", 1234567890);
  const uint64_t warmed = platform::glyphsRasterized();

  size_t allocations = 0;
  {
    AllocationCount count;
    DrawString(4, 4, "Hello", GetColor(255, 255, 255));
    DrawFormatString(4, 30, GetColor(255, 255, 255), "%d", 987654321);
    DrawFormatString2(4, 30, GetColor(255, 255, 255), 1, "%d", 987654321);
    SetFontSize(16);
    SetFontThickness(-1);
    ChangeFont("ＭＳ ゴシック", -1);
    allocations = count.count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(platform::glyphsRasterized(), warmed);

  SetFontSize(20);
  draw("Hello");
  EXPECT_EQ(platform::glyphsRasterized(), warmed + 4);  // a new size is a new set of glyphs
}

// Without any font at all, text draws nothing and nothing breaks.
TEST(TextWithoutFonts, DrawsNothing) {
  const std::filesystem::path conf =
      std::filesystem::path(::testing::TempDir()) / "vantorel_no_fonts.conf";
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  const char* previous = std::getenv("FONTCONFIG_FILE");
  const std::string saved = previous ? previous : "";
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);

  platform::startRenderer(32, 32);
  EXPECT_EQ(DrawString(0, 0, "Hello", GetColor(255, 255, 255)), -1);
  EXPECT_EQ(ChangeFont("ＭＳ Ｐゴシック", -1), -1);
  EXPECT_EQ(DrawFormatString(0, 0, GetColor(255, 255, 255), "%d", 5), -1);
  const platform::Surface& back = platform::backBuffer();
  EXPECT_TRUE(
      std::all_of(back.pixels.begin(), back.pixels.end(), [](uint32_t p) { return p == kBlack; }));
  platform::stopRenderer();

  if (previous) {
    setenv("FONTCONFIG_FILE", saved.c_str(), 1);
  } else {
    unsetenv("FONTCONFIG_FILE");
  }
  std::filesystem::remove(conf);
}

}  // namespace
