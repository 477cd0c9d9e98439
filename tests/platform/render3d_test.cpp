// 3D drawing on a full-size back buffer: where the camera puts known points, clipping of lines
// and triangles at the near and far planes, the depth buffer, and textured polygons blending
// exactly like the 2D pictures do.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"
#include "platform/render/blend.h"
#include "platform/render/context.h"
#include "platform/render/magnified.h"
#include "platform/render/render_state.h"
#include "platform/render/simd.h"
#include "platform/render/surface.h"
#include "support/alloc_counter.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDeg = kPi / 180.0f;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr int kRed = 0xFF0000;
constexpr int kGreen = 0x00FF00;

class Render3dTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 600;

  void SetUp() override {
    platform::startRenderer(kWidth, kHeight);
    SetUseZBuffer3D(TRUE);
    SetWriteZBuffer3D(TRUE);
    SetupCamera_Perspective(kPi / 3.0f);
    SetCameraNearFar(1.0f, 30000.0f);
    SetCameraPositionAndAngle(VGet(0, 0, 0), 0, 0, 0);  // at the origin looking along +z
  }
  void TearDown() override { platform::stopRenderer(); }

  static platform::Surface& back() { return *platform::surfaceOf(DX_SCREEN_BACK); }
  static uint32_t at(int x, int y) { return back().row(y)[x]; }

  // Every pixel that is not the cleared black, as (x, y) pairs in row order.
  static std::vector<std::pair<int, int>> litPixels() {
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (at(x, y) != kBlack) lit.emplace_back(x, y);
      }
    }
    return lit;
  }

  template <typename Draw>
  static std::vector<std::pair<int, int>> litBy(Draw draw) {
    ClearDrawScreen();
    draw();
    return litPixels();
  }
};

// ---------------------------------------------------------------------------------------------
// The cockpit view at the start: eye 180 above the origin, heading 0, looking 4 degrees down.
// ---------------------------------------------------------------------------------------------
TEST_F(Render3dTest, StartViewPutsTheHorizonAndTheCentreLineWhereTheyBelong) {
  SetCameraPositionAndAngle(VGet(0, 180, 0), 4.0f * kDeg, 0, 0);
  // The horizon lies tan(4 deg) / tan(30 deg) of the half height above the centre.
  const double horizon = 300.0 - 300.0 * std::tan(4.0 * kDeg) / std::tan(30.0 * kDeg);
  ASSERT_NEAR(horizon, 263.7, 0.05);
  const VECTOR far = ConvWorldPosToScreenPos(VGet(0, 180, 29000));
  EXPECT_NEAR(far.y, horizon, 0.01);
  EXPECT_NEAR(far.x, 512.0, 1e-3);

  DrawLine3D(VGet(0, 0, 200000), VGet(0, 0, -200000), GetColor(127, 127, 255));
  const uint32_t blue = 0xFF7F7FFFu;
  int firstRow = kHeight;
  for (const auto& [x, y] : litPixels()) {
    EXPECT_NEAR(x, 511.5, 1.0) << "at row " << y;
    EXPECT_EQ(at(x, y), blue);
    firstRow = std::min(firstRow, y);
  }
  // From the bottom edge up to where the far plane cuts it, 30000 ahead, a few rows under the
  // horizon; one pixel a row.
  // The ground point whose distance along the view is the far distance.
  const float ahead = (30000 - 180 * std::sin(4 * kDeg)) / std::cos(4 * kDeg);
  const VECTOR cut = ConvWorldPosToScreenPos(VGet(0, 0, ahead));
  EXPECT_GT(firstRow, static_cast<int>(horizon));
  EXPECT_NEAR(firstRow, cut.y, 1.0);
  EXPECT_EQ(litPixels().size(), static_cast<size_t>(kHeight - firstRow));
}

TEST_F(Render3dTest, GroundGridStaysBelowTheHorizonAndHidesTheLineUnderTheEye) {
  SetCameraPositionAndAngle(VGet(0, 180, 0), 4.0f * kDeg, 0, 0);
  for (int i = -200; i <= 200; ++i) {
    const float c = 1000.0f * i;
    DrawLine3D(VGet(c, 0, 200000), VGet(c, 0, -200000),
               i == 0 ? GetColor(127, 127, 255) : GetColor(200, 200, 200));
    DrawLine3D(VGet(200000, 0, c), VGet(-200000, 0, c),
               i == 0 ? GetColor(255, 127, 127) : GetColor(200, 200, 200));
  }
  size_t grey = 0;
  for (const auto& [x, y] : litPixels()) {
    EXPECT_GE(y, 264) << "above the horizon at " << x;
    EXPECT_NE(at(x, y), 0xFFFF7F7Fu) << "the line z = 0 lies under the eye, out of view";
    grey += at(x, y) == 0xFFC8C8C8u;
  }
  EXPECT_GT(grey, 5000u);
  // The line z = 1000 crosses the whole view: the ground there is 1000 ahead, 180 below.
  const VECTOR cross = ConvWorldPosToScreenPos(VGet(0, 0, 1000));
  const int row = static_cast<int>(std::floor(cross.y));
  int greyInRow = 0;
  for (int x = 0; x < kWidth; ++x) greyInRow += at(x, row) == 0xFFC8C8C8u;
  EXPECT_GT(greyInRow, kWidth - 4);
}

TEST_F(Render3dTest, HeadingAndTwistTurnTheView) {
  // Heading a quarter turn looks along +x.
  SetCameraPositionAndAngle(VGet(0, 0, 0), 0, kPi / 2, 0);
  VECTOR p = ConvWorldPosToScreenPos(VGet(100, 0, 0));
  EXPECT_NEAR(p.x, 512.0, 1e-3);
  EXPECT_NEAR(p.y, 300.0, 1e-3);
  // A point to the right of the view (at -z) appears right of the centre.
  p = ConvWorldPosToScreenPos(VGet(100, 0, -10));
  EXPECT_GT(p.x, 512.0f);
  // A twist of a quarter turn about the view axis stands the picture on its side: a point
  // above the axis moves to one side of the centre line.
  SetCameraPositionAndAngle(VGet(0, 0, 0), 0, 0, kPi / 2);
  p = ConvWorldPosToScreenPos(VGet(0, 10, 100));
  EXPECT_NEAR(p.y, 300.0, 1e-3);
  EXPECT_GT(std::abs(p.x - 512.0f), 20.0f);
}

TEST_F(Render3dTest, CameraRefusesBadSettingsAndKeepsTheOldOnes) {
  EXPECT_EQ(SetCameraNearFar(0.0f, 100.0f), -1);
  EXPECT_EQ(SetCameraNearFar(10.0f, 5.0f), -1);
  EXPECT_EQ(SetCameraNearFar(1.0f, NAN), -1);
  EXPECT_EQ(SetupCamera_Perspective(0.0f), -1);
  EXPECT_EQ(SetupCamera_Perspective(4.0f), -1);
  EXPECT_EQ(SetCameraPositionAndAngle(VGet(0, 0, 0), NAN, 0, 0), -1);
  EXPECT_NEAR(ConvWorldPosToScreenPos(VGet(0, 0, 30000)).z, 1.0f, 1e-6);
  EXPECT_NEAR(ConvWorldPosToScreenPos(VGet(0, 0, 1)).z, 0.0f, 1e-6);
  EXPECT_NEAR(ConvWorldPosToScreenPos(VGet(0, 100, 100)).y, 300.0 - 300.0 / std::tan(kPi / 6),
              1e-3);
}

// ---------------------------------------------------------------------------------------------
// Clipping: a line is drawn as exactly its visible piece.
// ---------------------------------------------------------------------------------------------
struct LineCase {
  const char* name;
  VECTOR a, b;                // the line drawn
  bool visible;               // whether any of it shows
  VECTOR visibleA, visibleB;  // its visible piece, drawn for comparison
};

class LineClipTest : public Render3dTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineClipTest, DrawsOnlyTheVisiblePiece) {
  const LineCase& c = GetParam();
  const auto clipped = litBy([&] { EXPECT_EQ(DrawLine3D(c.a, c.b, kRed), 0); });
  if (!c.visible) {
    EXPECT_TRUE(clipped.empty());
    return;
  }
  const auto reference = litBy([&] { DrawLine3D(c.visibleA, c.visibleB, kRed); });
  ASSERT_FALSE(reference.empty());
  EXPECT_EQ(clipped, reference);
}

INSTANTIATE_TEST_SUITE_P(
    Planes, LineClipTest,
    ::testing::Values(
        LineCase{"CrossesTheNearPlane", VGet(10, -10, -100), VGet(10, -10, 100), true,
                 VGet(10, -10, 1), VGet(10, -10, 100)},
        LineCase{"EndsOnTheNearPlane", VGet(10, -10, 1), VGet(10, -10, 100), true, VGet(10, -10, 1),
                 VGet(10, -10, 100)},
        LineCase{"WhollyBehindTheEye", VGet(10, -10, -100), VGet(-30, 5, -2), false, {}, {}},
        LineCase{"ThroughTheEyePlaneSideways", VGet(-1000, -0.2f, -1), VGet(1000, -0.2f, 3), true,
                 VGet(0, -0.2f, 1), VGet(1000, -0.2f, 3)},
        LineCase{"PastTheFarPlane", VGet(100, -200, 20000), VGet(100, -200, 40000), true,
                 VGet(100, -200, 20000), VGet(100, -200, 30000)},
        LineCase{"EndsOnTheFarPlane", VGet(100, -200, 30000), VGet(100, -200, 20000), true,
                 VGet(100, -200, 30000), VGet(100, -200, 20000)},
        LineCase{"WhollyPastTheFarPlane", VGet(0, -10, 30001), VGet(50, -10, 90000), false, {}, {}},
        LineCase{"AlongTheViewAxis", VGet(0, 0, -5), VGet(0, 0, 5), false, {}, {}},
        LineCase{"NotANumber", VGet(NAN, 0, 10), VGet(0, 0, 10), false, {}, {}}),
    [](const ::testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

TEST_F(Render3dTest, TriangleCutByTheNearPlaneShowsItsFrontPart) {
  // The corners behind the eye meet the near plane z = 1 at x = +-33.
  const auto cut = litBy([] {
    DrawTriangle3D(VGet(-50, -10, -50), VGet(50, -10, -50), VGet(0, -10, 100), kRed, TRUE);
  });
  const auto front = litBy(
      [] { DrawTriangle3D(VGet(-33, -10, 1), VGet(33, -10, 1), VGet(0, -10, 100), kRed, TRUE); });
  ASSERT_GT(front.size(), 1000u);
  EXPECT_EQ(cut, front);
  // Wholly behind: nothing.
  EXPECT_TRUE(litBy([] {
                DrawTriangle3D(VGet(-50, -10, -50), VGet(50, -10, -50), VGet(0, 10, -1), kRed,
                               TRUE);
              }).empty());
}

TEST_F(Render3dTest, TriangleRunningFarOffScreenFillsTheView) {
  // A floor reaching far past every edge: every row from the horizon down is full.
  DrawTriangle3D(VGet(-1e6f, -10, 2), VGet(1e6f, -10, 2), VGet(0, -10, 1e6f), kGreen, TRUE);
  for (int y = 302; y < kHeight; y += 37) {
    for (int x = 0; x < kWidth; x += 31) EXPECT_EQ(at(x, y), 0xFF00FF00u) << x << "," << y;
  }
  for (int x = 0; x < kWidth; x += 31) EXPECT_EQ(at(x, 290), kBlack);
}

TEST_F(Render3dTest, TrianglesSharingAnEdgeCoverItOnce) {
  // Two halves of a square under an adding blend: a pixel drawn twice would show twice as bright.
  SetDrawBlendMode(DX_BLENDMODE_ADD, 255);
  SetUseZBuffer3D(FALSE);
  const VECTOR a = VGet(-37, -23, 100), b = VGet(41, -19, 100), c = VGet(33, 29, 100),
               d = VGet(-31, 27, 100);
  DrawTriangle3D(a, b, c, GetColor(0, 100, 0), TRUE);
  DrawTriangle3D(a, c, d, GetColor(0, 100, 0), TRUE);
  size_t count = 0;
  for (const auto& [x, y] : litPixels()) {
    EXPECT_EQ(at(x, y), 0xFF006400u) << x << "," << y;
    ++count;
  }
  EXPECT_GT(count, 1000u);
}

TEST_F(Render3dTest, OutlineTriangleDrawsItsThreeEdges) {
  const VECTOR a = VGet(-30, -20, 100), b = VGet(30, -20, 100), c = VGet(0, 25, 100);
  const auto outline = litBy([&] { DrawTriangle3D(a, b, c, kRed, FALSE); });
  const auto edges = litBy([&] {
    DrawLine3D(a, b, kRed);
    DrawLine3D(b, c, kRed);
    DrawLine3D(c, a, kRed);
  });
  EXPECT_FALSE(outline.empty());
  EXPECT_EQ(outline, edges);
}

// ---------------------------------------------------------------------------------------------
// The depth buffer.
// ---------------------------------------------------------------------------------------------
void squareAt(float z, int colour) {
  DrawTriangle3D(VGet(-z / 5, -z / 5, z), VGet(z / 5, -z / 5, z), VGet(z / 5, z / 5, z), colour,
                 TRUE);
  DrawTriangle3D(VGet(-z / 5, -z / 5, z), VGet(z / 5, z / 5, z), VGet(-z / 5, z / 5, z), colour,
                 TRUE);
}

TEST_F(Render3dTest, NearerTriangleWinsInEitherOrder) {
  for (const bool nearFirst : {true, false}) {
    ClearDrawScreen();
    if (nearFirst) {
      squareAt(100, kRed);
      squareAt(300, kGreen);
    } else {
      squareAt(300, kGreen);
      squareAt(100, kRed);
    }
    EXPECT_EQ(at(512, 300), 0xFFFF0000u) << "near first: " << nearFirst;
  }
  // A line behind the square is hidden, one in front shows.
  DrawLine3D(VGet(-50, 0, 200), VGet(50, 0, 200), kGreen);
  EXPECT_EQ(at(512, 300), 0xFFFF0000u);
  DrawLine3D(VGet(-50, 0.1f, 50), VGet(50, 0.1f, 50), kGreen);
  const int row = static_cast<int>(ConvWorldPosToScreenPos(VGet(0, 0.1f, 50)).y);
  EXPECT_EQ(at(512, row), 0xFF00FF00u);
}

TEST_F(Render3dTest, DepthSwitchesAndClearing) {
  struct Case {
    const char* name;
    bool test, write, clearBetween;
    uint32_t expected;  // the centre after drawing near red, then far green
  } cases[] = {
      {"test and write", true, true, false, 0xFFFF0000u},
      {"write off: the far one is not held back", true, false, false, 0xFF00FF00u},
      {"test off: the last one wins", false, true, false, 0xFF00FF00u},
      {"clearing clears the depth", true, true, true, 0xFF00FF00u},
  };
  for (const Case& c : cases) {
    SetUseZBuffer3D(TRUE);
    SetWriteZBuffer3D(TRUE);
    ClearDrawScreen();
    SetUseZBuffer3D(c.test ? TRUE : FALSE);
    SetWriteZBuffer3D(c.write ? TRUE : FALSE);
    squareAt(100, kRed);
    if (c.clearBetween) ClearDrawScreen();
    squareAt(300, kGreen);
    EXPECT_EQ(at(512, 300), c.expected) << c.name;
  }
}

TEST_F(Render3dTest, OffscreenTargetsAreDrawnWithoutDepth) {
  const int screen = MakeScreen(64, 48);
  SetDrawScreen(screen);
  squareAt(100, kRed);
  squareAt(300, kGreen);  // no depth buffer here: drawn over
  EXPECT_EQ(platform::surfaceOf(screen)->row(24)[32], 0xFF00FF00u);
  EXPECT_EQ(at(512, 300), kBlack);
}

// ---------------------------------------------------------------------------------------------
// Textured polygons: a camera-facing quad of a 2 x 2 picture, each texel blending exactly as the
// same pixel drawn as a 2D picture would.
// ---------------------------------------------------------------------------------------------
struct Quad {
  VERTEX3D vertex[4];
  unsigned short index[6] = {0, 2, 1, 0, 3, 2};
};

Quad quadAt(float z, float h, COLOR_U8 colour) {
  Quad q;
  const float corners[4][4] = {{-h, h, 0, 0}, {-h, -h, 0, 1}, {h, -h, 1, 1}, {h, h, 1, 0}};
  for (int k = 0; k < 4; ++k) {
    q.vertex[k] = VERTEX3D{VGet(corners[k][0], corners[k][1], z),
                           VGet(0, 0, -1),
                           colour,
                           GetColorU8(0, 0, 0, 0),
                           corners[k][2],
                           corners[k][3],
                           0,
                           0};
  }
  return q;
}

constexpr uint32_t kTexels[4] = {0xFFFF0000u, 0x8000FF00u, 0x00FFFFFFu, 0x402040FFu};
constexpr uint32_t kBackground = 0xFF806040u;

int makeTexture() {
  const int image = MakeGraph(2, 2);
  platform::Surface* s = platform::surfaceOf(image);
  s->pixels.assign(kTexels, kTexels + 4);
  s->hasAlpha = true;
  s->markAllDrawn();
  return image;
}

// The pixel a 2D picture of one pixel leaves on the background under the current blend mode.
uint32_t drawnIn2d(uint32_t source) {
  const int target = MakeScreen(1, 1);
  const int image = MakeGraph(1, 1);
  platform::surfaceOf(image)->pixels[0] = source;
  platform::surfaceOf(target)->pixels[0] = kBackground;
  platform::surfaceOf(image)->markAllDrawn();  // written directly above
  const int previous = DX_SCREEN_BACK;
  SetDrawScreen(target);
  DrawGraph(0, 0, image, TRUE);
  SetDrawScreen(previous);
  const uint32_t result = platform::surfaceOf(target)->pixels[0];
  DeleteGraph(image);
  DeleteGraph(target);
  return result;
}

struct BlendCase {
  int mode, param;
};

class TexturedQuadTest : public Render3dTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(TexturedQuadTest, EachTexelBlendsLikeThe2dPicture) {
  const BlendCase& c = GetParam();
  const int texture = makeTexture();
  const struct {
    COLOR_U8 colour;
    uint32_t r, g, b, a;  // the vertex colour as multipliers out of 255
  } tints[] = {{GetColorU8(255, 255, 255, 255), 255, 255, 255, 255},
               {GetColorU8(255, 128, 64, 160), 255, 128, 64, 160}};
  for (const auto& tint : tints) {
    ClearDrawScreen();  // clears the depth; the colour is refilled next
    std::fill(back().pixels.begin(), back().pixels.end(), kBackground);
    Quad q = quadAt(100, 40, tint.colour);
    SetDrawBlendMode(c.mode, c.param);
    ASSERT_EQ(DrawPolygonIndexed3D(q.vertex, 4, q.index, 2, texture, TRUE), 0);
    // The texel centres: texel (i, j) shows at quad point (-20 + 40 i, 20 - 40 j).
    for (int j = 0; j < 2; ++j) {
      for (int i = 0; i < 2; ++i) {
        const uint32_t t = kTexels[j * 2 + i];
        const auto mul = [](uint32_t a, uint32_t b) { return (a * b + 127) / 255; };
        const uint32_t source =
            platform::packArgb(mul(platform::alphaOf(t), tint.a), mul(platform::redOf(t), tint.r),
                               mul(platform::greenOf(t), tint.g), mul(platform::blueOf(t), tint.b));
        const VECTOR p = ConvWorldPosToScreenPos(VGet(-20.0f + 40 * i, 20.0f - 40 * j, 100));
        const uint32_t expected = drawnIn2d(source);
        SetDrawBlendMode(c.mode, c.param);
        EXPECT_EQ(at(static_cast<int>(p.x), static_cast<int>(p.y)), expected)
            << "texel " << i << "," << j << " vertex alpha " << tint.a;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TexturedQuadTest,
                         ::testing::Values(BlendCase{DX_BLENDMODE_NOBLEND, 255},
                                           BlendCase{DX_BLENDMODE_ALPHA, 255},
                                           BlendCase{DX_BLENDMODE_ALPHA, 100},
                                           BlendCase{DX_BLENDMODE_ADD, 255},
                                           BlendCase{DX_BLENDMODE_ADD, 70}));

TEST_F(Render3dTest, TexturedQuadCoversItsSquareAndRefusesAMissingImage) {
  const int texture = MakeGraph(4, 4);
  std::fill(platform::surfaceOf(texture)->pixels.begin(),
            platform::surfaceOf(texture)->pixels.end(), 0xFFFFFFFFu);
  Quad q = quadAt(100, 40, GetColorU8(255, 255, 255, 255));
  EXPECT_EQ(DrawPolygonIndexed3D(q.vertex, 4, q.index, 2, -1, TRUE), -1);
  EXPECT_EQ(DrawPolygonIndexed3D(q.vertex, 4, q.index, 2, texture + 1, TRUE), -1);
  EXPECT_TRUE(litPixels().empty());
  // A bad index skips its triangle only.
  unsigned short bad[6] = {0, 2, 9, 0, 3, 2};
  EXPECT_EQ(DrawPolygonIndexed3D(q.vertex, 4, bad, 2, texture, TRUE), 0);
  const size_t half = litPixels().size();
  ClearDrawScreen();
  EXPECT_EQ(DrawPolygonIndexed3D(q.vertex, 4, q.index, 2, texture, TRUE), 0);
  // 80 units at distance 100 span 80 / (100 tan 30 deg) of the half height: about 415.7 pixels.
  const size_t full = litPixels().size();
  const double side = 80.0 / (100.0 * std::tan(kPi / 6)) * 300.0;
  EXPECT_NEAR(static_cast<double>(full), side * side, side * 4);
  EXPECT_NEAR(static_cast<double>(half), full / 2.0, side * 2);
  for (const auto& [x, y] : litPixels()) EXPECT_EQ(at(x, y), 0xFFFFFFFFu);
}

// A wall running from beside the eye to the horizon, seen at a grazing angle (its depth changes
// along every row): every pixel shows the texel its centre's ray meets, worked out here in double
// precision (pixels whose ray lands within a hundredth of a texel of a texel edge may go either
// way). The picture encodes each texel's column and row in its colour. Both the fast and the
// reference loops are held to it.
TEST_F(Render3dTest, TexturedWallShowsTheTexelEachPixelCentreSees) {
  constexpr int kSide = 64;
  constexpr double kHalf = 100, kNear = 2, kFar = 1000, kAside = 20;
  const int texture = MakeGraph(kSide, kSide);
  platform::Surface& picture = *platform::surfaceOf(texture);
  for (int row = 0; row < kSide; ++row) {
    for (int column = 0; column < kSide; ++column) {
      picture.pixels[row * kSide + column] =
          kBlack | static_cast<uint32_t>(column) << 16 | static_cast<uint32_t>(row) << 8 | 0x55u;
    }
  }
  picture.markAllDrawn();
  VERTEX3D corners[4] = {};
  const double wallCorners[4][4] = {
      {-kHalf, kNear, 0, 0}, {kHalf, kNear, 1, 0}, {kHalf, kFar, 1, 1}, {-kHalf, kFar, 0, 1}};
  for (int k = 0; k < 4; ++k) {
    corners[k].pos = VGet(static_cast<float>(-kAside), static_cast<float>(wallCorners[k][0]),
                          static_cast<float>(wallCorners[k][1]));
    corners[k].u = static_cast<float>(wallCorners[k][2]);
    corners[k].v = static_cast<float>(wallCorners[k][3]);
    corners[k].dif = GetColorU8(255, 255, 255, 255);
  }
  const unsigned short indices[6] = {0, 1, 2, 0, 2, 3};
  const double focal = 1.0 / std::tan(std::numbers::pi / 6);  // the 60-degree view
  const double aspect = static_cast<double>(kWidth) / kHeight;
  for (const bool reference : {true, false}) {
    platform::useReferenceKernels(reference);
    ClearDrawScreen();
    SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
    ASSERT_EQ(DrawPolygonIndexed3D(corners, 4, indices, 2, texture, FALSE), 0);
    platform::useReferenceKernels(false);
    int checked = 0, wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth / 2; ++x) {
        // The ray through the pixel centre, as (x / z, y / z) in view space.
        const double rayX = (x + 0.5 - kWidth / 2.0) / (kWidth / 2.0) * aspect / focal;
        const double rayY = (kHeight / 2.0 - (y + 0.5)) / (kHeight / 2.0) / focal;
        const double z = -kAside / rayX;
        const double u = (rayY * z + kHalf) / (2 * kHalf) * kSide;
        const double v = (z - kNear) / (kFar - kNear) * kSide;
        const auto nearEdge = [](double t) { return std::abs(t - std::round(t)) < 0.01; };
        if (u <= 0 || u >= kSide || v <= 0 || v >= kSide || nearEdge(u) || nearEdge(v)) continue;
        const uint32_t shown = at(x, y);
        ++checked;
        if ((shown >> 16 & 0xFFu) != static_cast<uint32_t>(u) ||
            (shown >> 8 & 0xFFu) != static_cast<uint32_t>(v)) {
          ++wrong;
        }
      }
    }
    EXPECT_GT(checked, 100000);
    EXPECT_EQ(wrong, 0) << (reference ? "reference" : "fast") << " loops";
  }
}

TEST_F(Render3dTest, MaterialTintsLitPolygonsUpToFullBrightness) {
  const int texture = MakeGraph(1, 1);
  platform::surfaceOf(texture)->pixels[0] = 0xFFC8C8C8u;
  Quad q = quadAt(100, 40, GetColorU8(255, 255, 255, 255));
  const struct {
    MATERIALPARAM material;
    uint32_t expected;
  } cases[] = {
      // The game's material: black diffuse, white emissive.
      {{GetColorF(0, 0, 0, 1), GetColorF(0, 0, 0, 0), GetColorF(0, 0, 0, 0), GetColorF(1, 1, 1, 0),
        20},
       0xFFC8C8C8u},
      {{GetColorF(0, 0, 0, 1), GetColorF(0, 0, 0, 0), GetColorF(0, 0, 0, 0),
        GetColorF(0.5f, 1, 0, 0), 20},
       0xFF64C800u},
      {{GetColorF(1, 1, 1, 1), GetColorF(1, 0, 0, 0), GetColorF(0, 0, 0, 0), GetColorF(1, 1, 1, 0),
        20},
       0xFFC8C8C8u},
  };
  for (const auto& c : cases) {
    ClearDrawScreen();
    SetMaterialParam(c.material);
    DrawPolygonIndexed3D(q.vertex, 4, q.index, 2, texture, TRUE);
    EXPECT_EQ(at(512, 300), c.expected);
  }
}

TEST_F(Render3dTest, CrossingQuadsHideEachOtherByDepth) {
  // Two opaque quads crossing each other: left of the crossing one is in front, right the other.
  const int texture = MakeGraph(1, 1);
  platform::surfaceOf(texture)->pixels[0] = 0xFFFF0000u;
  const int other = MakeGraph(1, 1);
  platform::surfaceOf(other)->pixels[0] = 0xFF0000FFu;
  Quad flat = quadAt(100, 40, GetColorU8(255, 255, 255, 255));
  Quad slanted = flat;
  for (VERTEX3D& v : slanted.vertex) v.pos.z = 100 + v.pos.x;  // nearer on the left
  DrawPolygonIndexed3D(flat.vertex, 4, flat.index, 2, texture, TRUE);
  DrawPolygonIndexed3D(slanted.vertex, 4, slanted.index, 2, other, TRUE);
  EXPECT_EQ(at(450, 300), 0xFF0000FFu);
  EXPECT_EQ(at(560, 300), 0xFFFF0000u);
}

// Effect quads (a plain picture, alpha blending, depth tested but not written) seen from any
// side, near and far, magnified and shrunk, some mapped past their picture's edges: the fast
// texel and blend loops leave exactly the reference loops' pixels, with or without the helper
// thread drawing half of the big quads' rows.
struct EffectQuad {
  Quad quad;
  int texture;
  int param;
};

// How much of what loading does a made picture gets: nothing (it counts as steep), its steepness
// measured, or that and its magnified copy.
enum class Prepared { kNot, kMeasured, kLoaded };

void prepare(platform::Surface& s, Prepared prepared) {
  if (prepared == Prepared::kMeasured) platform::measureSteepness(s);
  if (prepared == Prepared::kLoaded) platform::preparePicture(s);
}

// A soft round picture with clear margins, the shape of smoke and tracers: the colour of texel
// (x, y) is colourAt(x, y).
template <class ColourAt>
int makeRoundTexture(int width, int height, Prepared prepared, ColourAt colourAt) {
  const int image = MakeGraph(width, height);
  platform::Surface* s = platform::surfaceOf(image);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = (x + 0.5) / width - 0.5;
      const double dy = (y + 0.5) / height - 0.5;
      const double edge = std::max(0.0, 1.0 - 2.2 * std::sqrt(dx * dx + dy * dy));
      const auto alpha = static_cast<uint32_t>(255.0 * edge);
      s->pixels[static_cast<size_t>(y) * width + x] = (alpha << 24) | (colourAt(x, y) & 0xFFFFFFu);
    }
  }
  s->markAllDrawn();
  prepare(*s, prepared);
  return image;
}

// Texels of colours at random: steep, so never block-sampled.
int makeSoftTexture(int width, int height, uint32_t seed) {
  return makeRoundTexture(width, height, Prepared::kNot, [seed](int x, int y) {
    return (seed * 2654435761u * static_cast<uint32_t>(x * 31 + y * 7 + 1)) >> 8;
  });
}

// A picture like a smoke puff, its colours changing gently: magnified, it is block-sampled, and
// read through its magnified copy where it has one.
int makeSmoothTexture(int width, int height, Prepared prepared) {
  return makeRoundTexture(width, height, prepared, [](int x, int y) {
    return platform::packArgb(0, static_cast<uint32_t>(60 + x), static_cast<uint32_t>(60 + y),
                              static_cast<uint32_t>(200 - (x + y) / 2));
  });
}

// A square of half-size h about `centre`, turned to face `eye` (or square to the view when
// `squareToView`), its texture coordinates running over [u0, u1] x [v0, v1].
Quad facingQuad(VECTOR centre, VECTOR eye, float h, bool squareToView, float u0, float u1, float v0,
                float v1) {
  VECTOR z = squareToView ? VGet(0, 0, 1) : VNorm(VSub(centre, eye));
  VECTOR x = VNorm(VCross(VGet(0, 1, 0), z));
  VECTOR y = VCross(z, x);
  Quad q = quadAt(0, h, GetColorU8(255, 255, 255, 255));
  const float uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
  for (int k = 0; k < 4; ++k) {
    const VECTOR local = q.vertex[k].pos;
    q.vertex[k].pos = VAdd(centre, VAdd(VScale(x, local.x), VScale(y, local.y)));
    q.vertex[k].u = uv[k][0];
    q.vertex[k].v = uv[k][1];
  }
  return q;
}

TEST_F(Render3dTest, BlendedEffectQuadsLeaveTheReferencePixels) {
  // Pictures of random colours are filtered at every pixel where magnified; the smooth ones are
  // block-sampled, filtered or (the one with a magnified copy) on the copy. Every third round
  // turns filtering off, as the benchmarks do to measure its cost: every effect at its nearest
  // texel, the blocks as they were.
  const int textures[] = {makeSoftTexture(5, 3, 1), makeSoftTexture(64, 64, 2),
                          makeSmoothTexture(120, 120, Prepared::kMeasured),
                          makeSmoothTexture(120, 120, Prepared::kLoaded)};
  std::mt19937 random(20261214);
  const auto uniform = [&random](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random);
  };
  for (int round = 0; round < 12; ++round) {
    const bool squareToView = round == 0;  // 1 / w constant along every row
    const bool filtering = round % 3 != 2;
    const VECTOR eye = squareToView ? VGet(0, 0, 0) : VGet(uniform(-200, 200), uniform(0, 300), 0);
    const float pitch = squareToView ? 0.0f : uniform(-0.5f, 0.5f);
    const float heading = squareToView ? 0.0f : uniform(-0.6f, 0.6f);
    const float twist = squareToView ? 0.0f : uniform(-0.5f, 0.5f);
    std::vector<EffectQuad> quads;
    for (int k = 0; k < 24; ++k) {
      const float distance = uniform(3, 500);
      const VECTOR centre =
          VAdd(eye, VGet(uniform(-1, 1) * distance, uniform(-0.7f, 0.7f) * distance, distance));
      // Some pictures are mapped past their edges, where the texels clamp; some are mirrored.
      // Every sixth is drawn at full weight, where solid texels are copied.
      const bool past = k % 4 == 3;
      const bool mirrored = k % 4 == 1;
      const float left = past ? -0.3f : (mirrored ? 1.0f : 0.0f);
      const float right = past ? 1.2f : (mirrored ? 0.0f : 1.0f);
      quads.push_back({facingQuad(centre, eye, uniform(2, 300), squareToView, left, right,
                                  past ? 1.4f : 0, past ? -0.1f : 1),
                       textures[(k + k / 4) % 4],
                       k % 6 == 0 ? 255 : static_cast<int>(random() % 256)});
    }
    const int64_t best = platform::simdTargets().front();
    const auto frame = [&](bool reference, bool helper, int64_t target, bool filter) {
      platform::useReferenceKernels(reference);
      platform::useSimdTarget(target);
      platform::setEffectFiltering(filter);
      if (!helper) platform::g_context.rows.stop();
      SetCameraPositionAndAngle(eye, pitch, heading, twist);
      ClearDrawScreen();
      for (size_t i = 0; i < back().pixels.size(); ++i) {
        back().pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
      }
      // A wall across part of the view, written into the depth buffer, hides what lies behind.
      SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
      SetWriteZBuffer3D(TRUE);
      DrawTriangle3D(VAdd(eye, VGet(-400, -300, 150)), VAdd(eye, VGet(50, 400, 250)),
                     VAdd(eye, VGet(300, -200, 120)), kGreen, TRUE);
      SetWriteZBuffer3D(FALSE);
      for (const EffectQuad& e : quads) {
        SetDrawBlendMode(DX_BLENDMODE_ALPHA, e.param);
        DrawPolygonIndexed3D(e.quad.vertex, 4, e.quad.index, 2, e.texture, TRUE);
      }
      const std::vector<uint32_t> pixels = back().pixels;  // the queue drawn
      platform::setEffectFiltering(true);
      platform::useReferenceKernels(false);
      platform::useSimdTarget(best);
      platform::g_context.rows.start(platform::g_context.scratch.size());
      return pixels;
    };
    // The big quads' rows are shared with the helper thread, or drawn all by one thread, with
    // the loops of every instruction set compiled in that the processor runs.
    const std::vector<uint32_t> expected = frame(true, false, best, filtering);
    if (!filtering) {
      EXPECT_NE(expected, frame(true, false, best, true)) << "round " << round;
    }
    std::vector<std::pair<bool, int64_t>> ways = {{false, best}};
    for (const int64_t target : platform::simdTargets()) ways.emplace_back(true, target);
    for (const auto& [helper, target] : ways) {
      const std::vector<uint32_t> drawn = frame(false, helper, target, filtering);
      size_t differing = 0;
      for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != expected[i] ? 1 : 0;
      EXPECT_EQ(differing, 0u) << "round " << round << (filtering ? "" : ", not filtered")
                               << (helper ? " with" : " without") << " the helper thread, "
                               << platform::simdTargetName(target);
    }
  }
}

// A filtered span square to the view weighs its two texel rows down each column once, at most a
// few hundred columns of them: a wide picture stretched across the screen, a little magnified
// along the rows and four to six times down them (filtered at every pixel), reads more columns
// than that in each row. The columns beyond are loaded as any others; every target draws the
// reference pixels, the picture mapped either way along the rows. Magnified 1.1 times along
// them, most vectors of four samples read four columns and the one after: past the vector's
// width of weighed columns their loops fetch.
TEST_F(Render3dTest, WidePictureFilteredAcrossTheScreenLeavesTheReferencePixels) {
  const int wide = makeSoftTexture(700, 200, 4);
  for (const auto& [halfSize, mirrored] : {std::pair{108.0f, false}, std::pair{108.0f, true},
                                           std::pair{74.0f, false}, std::pair{74.0f, true}}) {
    const Quad quad = facingQuad(VGet(0, 0, 100), VGet(0, 0, 0), halfSize, true,
                                 mirrored ? 1.0f : 0.0f, mirrored ? 0.0f : 1.0f, 0, 1);
    const auto frame = [&](bool reference, int64_t target) {
      platform::useReferenceKernels(reference);
      platform::useSimdTarget(target);
      ClearDrawScreen();
      for (size_t i = 0; i < back().pixels.size(); ++i) {
        back().pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
      }
      SetWriteZBuffer3D(FALSE);
      SetDrawBlendMode(DX_BLENDMODE_ALPHA, 200);
      DrawPolygonIndexed3D(quad.vertex, 4, quad.index, 2, wide, TRUE);
      std::vector<uint32_t> pixels = back().pixels;
      platform::useReferenceKernels(false);
      return pixels;
    };
    const int64_t best = platform::simdTargets().front();
    const std::vector<uint32_t> expected = frame(true, best);
    for (const int64_t target : platform::simdTargets()) {
      const std::vector<uint32_t> drawn = frame(false, target);
      size_t differing = 0;
      for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != expected[i] ? 1 : 0;
      EXPECT_EQ(differing, 0u) << "half size " << halfSize << (mirrored ? ", mirrored, " : ", ")
                               << platform::simdTargetName(target);
    }
    platform::useSimdTarget(best);
  }
}

// A picture of translucent texels, each its own colour: `steep`, colours at random; otherwise
// each a few levels from its neighbours. Measured as a loaded picture is.
int makeMosaic(int side, bool steep) {
  const int image = MakeGraph(side, side);
  platform::Surface* s = platform::surfaceOf(image);
  for (int i = 0; i < side * side; ++i) {
    const auto u = static_cast<uint32_t>(i % side), v = static_cast<uint32_t>(i / side);
    s->pixels[static_cast<size_t>(i)] =
        steep ? 0xC0000000u | (static_cast<uint32_t>(i * 40503 + 0x203040) & 0xFFFFFFu)
              : platform::packArgb(0xC0, 0x40 + 3 * u, 0x40 + 3 * v, 0x80 + u + v);
  }
  s->markAllDrawn();
  platform::measureSteepness(*s);
  return image;
}

// An effect whose picture is magnified four times or more each way is sampled once per block of
// two columns and two rows, eight times or more once per block of two columns and four rows:
// every such block inside it shows one colour, and some blocks a size up show two or more. One
// drawn about as large as its picture is sampled at every pixel, and so is a steep picture, whose
// blocks would show steps. The fast and the reference loops alike (see
// BlendedEffectQuadsLeaveTheReferencePixels).
TEST_F(Render3dTest, MagnifiedEffectsAreSampledOncePerBlock) {
  const int soft = makeMosaic(16, false), steep = makeMosaic(16, true);
  // A soft picture drawn on after it was measured counts as steep.
  const int drawnOn = makeMosaic(16, false);
  SetDrawScreen(drawnOn);
  SetDrawScreen(DX_SCREEN_BACK);
  // The blocks of 2 x `height` pixels wholly inside the quad, and how many of them show more
  // than one colour.
  const auto blocks = [&](int height) {
    int inside = 0, mixed = 0;
    for (int y = 0; y + height <= 600; y += height) {
      for (int x = 0; x + 2 <= 1024; x += 2) {
        std::vector<uint32_t> block;
        for (int dy = 0; dy < height; ++dy) {
          block.push_back(at(x, y + dy));
          block.push_back(at(x + 1, y + dy));
        }
        if (std::find(block.begin(), block.end(), kBlack) != block.end()) continue;
        ++inside;
        mixed += std::all_of(block.begin(), block.end(), [&](uint32_t p) { return p == block[0]; })
                     ? 0
                     : 1;
      }
    }
    return std::pair{inside, mixed};
  };
  struct Case {
    const char* what;
    int picture;
    float distance;
    int height;  // of the blocks sampled once; 0: every pixel sampled
  };
  for (const Case& c : {Case{"magnified about twenty times", soft, 100.0f, 4},
                        Case{"magnified about six times", soft, 320.0f, 2},
                        Case{"about its own size", soft, 1500.0f, 0},
                        Case{"steep, magnified about twenty times", steep, 100.0f, 0},
                        Case{"drawn on, magnified about twenty times", drawnOn, 100.0f, 0}}) {
    for (const bool reference : {false, true}) {
      platform::useReferenceKernels(reference);
      ClearDrawScreen();
      SetWriteZBuffer3D(FALSE);  // effects test depth but do not write it
      SetDrawBlendMode(DX_BLENDMODE_ALPHA, 255);
      const Quad quad = facingQuad(VGet(3, -2, c.distance), VGet(0, 0, 0), 30, true, 0, 1, 0, 1);
      DrawPolygonIndexed3D(quad.vertex, 4, quad.index, 2, c.picture, TRUE);
      const std::string what = std::string(c.what) + (reference ? ", reference loops" : "");
      if (c.height > 0) {
        const auto [inside, mixed] = blocks(c.height);
        EXPECT_GT(inside, 500) << what;
        EXPECT_EQ(mixed, 0) << what;
      }
      if (c.height < 4) {
        const auto [inside, mixed] = blocks(c.height == 0 ? 2 : 4);
        EXPECT_GT(inside, 4) << what;
        EXPECT_GT(mixed, inside / 8) << what;
      }
      platform::useReferenceKernels(false);
    }
  }
}

// A picture's steepness is its largest change between neighbouring pixels as it shows over what
// lies beneath: colour weighed by coverage, or coverage itself.
TEST(SteepnessTest, IsTheLargestChangeThatShows) {
  struct Case {
    const char* what;
    std::vector<uint32_t> pixels;  // two rows of two
    int steepness;
  };
  for (const Case& c : std::vector<Case>{
           {"flat", {0xFF808080u, 0xFF808080u, 0xFF808080u, 0xFF808080u}, 0},
           {"blue ten levels across", {0xFF808080u, 0xFF80808Au, 0xFF808080u, 0xFF80808Au}, 10},
           {"red forty levels down", {0xFF808080u, 0xFF808080u, 0xFFA88080u, 0xFFA88080u}, 40},
           {"clear texels' colours do not show", {0x00000000u, 0x00FFFFFFu, 0x00FF0000u, 0u}, 0},
           {"half covered: half the colour",
            {0x80000000u, 0x80C80000u, 0x80000000u, 0x80C80000u},
            101},
           {"coverage from none to full",
            {0x00FFFFFFu, 0xFFFFFFFFu, 0x00FFFFFFu, 0xFFFFFFFFu},
            255},
           {"diagonal neighbours do not count",
            {0xFF000000u, 0xFF040404u, 0xFF040404u, 0xFF000000u},
            4}}) {
    platform::Surface s;
    s.width = 2;
    s.height = 2;
    s.pixels = c.pixels;
    platform::measureSteepness(s);
    EXPECT_EQ(s.steepness, c.steepness) << c.what;
  }
}

// `picture` on `quad`, drawn as an effect at full weight over a cleared screen by the fast or the
// reference loops.
void drawFullWeightEffect(const Quad& quad, int picture, bool reference) {
  platform::useReferenceKernels(reference);
  ClearDrawScreen();
  SetWriteZBuffer3D(FALSE);
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, 255);
  DrawPolygonIndexed3D(quad.vertex, 4, quad.index, 2, picture, TRUE);
  platform::useReferenceKernels(false);
}

// A magnified effect is filtered between its four nearest texels: a picture of eight grey
// columns 32 levels apart, magnified about twenty times, shows a smooth ramp along a row (steps
// of a few levels, dozens of levels in all) where the nearest texel would show eight steps of 32.
// Drawn about its own size it keeps the nearest texel: only the eight greys. The fast and the
// reference loops alike.
TEST_F(Render3dTest, MagnifiedEffectsAreFilteredBetweenTexels) {
  const int ramp = MakeGraph(8, 8);
  platform::Surface* s = platform::surfaceOf(ramp);
  for (int i = 0; i < 64; ++i) {
    s->pixels[static_cast<size_t>(i)] =
        0xFF000000u | (0x010101u * static_cast<uint32_t>(i % 8 * 32 + 8));
  }
  s->markAllDrawn();
  struct Case {
    const char* what;
    float distance;
    bool filtered;
    size_t levels;  // at least this many greys along the row, when filtered
  };
  for (const Case& c : {Case{"magnified about twenty times", 40.0f, true, 40},
                        Case{"magnified about six times", 130.0f, true, 24},
                        Case{"about its own size", 1000.0f, false, 0}}) {
    for (const bool reference : {false, true}) {
      drawFullWeightEffect(facingQuad(VGet(0, 0, c.distance), VGet(0, 0, 0), 10, true, 0, 1, 0, 1),
                           ramp, reference);
      const std::string what = std::string(c.what) + (reference ? ", reference loops" : "");
      std::set<uint32_t> levels;
      int largestStep = 0, drawn = 0, falling = 0;
      uint32_t last = 0;
      for (int x = 0; x < 1024; ++x) {
        const uint32_t level = at(x, 300) & 0xFFu;
        if (level == 0) continue;
        EXPECT_EQ(at(x, 300), 0xFF000000u | 0x010101u * level) << what << ", column " << x;
        if (drawn++ > 0) {
          largestStep = std::max(largestStep, static_cast<int>(level) - static_cast<int>(last));
          falling += level < last ? 1 : 0;
        }
        levels.insert(level);
        last = level;
      }
      EXPECT_GT(drawn, 8) << what;
      EXPECT_EQ(falling, 0) << what;
      if (c.filtered) {
        EXPECT_LE(largestStep, 12) << what;
        EXPECT_GE(levels.size(), c.levels) << what;
      } else {
        EXPECT_EQ(largestStep, 32) << what;
        EXPECT_LE(levels.size(), 8u) << what;
      }
    }
  }
}

// A soft picture magnified enough is read through a copy filtered along its rows ahead of time,
// its weights across rounded down to a half, quarter or eighth: every pixel stays within that
// step (and two levels of rounding) of the filter between four texels, where a copy taken half a
// texel off would be off by half a texel's change. Where its rows lie nearly level on the screen,
// the copy of halves is filtered down its columns too, its weights down rounded the same way. A
// picture too steep for the copy a magnification calls for is filtered as before, and so is one
// drawn on since it was loaded.
TEST_F(Render3dTest, MagnifiedCopiesStayWithinTheirStepOfTheFilter) {
  // Greys rising `step` levels a texel across and `down` down (to 246 at most), opaque: shown at
  // full weight, the texels are the pixels.
  const auto greys = [](int step, int down, Prepared prepared) {
    const int image = MakeGraph(8, 8);
    platform::Surface* s = platform::surfaceOf(image);
    for (int i = 0; i < 64; ++i) {
      const auto grey = static_cast<uint32_t>(i % 8 * step + i / 8 * down + 8);
      s->pixels[static_cast<size_t>(i)] = 0xFF000000u | 0x010101u * grey;
    }
    s->markAllDrawn();
    prepare(*s, prepared);
    return image;
  };
  struct Case {
    const char* what;
    int step, down;
    float distance;
    int factor;     // of the copy read; 0: none
    bool bothWays;  // the copy of halves, its rows nearly level on the screen, read both ways
  };
  for (const Case& c :
       {Case{"magnified about twenty times", 30, 4, 64.0f, 8, false},
        Case{"magnified about six times, soft", 4, 24, 213.0f, 2, true},
        Case{"magnified about six times, too steep for halves", 30, 4, 213.0f, 0, false},
        Case{"drawn on since it was loaded", 30, 4, 64.0f, 0, false}}) {
    const int loaded = greys(c.step, c.down, Prepared::kLoaded);
    const int measured = greys(c.step, c.down, Prepared::kMeasured);
    if (c.factor == 0 && c.distance < 100.0f) {  // the last case: both drawn on
      for (const int picture : {loaded, measured}) SetDrawScreen(picture);
      SetDrawScreen(DX_SCREEN_BACK);
      EXPECT_EQ(platform::surfaceOf(loaded)->magnified, nullptr);
    }
    for (const bool reference : {false, true}) {
      const auto frame = [&](int picture) {
        drawFullWeightEffect(
            facingQuad(VGet(2, 1, c.distance), VGet(0, 0, 0), 10, false, 0, 1, 0, 1), picture,
            reference);
        return back().pixels;
      };
      const std::vector<uint32_t> copied = frame(loaded), filtered = frame(measured);
      int largest = 0, differing = 0, drawn = 0;
      for (size_t i = 0; i < copied.size(); ++i) {
        const int difference =
            std::abs(static_cast<int>(copied[i] & 0xFFu) - static_cast<int>(filtered[i] & 0xFFu));
        largest = std::max(largest, difference);
        differing += copied[i] != filtered[i] ? 1 : 0;
        drawn += (filtered[i] & 0xFFu) != 0 ? 1 : 0;
      }
      const std::string what = std::string(c.what) + (reference ? ", reference loops" : "");
      EXPECT_GT(drawn, 2000) << what;
      if (c.factor == 0) {
        EXPECT_EQ(differing, 0) << what;
      } else {
        EXPECT_GT(differing, 0) << what;
        const int rounded = c.step + (c.bothWays ? c.down : 0);
        EXPECT_LE(largest, rounded / c.factor + 2) << what;
        // Only weights down rounded to halves move a pixel further than those across can.
        if (c.bothWays) {
          EXPECT_GT(largest, c.step / c.factor + 2) << what;
        }
      }
    }
  }
}

// Effects lying wholly in front of everything in a row skip its depth test, which the fast loops
// remember per row. A wall written between two draws of the same puff must hide the second: the
// remembered rows go stale with every depth write and every clear.
TEST_F(Render3dTest, EffectsDrawnAgainAfterADepthWriteAreHiddenByIt) {
  const int texture = makeSoftTexture(64, 64, 6);
  const Quad puff = facingQuad(VGet(0, 0, 200), VGet(0, 0, 0), 60, true, 0, 1, 0, 1);
  // Blended puffs take the effect loops where the processor has them, added ones the general
  // span loops: both remember rows.
  for (const int mode : {DX_BLENDMODE_ALPHA, DX_BLENDMODE_ADD}) {
    const auto frame = [&](bool reference) {
      platform::useReferenceKernels(reference);
      std::vector<uint32_t> pictures;
      for (int pass = 0; pass < 2; ++pass) {
        ClearDrawScreen();
        SetWriteZBuffer3D(FALSE);
        SetDrawBlendMode(mode, 200);
        DrawPolygonIndexed3D(puff.vertex, 4, puff.index, 2, texture, TRUE);
        SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
        SetWriteZBuffer3D(TRUE);
        DrawTriangle3D(VGet(-40, -40, 100), VGet(0, 40, 100), VGet(40, -40, 100), kGreen, TRUE);
        SetWriteZBuffer3D(FALSE);
        SetDrawBlendMode(mode, 200);
        DrawPolygonIndexed3D(puff.vertex, 4, puff.index, 2, texture, TRUE);
        pictures.insert(pictures.end(), back().pixels.begin(), back().pixels.end());
      }
      platform::useReferenceKernels(false);
      return pictures;
    };
    const std::vector<uint32_t> expected = frame(true);
    EXPECT_EQ(at(512, 300), 0xFF00FF00u);  // the wall, in front of the puff's middle
    const std::vector<uint32_t> drawn = frame(false);
    ASSERT_EQ(drawn.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != expected[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "blend mode " << mode;
    EXPECT_EQ(at(512, 300), 0xFF00FF00u);
  }
}

// Effects wait in a queue and are drawn together; whatever comes between two of them must find
// the first one drawn, and must not change what the second one draws from. Each case puts one
// such step between two puffs; the reference loops, which draw every effect at once, give the
// pictures the queue must leave: the back buffer, and the image a copy reads it into.
TEST_F(Render3dTest, WhateverComesBetweenQueuedEffectsSeesThemDrawn) {
  const Quad puff = facingQuad(VGet(10, 5, 200), VGet(0, 0, 0), 90, false, 0, 1, 0, 1);
  const Quad nearer = facingQuad(VGet(-20, 0, 150), VGet(0, 0, 0), 70, false, 0, 1, 0, 1);
  struct Step {
    const char* name;
    // Runs between the puffs; may swap the picture the second one is drawn with.
    void (*run)(int& picture);
  };
  const Step steps[] = {
      {"a box drawn over the first",
       [](int&) {
         SetDrawBlendMode(DX_BLENDMODE_ALPHA, 128);
         DrawBox(400, 200, 700, 400, 0x3366FF, TRUE);
       }},
      {"the picture deleted and its storage taken by a new one",
       [](int& picture) {
         DeleteGraph(picture);
         picture = makeSoftTexture(64, 64, 9);
       }},
      {"the screen copied out",
       [](int&) {
         const int copy = MakeGraph(1024, 600);
         GetDrawScreenGraph(0, 0, 1024, 600, copy);
         SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
         DrawGraph(512, 0, copy, FALSE);  // its left half back over the right
         DeleteGraph(copy);
       }},
      {"drawing on another screen, and back",
       [](int&) {
         const int other = MakeScreen(1024, 600);
         SetDrawScreen(other);
         ClearDrawScreen();
         DrawBox(0, 0, 50, 50, 0xFFFFFF, TRUE);
         SetDrawScreen(DX_SCREEN_BACK);
         SetDrawBlendMode(DX_BLENDMODE_ADD, 255);
         DrawGraph(0, 0, other, FALSE);
         DeleteGraph(other);
       }},
      {"a picture added in 3D over the first",
       [](int& picture) {
         const Quad glow = facingQuad(VGet(0, 0, 180), VGet(0, 0, 0), 60, false, 0, 1, 0, 1);
         SetDrawBlendMode(DX_BLENDMODE_ADD, 255);
         DrawPolygonIndexed3D(glow.vertex, 4, glow.index, 2, picture, TRUE);
       }},
      {"a flat triangle written into the depth buffer",
       [](int&) {
         SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
         SetWriteZBuffer3D(TRUE);
         DrawTriangle3D(VGet(-60, -60, 120), VGet(0, 60, 120), VGet(60, -60, 120), kGreen, TRUE);
         SetWriteZBuffer3D(FALSE);
       }},
      // The wall (one triangle) moves the depth buffer on: the rows' nearest depths worked out
      // for the first puff must not be trusted for the second, which the wall hides in part.
      {"a textured triangle written into the depth buffer",
       [](int& picture) {
         const Quad wall = facingQuad(VGet(-20, 0, 120), VGet(0, 0, 0), 40, true, 0, 1, 0, 1);
         SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
         SetWriteZBuffer3D(TRUE);
         DrawPolygonIndexed3D(wall.vertex, 4, wall.index, 1, picture, FALSE);
         SetWriteZBuffer3D(FALSE);
       }},
      // A screen blended onto itself reads the rows it writes: each of its triangles must see
      // the one before drawn whole, as drawing them at once does, and no two threads may share
      // its rows. The second quad reads the screen upside down.
      {"a screen blended onto itself in 3D",
       [](int&) {
         const int screen = MakeScreen(1024, 600, FALSE);
         SetDrawScreen(screen);
         for (int y = 0; y < 600; y += 20) DrawBox(0, y, 1024, y + 10, 0x20C060 + y, TRUE);
         SetDrawBlendMode(DX_BLENDMODE_ALPHA, 150);
         const Quad upright = facingQuad(VGet(0, 0, 60), VGet(0, 0, 0), 60, true, 0, 1, 0, 1);
         const Quad flipped = facingQuad(VGet(5, 3, 60), VGet(0, 0, 0), 60, true, 0, 1, 1, 0);
         DrawPolygonIndexed3D(upright.vertex, 4, upright.index, 2, screen, FALSE);
         DrawPolygonIndexed3D(flipped.vertex, 4, flipped.index, 2, screen, FALSE);
         SetDrawScreen(DX_SCREEN_BACK);
         SetDrawBlendMode(DX_BLENDMODE_ALPHA, 128);
         DrawGraph(0, 0, screen, FALSE);
         DeleteGraph(screen);
       }},
  };
  for (const Step& step : steps) {
    const auto frame = [&](bool reference) {
      platform::useReferenceKernels(reference);
      int picture = makeSoftTexture(64, 64, 8);
      ClearDrawScreen();
      SetWriteZBuffer3D(FALSE);
      SetDrawBlendMode(DX_BLENDMODE_ALPHA, 200);
      DrawPolygonIndexed3D(puff.vertex, 4, puff.index, 2, picture, TRUE);
      step.run(picture);
      SetDrawBlendMode(DX_BLENDMODE_ALPHA, 170);
      DrawPolygonIndexed3D(nearer.vertex, 4, nearer.index, 2, picture, TRUE);
      DeleteGraph(picture);
      std::vector<uint32_t> pixels = back().pixels;
      platform::useReferenceKernels(false);
      return pixels;
    };
    const std::vector<uint32_t> expected = frame(true);
    const std::vector<uint32_t> drawn = frame(false);
    ASSERT_EQ(drawn.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != expected[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << step.name;
  }
}

// More overlapping effects than the queue holds in one go: the first ones are drawn when it
// fills, and every pixel still meets them all in the order they were drawn.
TEST_F(Render3dTest, MoreEffectsThanTheQueueHoldsAreDrawnInOrder) {
  const int picture = makeSoftTexture(64, 64, 10);
  std::vector<Quad> puffs;
  for (int k = 0; k < 400; ++k) {  // 800 triangles
    puffs.push_back(facingQuad(VGet(static_cast<float>(k % 20) * 6 - 60,
                                    static_cast<float>(k / 20) * 4 - 40, 150 + k * 0.5f),
                               VGet(0, 0, 0), 25, false, 0, 1, 0, 1));
  }
  const auto frame = [&](bool reference) {
    platform::useReferenceKernels(reference);
    ClearDrawScreen();
    SetWriteZBuffer3D(FALSE);
    for (size_t k = 0; k < puffs.size(); ++k) {
      SetDrawBlendMode(DX_BLENDMODE_ALPHA, static_cast<int>(60 + k % 190));
      DrawPolygonIndexed3D(puffs[k].vertex, 4, puffs[k].index, 2, picture, TRUE);
    }
    std::vector<uint32_t> pixels = back().pixels;
    platform::useReferenceKernels(false);
    return pixels;
  };
  const std::vector<uint32_t> expected = frame(true);
  const std::vector<uint32_t> drawn = frame(false);
  size_t differing = 0;
  for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != expected[i] ? 1 : 0;
  EXPECT_EQ(differing, 0u);
  EXPECT_NE(expected[300 * 1024 + 512], kBlack);  // the puffs cover the middle
}

// A recording of the effects keeps every queue drawn while it lasts (here two: the puffs overflow
// one queue), and drawing them again onto the picture they started from gives the same pixels,
// also when the bands are shared out between the two threads' walks, wherever those meet.
TEST_F(Render3dTest, RecordedEffectsDrawnAgainLeaveTheSamePixels) {
  const int picture = makeSoftTexture(120, 120, 11);
  ClearDrawScreen();
  for (size_t i = 0; i < back().pixels.size(); ++i) {
    back().pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  }
  const platform::Surface start = back();
  platform::Surface again = start;
  SetWriteZBuffer3D(FALSE);
  platform::EffectRecording recording;
  platform::recordEffects(&recording);
  for (int k = 0; k < 300; ++k) {  // 600 triangles
    const Quad puff = facingQuad(VGet(static_cast<float>(k % 15) * 8 - 60,
                                      static_cast<float>(k / 15) * 5 - 50, 120 + k * 0.5f),
                                 VGet(0, 0, 0), 30, false, 0, 1, 0, 1);
    SetDrawBlendMode(DX_BLENDMODE_ALPHA, 40 + k % 200);
    DrawPolygonIndexed3D(puff.vertex, 4, puff.index, 2, picture, TRUE);
  }
  platform::recordEffects(nullptr);
  EXPECT_EQ(recording.effectCount(), 600u);
  ASSERT_NE(again.pixels, back().pixels);
  platform::replayEffects(recording, again);
  size_t differing = 0;
  for (size_t i = 0; i < again.pixels.size(); ++i) {
    differing += again.pixels[i] != back().pixels[i] ? 1 : 0;
  }
  EXPECT_EQ(differing, 0u);
  for (const int fromBottom : {0, 1, 5, 23, 40, 1000}) {
    platform::Surface shared = start;
    platform::replayEffects(recording, shared, fromBottom);
    EXPECT_TRUE(shared.pixels == back().pixels) << fromBottom << " bands from the bottom";
  }
  // A screen of another size is not drawn on.
  platform::Surface small;
  small.width = 64;
  small.height = 64;
  small.pixels.assign(64 * 64, kBlack);
  platform::replayEffects(recording, small);
  EXPECT_EQ(small.pixels, std::vector<uint32_t>(64 * 64, kBlack));
}

// Numbers the camera and the vertices accept can still overflow on the way. With the near plane
// almost at the eye, cutting a long edge there can round the new vertex onto the eye itself
// (w = 0): such a polygon is not drawn (this one lies in a plane through the eye, edge-on). A
// texture coordinate near the top of the float range overflows its slope across the quad: texel
// positions past all reach are held at the picture's edge. Every path draws the same, and nothing
// faults.
TEST_F(Render3dTest, GeometryThatOverflowsNeitherFaultsNorDiffers) {
  ASSERT_EQ(SetCameraNearFar(1e-30f, 30000.0f), 0);
  EXPECT_TRUE(litBy([] {
                DrawTriangle3D(VGet(0, 0, -1e6f), VGet(0, 0, 1e6f), VGet(1, 1, 1e6f), kRed, TRUE);
              }).empty());
  ASSERT_EQ(SetCameraNearFar(1.0f, 30000.0f), 0);
  constexpr float kHuge = 3.0e38f;
  const int texture = makeSoftTexture(64, 64, 4);
  Quad stretched = quadAt(100, 40, GetColorU8(255, 255, 255, 255));
  stretched.vertex[2].u = kHuge;
  stretched.vertex[1].v = -kHuge;
  const auto frame = [&](bool reference) {
    platform::useReferenceKernels(reference);
    ClearDrawScreen();
    for (const int mode : {DX_BLENDMODE_NOBLEND, DX_BLENDMODE_ALPHA}) {
      SetDrawBlendMode(mode, 200);
      DrawPolygonIndexed3D(stretched.vertex, 4, stretched.index, 2, texture,
                           mode == DX_BLENDMODE_ALPHA ? TRUE : FALSE);
    }
    platform::useReferenceKernels(false);
    return back().pixels;
  };
  const std::vector<uint32_t> expected = frame(true);
  EXPECT_FALSE(litPixels().empty());
  EXPECT_EQ(frame(false), expected);
}

// A field of view of almost nothing is a camera setting like any other, but the guard band's
// clipping then works on coordinates too large for double precision to cut cleanly, and a cut can
// land far outside the band. A polygon with such a vertex is not drawn, on any path.
TEST_F(Render3dTest, ClippingThatLosesItsPrecisionNeitherFaultsNorDiffers) {
  ASSERT_EQ(SetupCamera_Perspective(0x1.0208cap-124f), 0);
  ASSERT_EQ(SetCameraNearFar(0x1.011d68p+4f, 0x1.e10bep+12f), 0);
  ASSERT_EQ(SetCameraPositionAndAngle(VGet(0x1.6f9338p+8f, -0x1.d5992p+8f, 0x1.fc514p+6f),
                                      -0x1.0f539cp+1f, -0x1.88f624p+2f, 0x1.406cccp+0f),
            0);
  const float corners[5][5] = {{0x1.f894p+1f, 0x1.8f79c8p+8f, 0x1.10ada8p+7f, 0.5f, 0.5f},
                               {0x1.d4d2d8p+8f, 0x1.0e1fdp+8f, -0x1.59e9e4p+8f, 1, 0},
                               {-0x1.806cdep+8f, -0x1.869242p+9f, -0x1.c030f4p+8f, 0, 1},
                               {0x1.b22abp+8f, 0x1.6ccc28p+8f, 0x1.1d5068p+9f, 1, 1},
                               {0x1.461cf8p+7f, -0x1.3b1594p+9f, -0x1.076564p+9f, 0, 0}};
  VERTEX3D vertices[5] = {};
  for (int k = 0; k < 5; ++k) {
    vertices[k].pos = VGet(corners[k][0], corners[k][1], corners[k][2]);
    vertices[k].u = corners[k][3];
    vertices[k].v = corners[k][4];
    vertices[k].dif = GetColorU8(255, 255, 255, 255);
  }
  const unsigned short indices[6] = {0, 4, 1, 2, 4, 3};
  const int texture = makeSoftTexture(64, 64, 5);
  const auto frame = [&](bool reference) {
    platform::useReferenceKernels(reference);
    ClearDrawScreen();
    for (const int mode : {DX_BLENDMODE_NOBLEND, DX_BLENDMODE_ALPHA}) {
      SetDrawBlendMode(mode, 111);
      SetWriteZBuffer3D(mode == DX_BLENDMODE_NOBLEND ? TRUE : FALSE);
      DrawPolygonIndexed3D(vertices, 5, indices, 2, texture, TRUE);
      DrawTriangle3D(vertices[0].pos, vertices[2].pos, vertices[4].pos, kGreen, TRUE);
    }
    platform::useReferenceKernels(false);
    return back().pixels;
  };
  const std::vector<uint32_t> expected = frame(true);
  EXPECT_EQ(frame(false), expected);
}

// The world, bullets and smoke of a play frame allocate nothing.
TEST_F(Render3dTest, WorldFrameAllocatesNothing) {
  const int texture = MakeGraph(8, 8);
  Quad q = quadAt(300, 40, GetColorU8(255, 255, 255, 255));
  Quad tinted = quadAt(200, 20, GetColorU8(200, 100, 255, 128));
  const auto frame = [&] {
    ClearDrawScreen();
    SetupCamera_Perspective(kPi / 3);
    SetCameraPositionAndAngle(VGet(0, 180, 0), 4 * kDeg, 0.3f, -0.1f);
    for (int i = -200; i <= 200; i += 10) {
      DrawLine3D(VGet(1000.0f * i, 0, 200000), VGet(1000.0f * i, 0, -200000), kRed);
    }
    DrawTriangle3D(VGet(-50, 100, 0), VGet(50, 100, 0), VGet(0, 100, 120), kGreen, TRUE);
    SetWriteZBuffer3D(FALSE);
    SetDrawBlendMode(DX_BLENDMODE_ALPHA, 200);
    DrawPolygonIndexed3D(q.vertex, 4, q.index, 2, texture, TRUE);
    DrawPolygonIndexed3D(tinted.vertex, 4, tinted.index, 2, texture, TRUE);
    SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
    SetWriteZBuffer3D(TRUE);
  };
  frame();
  AllocationCount count;
  frame();
  frame();
  EXPECT_EQ(count.count(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Handles: a deleted handle stays dead however often its slot is reused.
// ---------------------------------------------------------------------------------------------
TEST_F(Render3dTest, DeletedHandleStaysDeadThroughEveryReuseOfItsSlot) {
  const int first = MakeGraph(4, 4);
  ASSERT_EQ(DeleteGraph(first), 0);
  std::unordered_set<int> seen{first};
  int w = 0, h = 0;
  std::unordered_set<int> slots;
  for (int i = 0; i < 100000; ++i) {
    const int handle = MakeGraph(4, 4);
    ASSERT_GE(handle, 0);
    ASSERT_TRUE(seen.insert(handle).second) << "handle " << handle << " came back at " << i;
    ASSERT_EQ(GetGraphSize(first, &w, &h), -1) << "after " << i << " reuses";
    slots.insert(handle & platform::kIndexMask);
    DeleteGraph(handle);
  }
  // One slot serves until its generations run out, then the next: a handful in all.
  EXPECT_LE(slots.size(), 5u);
  EXPECT_EQ(DeleteGraph(first), -1);
}

}  // namespace
