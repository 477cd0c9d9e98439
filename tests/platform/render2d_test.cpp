// The 2D renderer: blend arithmetic, clipping, cells and mirroring, turned drawing, lines and
// boxes, the copy-to-image path the HUD relies on, and the handle table.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include "render_fixture.h"
#include "support/alloc_counter.h"

namespace {

constexpr uint32_t kSentinel = 0xFF123456u;
constexpr double kPi = std::numbers::pi;

// ---------------------------------------------------------------------------------------------
// Blend modes: one source pixel drawn over one destination pixel, expected words worked out by
// hand (x / 255 rounds to nearest).
// ---------------------------------------------------------------------------------------------
struct BlendCase {
  const char* name;
  int mode;
  int param;
  int trans;
  uint32_t src;
  uint32_t dst;
  bool alphaTarget;
  uint32_t expected;
};

const BlendCase kBlendCases[] = {
    // Opaque target: stays opaque whatever the source alpha.
    {"copy keeps colour, target stays opaque", DX_BLENDMODE_NOBLEND, 255, TRUE, 0x80FF0000,
     0xFF0000FF, false, 0xFFFF0000},
    {"copy skips alpha 0", DX_BLENDMODE_NOBLEND, 255, TRUE, 0x00FF0000, 0xFF0000FF, false,
     0xFF0000FF},
    {"copy without trans ignores alpha", DX_BLENDMODE_NOBLEND, 255, FALSE, 0x00FF0000, 0xFF0000FF,
     false, 0xFFFF0000},
    {"copy ignores the parameter", DX_BLENDMODE_NOBLEND, 10, TRUE, 0xFF00FF00, 0xFF0000FF, false,
     0xFF00FF00},
    {"alpha half over blue", DX_BLENDMODE_ALPHA, 255, TRUE, 0x80FF0000, 0xFF0000FF, false,
     0xFF80007F},
    {"alpha param rounds to nearest", DX_BLENDMODE_ALPHA, 100, TRUE, 0xFF204060, 0xFF000000, false,
     0xFF0D1926},
    {"alpha param above 255 clamps", DX_BLENDMODE_ALPHA, 300, TRUE, 0x80FF0000, 0xFF0000FF, false,
     0xFF80007F},
    {"alpha without trans uses only the param", DX_BLENDMODE_ALPHA, 128, FALSE, 0x00FFFFFF,
     0xFF000000, false, 0xFF808080},
    {"alpha param 0 draws nothing", DX_BLENDMODE_ALPHA, 0, TRUE, 0xFFFFFFFF, 0xFF0000FF, false,
     0xFF0000FF},
    {"alpha of transparent source draws nothing", DX_BLENDMODE_ALPHA, 255, TRUE, 0x00FFFFFF,
     0xFF0000FF, false, 0xFF0000FF},
    {"add saturates", DX_BLENDMODE_ADD, 255, TRUE, 0xFFA01020, 0xFF808080, false, 0xFFFF90A0},
    {"add scaled by param", DX_BLENDMODE_ADD, 128, TRUE, 0xFFA01020, 0xFF808080, false, 0xFFD08890},
    {"add scaled by source alpha", DX_BLENDMODE_ADD, 255, TRUE, 0x80FF0000, 0xFF808080, false,
     0xFFFF8080},
    // Target with an alpha channel.
    {"copy carries alpha", DX_BLENDMODE_NOBLEND, 255, TRUE, 0x40FF8000, 0x00000000, true,
     0x40FF8000},
    {"copy without trans is opaque", DX_BLENDMODE_NOBLEND, 255, FALSE, 0x40FF8000, 0x00000000, true,
     0xFFFF8000},
    {"copy skips alpha 0 on alpha target", DX_BLENDMODE_NOBLEND, 255, TRUE, 0x00FF8000, 0x80123456,
     true, 0x80123456},
    {"alpha over transparent keeps source", DX_BLENDMODE_ALPHA, 255, TRUE, 0x80FF8040, 0x00000000,
     true, 0x80FF8040},
    {"alpha over half transparent", DX_BLENDMODE_ALPHA, 255, TRUE, 0x80FF0000, 0x800000FF, true,
     0xC0AA0055},
    {"alpha over opaque pixel of alpha target", DX_BLENDMODE_ALPHA, 255, TRUE, 0x80FF0000,
     0xFF0000FF, true, 0xFF80007F},
    {"alpha without trans over transparent", DX_BLENDMODE_ALPHA, 128, FALSE, 0x12345678, 0x00000000,
     true, 0x80345678},
    {"add leaves destination alpha", DX_BLENDMODE_ADD, 255, TRUE, 0xFF202020, 0x40101010, true,
     0x40303030},
};

void PrintTo(const BlendCase& c, std::ostream* os) {
  *os << c.name;
}

class BlendTest : public RendererTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTest, DrawsExpectedPixel) {
  const BlendCase& c = GetParam();
  const int target = c.alphaTarget ? MakeScreen(2, 2, TRUE) : DX_SCREEN_BACK;
  ASSERT_EQ(SetDrawScreen(target), 0);
  surface(target).row(0)[0] = c.dst;
  const int image = makeImage(1, 1, {c.src});
  ASSERT_EQ(SetDrawBlendMode(c.mode, c.param), 0);
  ASSERT_EQ(DrawGraph(0, 0, image, c.trans), 0);
  EXPECT_EQ(at(surface(target), 0, 0), c.expected) << std::hex << at(surface(target), 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, BlendTest, ::testing::ValuesIn(kBlendCases));

// Long rows take the four-at-a-time loops; single pixels the plain one. Both must agree on
// every mode, weight and target, over runs of clear, solid and translucent pixels.
TEST_F(RendererTest, WideRowsBlendLikeSinglePixels) {
  constexpr int kN = 38;
  std::vector<uint32_t> src, dst;
  const uint32_t alphas[] = {0, 0, 0, 0, 255, 255, 255, 255, 1, 128, 254, 77, 0, 255, 200, 30};
  for (uint32_t i = 0; i < kN; ++i) {
    src.push_back(platform::packArgb(alphas[i % 16], i * 37 & 0xFF, 255 - i * 11, i * 91 & 0xFF));
    dst.push_back(platform::packArgb(i * 53 & 0xFF, i * 13 & 0xFF, i * 201 & 0xFF, 90 + i));
  }
  const int image = makeImage(kN, 1, src);
  for (const bool alphaTarget : {false, true}) {
    const int target = MakeScreen(kN, 2, alphaTarget);
    SetDrawScreen(target);
    for (const int mode : {DX_BLENDMODE_NOBLEND, DX_BLENDMODE_ALPHA, DX_BLENDMODE_ADD}) {
      for (const int param : {255, 128, 3}) {
        for (const int trans : {TRUE, FALSE}) {
          platform::Surface& t = surface(target);
          for (int x = 0; x < kN; ++x) {
            const uint32_t d = alphaTarget ? dst[x] : (dst[x] | 0xFF000000u);
            t.row(0)[x] = d;
            t.row(1)[x] = d;
          }
          SetDrawBlendMode(mode, param);
          DrawGraph(0, 0, image, trans);
          for (int x = 0; x < kN; ++x) DrawRectGraph(x, 1, x, 0, 1, 1, image, trans, FALSE);
          for (int x = 0; x < kN; ++x) {
            ASSERT_EQ(t.row(0)[x], t.row(1)[x])
                << "mode " << mode << " param " << param << " trans " << trans << " alpha target "
                << alphaTarget << " x " << x;
          }
        }
      }
    }
  }
}

// Boxes and lines blend like pictures with an opaque source.
TEST_F(RendererTest, ShapesBlendAsOpaqueSources) {
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, 128);
  DrawBox(0, 0, 2, 1, GetColor(255, 0, 0), TRUE);
  DrawLine(0, 1, 2, 1, GetColor(0, 255, 0));
  EXPECT_EQ(at(back(), 1, 0), 0xFF800000u);
  EXPECT_EQ(at(back(), 1, 1), 0xFF008000u);

  const int screen = MakeScreen(4, 4, TRUE);
  SetDrawScreen(screen);
  DrawBox(0, 0, 4, 4, GetColor(255, 0, 0), TRUE);
  EXPECT_EQ(at(surface(screen), 2, 2), 0x80FF0000u);
  SetDrawBlendMode(DX_BLENDMODE_ADD, 255);
  DrawBox(0, 0, 4, 4, GetColor(0, 0, 255), TRUE);
  EXPECT_EQ(at(surface(screen), 2, 2), 0x80FF00FFu);
}

TEST_F(RendererTest, UnknownBlendModeIsRefused) {
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, 128);
  EXPECT_EQ(SetDrawBlendMode(7, 255), -1);
  EXPECT_EQ(platform::blendState().mode, DX_BLENDMODE_ALPHA);
  EXPECT_EQ(platform::blendState().param, 128);
}

// ---------------------------------------------------------------------------------------------
// Rectangles of pictures: placement, cells, mirroring and clipping against a simple per-pixel
// model of where each source pixel belongs.
// ---------------------------------------------------------------------------------------------
struct RectCase {
  int dx, dy, sx, sy, w, h;
  bool turn;
};

constexpr int kImgW = 5;
constexpr int kImgH = 4;

const RectCase kRectCases[] = {
    {3, 2, 0, 0, kImgW, kImgH, false},                      // inside
    {-2, 3, 0, 0, kImgW, kImgH, false},                     // off the left
    {13, 3, 0, 0, kImgW, kImgH, false},                     // off the right
    {4, -3, 0, 0, kImgW, kImgH, false},                     // off the top
    {4, 10, 0, 0, kImgW, kImgH, false},                     // off the bottom
    {-3, -2, 0, 0, kImgW, kImgH, true},                     // off a corner, mirrored
    {14, 9, 0, 0, kImgW, kImgH, true},                      // off the other corner, mirrored
    {-20, 0, 0, 0, kImgW, kImgH, false},                    // wholly outside
    {INT_MAX - 2, INT_MIN + 1, 0, 0, kImgW, kImgH, false},  // far outside, no overflow
    {2, 2, 1, 1, 3, 2, false},                              // a cell
    {2, 2, 1, 1, 3, 2, true},                               // a mirrored cell
    {2, 2, -2, -1, 9, 7, false},  // source rectangle larger than the picture
    {-1, 2, 3, 0, 4, 4, true},    // mirrored cell hanging off both surfaces
    // A mirrored cell so wide that its far end passes the int range: columns 4, 3, 2 at x 6..8.
    {INT_MIN + 10, 0, 2, 0, INT_MAX, kImgH, true},
};

void PrintTo(const RectCase& c, std::ostream* os) {
  *os << "draw (" << c.sx << "," << c.sy << " " << c.w << "x" << c.h << ") at (" << c.dx << ","
      << c.dy << ")" << (c.turn ? " mirrored" : "");
}

class RectTest : public RendererTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(RectTest, MatchesPixelModel) {
  const RectCase& c = GetParam();
  const std::vector<uint32_t> pixels = numbered(kImgW, kImgH);
  const int image = makeImage(kImgW, kImgH, pixels);
  fill(back(), kSentinel);
  ASSERT_EQ(DrawRectGraph(c.dx, c.dy, c.sx, c.sy, c.w, c.h, image, TRUE, c.turn), 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int64_t i = int64_t{x} - c.dx;
      const int64_t j = int64_t{y} - c.dy;
      uint32_t expected = kSentinel;
      if (i >= 0 && i < c.w && j >= 0 && j < c.h) {
        const int64_t col = c.turn ? int64_t{c.sx} + c.w - 1 - i : c.sx + i;
        const int64_t row = c.sy + j;
        if (col >= 0 && col < kImgW && row >= 0 && row < kImgH) {
          expected = pixels[static_cast<size_t>(row * kImgW + col)];
        }
      }
      ASSERT_EQ(at(back(), x, y), expected) << "at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Placements, RectTest, ::testing::ValuesIn(kRectCases));

TEST_F(RendererTest, MirroredCellReadsRightToLeft) {
  const int image = makeImage(3, 1, {0xFF0000AA, 0xFF0000BB, 0xFF0000CC});
  fill(back(), kSentinel);
  DrawRectGraph(0, 0, 0, 0, 3, 1, image, TRUE, TRUE);
  DrawRectGraph(0, 1, 1, 0, 2, 1, image, TRUE, TRUE);
  EXPECT_EQ(at(back(), 0, 0), 0xFF0000CCu);
  EXPECT_EQ(at(back(), 1, 0), 0xFF0000BBu);
  EXPECT_EQ(at(back(), 2, 0), 0xFF0000AAu);
  EXPECT_EQ(at(back(), 0, 1), 0xFF0000CCu);
  EXPECT_EQ(at(back(), 1, 1), 0xFF0000BBu);
  EXPECT_EQ(at(back(), 2, 1), kSentinel);
}

// With no turn and scale 1, turned drawing lands exactly where a plain copy does, clipping
// included.
TEST_F(RendererTest, UnturnedRotaMatchesPlainCopy) {
  const int image = makeImage(kImgW, kImgH, numbered(kImgW, kImgH));
  const std::pair<int, int> places[] = {{3, 2}, {-2, -1}, {13, 9}, {-4, 10}, {40, 40}};
  for (const bool turn : {false, true}) {
    for (const auto& [x, y] : places) {
      fill(back(), kSentinel);
      DrawRectGraph(x, y, 0, 0, kImgW, kImgH, image, TRUE, turn);
      const std::vector<uint32_t> expected = back().pixels;
      fill(back(), kSentinel);
      DrawRotaGraph2(x + 2, y + 1, 2, 1, 1.0, 0.0, image, TRUE, turn);
      EXPECT_EQ(back().pixels, expected) << x << "," << y << " turn " << turn;
    }
  }
}

// Turned drawing: the pivot pixel lands on (x, y), positive angles turn clockwise on screen.
TEST_F(RendererTest, QuarterTurnsMovePixelsAboutThePivot) {
  constexpr int kW = 3, kH = 2, kPx = 1, kPy = 0, kX = 6, kY = 5;
  const std::vector<uint32_t> pixels = numbered(kW, kH);
  const int image = makeImage(kW, kH, pixels);
  struct Turn {
    double angle;
    int ux, uy, vx, vy;  // screen offset per image column (u) and per image row (v)
  };
  // Clockwise a quarter: the image's right points down, its down points left.
  for (const Turn& t :
       {Turn{kPi / 2, 0, 1, -1, 0}, Turn{-kPi / 2, 0, -1, 1, 0}, Turn{kPi, -1, 0, 0, -1}}) {
    fill(back(), kSentinel);
    DrawRotaGraph2(kX, kY, kPx, kPy, 1.0, t.angle, image, TRUE);
    int changed = 0;
    for (uint32_t p : back().pixels) changed += p != kSentinel;
    EXPECT_EQ(changed, kW * kH) << "angle " << t.angle;
    for (int v = 0; v < kH; ++v) {
      for (int u = 0; u < kW; ++u) {
        const int x = kX + (u - kPx) * t.ux + (v - kPy) * t.vx;
        const int y = kY + (u - kPx) * t.uy + (v - kPy) * t.vy;
        EXPECT_EQ(at(back(), x, y), pixels[static_cast<size_t>(v * kW + u)])
            << "angle " << t.angle << " pixel " << u << "," << v;
      }
    }
  }
}

// Any angle and scale: each target pixel shows the image pixel under its centre, mapped back
// through the turn about the pivot (positive angles clockwise with y pointing down).
TEST_F(RendererTest, TurnedDrawingMatchesInverseMapping) {
  constexpr int kW = 7, kH = 5, kPx = 2, kPy = 3;
  const std::vector<uint32_t> pixels = numbered(kW, kH);
  const int image = makeImage(kW, kH, pixels);
  struct Turned {
    int x, y;
    double scale, angle;
    bool turn;
  };
  for (const Turned& c : {Turned{8, 6, 1.0, 0.3, false}, Turned{1, 2, 1.6, 2.0, true},
                          Turned{14, 10, 0.7, -1.1, false}, Turned{8, 6, 2.3, 4.0, true}}) {
    fill(back(), kSentinel);
    DrawRotaGraph2(c.x, c.y, kPx, kPy, c.scale, c.angle, image, TRUE, c.turn);
    const double cs = std::cos(c.angle), sn = std::sin(c.angle);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const double dx = x - c.x, dy = y - c.y;
        const double u = kPx + 0.5 + (cs * dx + sn * dy) / c.scale;
        const double v = kPy + 0.5 + (-sn * dx + cs * dy) / c.scale;
        uint32_t expected = kSentinel;
        if (u >= 0 && u < kW && v >= 0 && v < kH) {
          const int col = static_cast<int>(u);
          expected =
              pixels[static_cast<size_t>(static_cast<int>(v) * kW + (c.turn ? kW - 1 - col : col))];
        }
        ASSERT_EQ(at(back(), x, y), expected) << "angle " << c.angle << " at " << x << "," << y;
      }
    }
  }
}

// A pivot far from the place it is put leaves the picture far off the screen, whether the
// picture is turned or not; no corner may overflow on the way.
TEST_F(RendererTest, FarPivotDrawsNothing) {
  const int image = makeImage(kImgW, kImgH, numbered(kImgW, kImgH));
  struct Far {
    int x, y, pivotX, pivotY;
  };
  const Far places[] = {{1476401891, 0, -2147406921, 0},
                        {0, INT_MIN, 0, INT_MAX},
                        {INT_MIN, INT_MAX, INT_MAX, INT_MIN},
                        {INT_MAX, 3, INT_MIN, 2}};
  for (const double angle : {0.0, 0.5}) {
    for (const Far& p : places) {
      fill(back(), kSentinel);
      EXPECT_EQ(DrawRotaGraph2(p.x, p.y, p.pivotX, p.pivotY, 1.0, angle, image, TRUE, FALSE), 0);
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          ASSERT_EQ(at(back(), x, y), kSentinel) << p.x << "," << p.y << " angle " << angle;
        }
      }
    }
  }
}

TEST_F(RendererTest, ScaledDrawingCoversBlocksAroundThePivot) {
  const std::vector<uint32_t> pixels = numbered(2, 2);
  const int image = makeImage(2, 2, pixels);
  fill(back(), kSentinel);
  DrawRotaGraph2(4, 4, 0, 0, 2.0, 0.0, image, TRUE);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Pixel (0, 0) doubles around (4, 4): columns and rows 3..4; its neighbours follow.
      const bool inside = x >= 3 && x < 7 && y >= 3 && y < 7;
      const uint32_t expected =
          inside ? pixels[static_cast<size_t>((y - 3) / 2 * 2 + (x - 3) / 2)] : kSentinel;
      ASSERT_EQ(at(back(), x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(DrawRotaGraph2(4, 4, 0, 0, 0.0, 0.0, image, TRUE), 0);  // nothing at scale 0
  EXPECT_EQ(at(back(), 0, 0), kSentinel);
}

// ---------------------------------------------------------------------------------------------
// Lines and boxes.
// ---------------------------------------------------------------------------------------------
struct LineCase {
  int x1, y1, x2, y2;
  std::vector<std::pair<int, int>> pixels;
};

std::set<std::pair<int, int>> litPixels(const platform::Surface& s) {
  std::set<std::pair<int, int>> lit;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      if (s.row(y)[x] != kSentinel) lit.insert({x, y});
    }
  }
  return lit;
}

TEST_F(RendererTest, LinesStepToTheNearestPixelAndLeaveTheEndOut) {
  const LineCase cases[] = {
      {0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
      {6, 2, 0, 0, {{6, 2}, {5, 2}, {4, 1}, {3, 1}, {2, 1}, {1, 0}}},
      {2, 1, 2, 5, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
      {5, 5, 5, 5, {}},
      {1, 8, 4, 5, {{1, 8}, {2, 7}, {3, 6}}},
      {-100, 3, 100, 3, {}},  // filled in below: the whole row
      {INT_MIN, 4, INT_MAX, 4, {}},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {}},  // filled in below: the diagonal
      {-5, -5, -1, -1, {}},
  };
  for (LineCase c : cases) {
    if (c.y1 == c.y2 && c.x1 < -10) {
      for (int x = 0; x < kWidth; ++x) c.pixels.push_back({x, c.y1});
    }
    if (c.x1 == INT_MIN && c.y1 == INT_MIN) {
      for (int i = 0; i < std::min(kWidth, kHeight); ++i) c.pixels.push_back({i, i});
    }
    fill(back(), kSentinel);
    DrawLine(c.x1, c.y1, c.x2, c.y2, GetColor(255, 255, 255));
    const std::set<std::pair<int, int>> expected(c.pixels.begin(), c.pixels.end());
    EXPECT_EQ(litPixels(back()), expected) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
  }
}

TEST_F(RendererTest, BoxesCoverHalfOpenRectangles) {
  fill(back(), kSentinel);
  DrawBox(1, 2, 4, 4, GetColor(0, 0, 255), TRUE);
  std::set<std::pair<int, int>> filled;
  for (int y = 2; y < 4; ++y)
    for (int x = 1; x < 4; ++x) filled.insert({x, y});
  EXPECT_EQ(litPixels(back()), filled);

  fill(back(), kSentinel);
  DrawBox(4, 4, 1, 2, GetColor(0, 0, 255), TRUE);  // corners in the other order
  EXPECT_EQ(litPixels(back()), filled);

  fill(back(), kSentinel);
  DrawBox(-5, -5, 100, 100, GetColor(0, 0, 255), TRUE);
  EXPECT_EQ(litPixels(back()).size(), size_t{kWidth * kHeight});

  // The outline of the largest box there is runs far outside the target: nothing inside is lit.
  fill(back(), kSentinel);
  DrawBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, GetColor(0, 0, 255), FALSE);
  EXPECT_TRUE(litPixels(back()).empty());
}

// A translucent outline has even corners: each of its pixels is blended once.
TEST_F(RendererTest, OutlineVisitsEachPixelOnce) {
  fill(back(), 0xFF000000);
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, 128);
  DrawBox(2, 1, 7, 5, GetColor(255, 255, 255), FALSE);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool inBox = x >= 2 && x < 7 && y >= 1 && y < 5;
      const bool edge = inBox && (x == 2 || x == 6 || y == 1 || y == 4);
      EXPECT_EQ(at(back(), x, y), edge ? 0xFF808080u : 0xFF000000u) << x << "," << y;
    }
  }
}

TEST_F(RendererTest, GetColorClampsEachChannel) {
  EXPECT_EQ(GetColor(300, -5, 128), 0xFF0080);
  EXPECT_EQ(GetColor(1, 2, 3), 0x010203);
}

// ---------------------------------------------------------------------------------------------
// Screens, clearing and copies.
// ---------------------------------------------------------------------------------------------
TEST_F(RendererTest, ClearingFollowsTheTargetsAlpha) {
  const int plain = MakeScreen(3, 3);
  const int clear = MakeScreen(3, 3, TRUE);
  EXPECT_EQ(at(surface(plain), 1, 1), 0xFF000000u);
  EXPECT_EQ(at(surface(clear), 1, 1), 0x00000000u);
  for (const int h : {DX_SCREEN_BACK, plain, clear}) {
    SetDrawScreen(h);
    DrawBox(0, 0, 100, 100, GetColor(9, 9, 9), TRUE);
    ClearDrawScreen();
  }
  EXPECT_EQ(at(back(), 5, 5), 0xFF000000u);
  EXPECT_EQ(at(surface(plain), 2, 2), 0xFF000000u);
  EXPECT_EQ(at(surface(clear), 2, 2), 0x00000000u);
}

// The HUD draws on a cleared transparent screen, copies it into an image and draws the copy with
// transparency: only what was drawn reaches the back buffer.
TEST_F(RendererTest, CopiedTransparentScreenLeavesTheBackgroundOut) {
  const int screen = MakeScreen(kWidth, kHeight, TRUE);
  SetDrawScreen(screen);
  ClearDrawScreen();
  DrawBox(2, 2, 5, 4, GetColor(255, 200, 0), TRUE);
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, 128);
  DrawBox(8, 8, 9, 9, GetColor(0, 0, 255), TRUE);
  SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
  SetDrawValidGraphCreateFlag(TRUE);
  const int copy = MakeGraph(kWidth, kHeight);
  SetDrawValidGraphCreateFlag(FALSE);
  ASSERT_EQ(GetDrawScreenGraph(0, 0, kWidth, kHeight, copy), 0);
  EXPECT_EQ(surface(copy).pixels, surface(screen).pixels);  // alpha included

  SetDrawScreen(DX_SCREEN_BACK);
  fill(back(), 0xFF203040);
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, 255);
  DrawGraph(0, 0, copy, TRUE);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint32_t expected = 0xFF203040;
      if (x >= 2 && x < 5 && y >= 2 && y < 4) expected = 0xFFFFC800;
      if (x == 8 && y == 8) expected = 0xFF1018A0;  // half blue over the background
      ASSERT_EQ(at(back(), x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(RendererTest, ScreenCopyIsClippedToBothSurfaces) {
  std::vector<uint32_t> pixels = numbered(kWidth, kHeight);
  back().pixels = pixels;
  const int image = MakeGraph(4, 3);
  // The rectangle starts off the left edge: its top-left still maps to the image's top-left.
  ASSERT_EQ(GetDrawScreenGraph(-1, 2, 5, 9, image), 0);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      const uint32_t expected = x == 0 ? 0u : pixels[static_cast<size_t>((y + 2) * kWidth + x - 1)];
      EXPECT_EQ(at(surface(image), x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(GetDrawScreenGraph(0, 0, 4, 3, -1), -1);

  // A screen copied into itself one row and one column down keeps its old pixels in order.
  const int self = MakeScreen(5, 4);
  surface(self).pixels = numbered(5, 4);
  SetDrawScreen(self);
  ASSERT_EQ(GetDrawScreenGraph(-1, -1, 5, 4, self), 0);
  const std::vector<uint32_t> before = numbered(5, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      const int from = x >= 1 && y >= 1 ? (y - 1) * 5 + x - 1 : y * 5 + x;
      EXPECT_EQ(at(surface(self), x, y), before[static_cast<size_t>(from)]) << x << "," << y;
    }
  }

  // Copied into a screen without alpha, transparent pixels arrive opaque.
  const int clear = MakeScreen(2, 2, TRUE);
  const int opaque = MakeScreen(2, 2);
  surface(clear).row(0)[0] = 0x40FF0000;
  SetDrawScreen(clear);
  ASSERT_EQ(GetDrawScreenGraph(0, 0, 2, 2, opaque), 0);
  EXPECT_EQ(surface(opaque).pixels,
            (std::vector<uint32_t>{0xFFFF0000, 0xFF000000, 0xFF000000, 0xFF000000}));
}

// ---------------------------------------------------------------------------------------------
// Handles.
// ---------------------------------------------------------------------------------------------
TEST_F(RendererTest, InvalidHandlesDoNothing) {
  const int deleted = MakeGraph(2, 2);
  ASSERT_EQ(DeleteGraph(deleted), 0);
  fill(back(), kSentinel);
  for (const int h : {-1, 12345, deleted}) {
    int w = 7, hh = 7;
    EXPECT_EQ(DrawGraph(0, 0, h, TRUE), -1) << h;
    EXPECT_EQ(DrawRectGraph(0, 0, 0, 0, 1, 1, h, TRUE, FALSE), -1) << h;
    EXPECT_EQ(DrawRotaGraph2(0, 0, 0, 0, 1.0, 0.0, h, TRUE), -1) << h;
    EXPECT_EQ(DeleteGraph(h), -1) << h;
    EXPECT_EQ(GetGraphSize(h, &w, &hh), -1) << h;
    EXPECT_EQ(w, 7);
    EXPECT_EQ(SetDrawScreen(h), -1) << h;
  }
  EXPECT_EQ(platform::drawTarget(), &back());
  EXPECT_EQ(litPixels(back()).size(), 0u);
  EXPECT_EQ(MakeGraph(0, 4), -1);
  EXPECT_EQ(MakeScreen(4, -1), -1);
  EXPECT_EQ(MakeGraph(platform::kMaxPngSide + 1, 1), -1);
}

TEST_F(RendererTest, RefusedScreenKeepsTheTarget) {
  const int screen = MakeScreen(4, 4);
  SetDrawScreen(screen);
  EXPECT_EQ(SetDrawScreen(999), -1);
  DrawBox(0, 0, 1, 1, GetColor(255, 0, 0), TRUE);
  EXPECT_EQ(at(surface(screen), 0, 0), 0xFFFF0000u);
  // Deleting the screen being drawn on sends drawing back to the back buffer.
  DeleteGraph(screen);
  EXPECT_EQ(platform::drawTarget(), &back());
}

TEST_F(RendererTest, DeletedStorageIsReusedCleanAndOldHandlesStayDead) {
  const int first = MakeGraph(64, 32);
  fill(surface(first), 0xFFFFFFFF);
  const uint32_t* storage = surface(first).pixels.data();
  DeleteGraph(first);
  const int second = MakeGraph(32, 32);  // smaller: fits in the kept storage
  EXPECT_NE(second, first);
  EXPECT_EQ(surface(second).pixels.data(), storage);
  EXPECT_EQ(at(surface(second), 31, 31), 0x00000000u);
  EXPECT_EQ(DrawGraph(0, 0, first, TRUE), -1);
  int w = 0, h = 0;
  EXPECT_EQ(GetGraphSize(second, &w, &h), 0);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
}

// The cockpit display makes, fills, draws and deletes a full-screen temporary every frame.
TEST_F(RendererTest, WarmFrameOfTemporariesAllocatesNothing) {
  const int screen = MakeScreen(kWidth, kHeight, TRUE);
  const auto frame = [&] {
    SetDrawScreen(screen);
    ClearDrawScreen();
    DrawBox(1, 1, 6, 6, GetColor(0, 255, 255), FALSE);
    DrawLine(0, 0, kWidth, kHeight, GetColor(0, 255, 255));
    const int temp = MakeGraph(kWidth, kHeight);
    GetDrawScreenGraph(0, 0, kWidth, kHeight, temp);
    ClearDrawScreen();
    DrawRotaGraph2(8, 6, 8, 6, 1.0, 0.3, temp, TRUE);
    SetDrawScreen(DX_SCREEN_BACK);
    SetDrawBlendMode(DX_BLENDMODE_ALPHA, 200);
    DrawGraph(0, 0, temp, TRUE);
    DrawRectGraph(2, 2, 1, 1, 4, 4, temp, TRUE, TRUE);
    SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
    DeleteGraph(temp);
  };
  frame();
  AllocationCount count;
  frame();
  frame();
  EXPECT_EQ(count.count(), 0u);
}

TEST_F(RendererTest, RestartFreesEverythingAndResetsState) {
  const int screen = MakeScreen(4, 4);
  SetDrawScreen(screen);
  SetDrawBlendMode(DX_BLENDMODE_ADD, 40);
  platform::stopRenderer();
  EXPECT_EQ(platform::backBuffer().pixels.size(), 0u);
  EXPECT_EQ(DrawBox(0, 0, 1, 1, 0, TRUE), -1);
  platform::startRenderer(8, 4);
  EXPECT_EQ(DrawGraph(0, 0, screen, FALSE), -1);
  EXPECT_EQ(platform::drawTarget(), &back());
  EXPECT_EQ(platform::blendState().mode, DX_BLENDMODE_NOBLEND);
  EXPECT_EQ(platform::blendState().param, 255);
  EXPECT_EQ(back().width, 8);
  EXPECT_FALSE(back().hasAlpha);
  EXPECT_EQ(at(back(), 7, 3), 0xFF000000u);
}

}  // namespace
