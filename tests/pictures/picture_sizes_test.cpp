// Every picture the game loads is there, decodes, and is at least as large as the cells and
// positions the screens take from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/render/surface.h"

namespace {

struct PictureNeed {
  const char* file;
  int width;
  int height;
};

// Cells are 200 x 50, normal label left, highlighted right.
constexpr PictureNeed kNeeds[] = {
    {"allbg.png", 1024, 600},
    {"title.png", 512, 600},  // drawn at (512, 0)
    {"manual.png", 1024, 600},
    {"config.png", 1024, 600},
    {"string.png", 400, 7 * 50},   // seven menu items
    {"constr.png", 400, 11 * 50},  // eleven action names
    {"connum.png", 200, 25 * 50},  // buttons 1..24 and the waiting row
    {"icon.png", 32, 32},
    // The cockpit: the flash covers the window; the compass strip spans heading -pi to pi
    // plus a cell; strips are 188 x 39 and status windows 220 x 100, by state and weapon kind.
    {"flash.png", 1024, 600},
    {"id.png", 100, 20},
    {"ag_system.png", 140, 80},
    {"news.png", 1733 + 241, 20},
    {"arms_l.png", 2 * 188, 4 * 39},
    {"arms_r.png", 2 * 188, 4 * 39},
    {"armsstatus.png", 3 * 220, 4 * 100},
    {"connect.png", 1, 1},
    {"radar.png", 1, 1},
    {"situation.png", 1, 1},
    {"senjyutuki_ste.png", 1, 1},
    {"senjyutuki_jet.png", 1, 1},
    {"metergaid.png", 1, 1},
    {"speed.png", 1, 1},
    {"armedselection_l.png", 1, 1},
    {"armedselection_r.png", 1, 1},
    // Effect sprites, mapped whole onto camera-facing squares.
    {"bullet36n.png", 36, 36},
    {"bullet36l.png", 36, 36},
    {"smook120_0.png", 120, 120},
    {"smook120_1.png", 120, 120},
    {"smook120_2.png", 120, 120},
};

TEST(Pictures, EveryLoadedPictureIsLargeEnoughForItsCells) {
  for (const auto& need : kNeeds) {
    platform::Surface picture;
    const std::string path = std::string(VANTOREL_SOURCE_DIR) + "/img/" + need.file;
    ASSERT_TRUE(platform::decodePng(path, picture)) << need.file;
    EXPECT_GE(picture.width, need.width) << need.file;
    EXPECT_GE(picture.height, need.height) << need.file;
  }
}

TEST(Pictures, ThrusterOverlayCoversTheMachineDiagramExactly) {
  platform::Surface diagram, overlay;
  const std::string img = std::string(VANTOREL_SOURCE_DIR) + "/img/";
  ASSERT_TRUE(platform::decodePng(img + "senjyutuki_ste.png", diagram));
  ASSERT_TRUE(platform::decodePng(img + "senjyutuki_jet.png", overlay));
  EXPECT_EQ(overlay.width, diagram.width);
  EXPECT_EQ(overlay.height, diagram.height);
}

TEST(Pictures, CompassStripMarksTenDegreesAtSixteenFortyEightPixelsATurn) {
  platform::Surface strip;
  ASSERT_TRUE(platform::decodePng(std::string(VANTOREL_SOURCE_DIR) + "/img/news.png", strip));
  // Heading 0 sits under the centre of the 241-pixel cell that starts at 909: pixel 1029.
  const auto bright = [&](double x) {
    const int column = static_cast<int>(x);
    uint32_t best = 0;
    for (int c = column - 1; c <= column + 1; ++c) {
      best = std::max(best, platform::greenOf(strip.row(13)[c]));
    }
    return best > 80;
  };
  for (int deg = -200; deg <= 200; deg += 10) {
    const double x = 1029.5 + deg * 1648.0 / 360.0;
    EXPECT_TRUE(bright(x)) << "no 10-degree mark at " << deg;
    EXPECT_FALSE(bright(x + 5 * 1648.0 / 360.0 / 2)) << "mark between " << deg << " and +5";
  }
}

TEST(Pictures, NorthSitsUnderTheHeadingMarkAtHeadingZero) {
  const std::string img = std::string(VANTOREL_SOURCE_DIR) + "/img/";
  platform::Surface strip, frame;
  ASSERT_TRUE(platform::decodePng(img + "news.png", strip));
  ASSERT_TRUE(platform::decodePng(img + "metergaid.png", frame));
  // The brightest column of a row within [from, to), its colour weighed by its coverage.
  const auto brightest = [](const platform::Surface& s, int y, int from, int to) {
    const auto light = [&](int x) {
      return platform::greenOf(s.row(y)[x]) * platform::alphaOf(s.row(y)[x]);
    };
    int best = from;
    for (int x = from; x < to; ++x) {
      if (light(x) > light(best)) best = x;
    }
    return best;
  };
  // Strip cell from x 909 at heading 0, drawn at screen x 381; the frame picture at x 307, its
  // heading mark over the strip's tick rows (screen y 454 to 460).
  const int north = 381 + brightest(strip, 17, 1000, 1060) - 909;
  const int mark = 307 + brightest(frame, 441 - 75 + 17, 150, 240);
  EXPECT_EQ(north, mark);
}

TEST(Pictures, BackgroundIsOpaqueSoThePauseMenuDimsEvenly) {
  platform::Surface background;
  ASSERT_TRUE(platform::decodePng(std::string(VANTOREL_SOURCE_DIR) + "/img/allbg.png", background));
  for (const uint32_t pixel : background.pixels) ASSERT_EQ(platform::alphaOf(pixel), 255u);
}

TEST(Pictures, EffectSpritesFadeOutBeforeTheirEdgesSoTheSquareNeverShows) {
  for (const char* file :
       {"bullet36n.png", "bullet36l.png", "smook120_0.png", "smook120_1.png", "smook120_2.png"}) {
    platform::Surface sprite;
    ASSERT_TRUE(platform::decodePng(std::string(VANTOREL_SOURCE_DIR) + "/img/" + file, sprite));
    const int w = sprite.width, h = sprite.height;
    for (int i = 0; i < w; ++i) {
      for (const int y : {0, h - 1}) {
        EXPECT_EQ(platform::alphaOf(sprite.pixels[static_cast<size_t>(y * w + i)]), 0u) << file;
      }
    }
    for (int y = 0; y < h; ++y) {
      for (const int x : {0, w - 1}) {
        EXPECT_EQ(platform::alphaOf(sprite.pixels[static_cast<size_t>(y * w + x)]), 0u) << file;
      }
    }
    // ...and show something in the middle.
    EXPECT_GT(platform::alphaOf(sprite.pixels[static_cast<size_t>(h / 2 * w + w / 2)]), 100u)
        << file;
  }
}

TEST(Pictures, MarkedTracerLooksDifferentFromThePlainOne) {
  platform::Surface plain, marked;
  const std::string dir = std::string(VANTOREL_SOURCE_DIR) + "/img/";
  ASSERT_TRUE(platform::decodePng(dir + "bullet36n.png", plain));
  ASSERT_TRUE(platform::decodePng(dir + "bullet36l.png", marked));
  ASSERT_EQ(plain.pixels.size(), marked.pixels.size());
  size_t differing = 0;
  for (size_t i = 0; i < plain.pixels.size(); ++i) differing += plain.pixels[i] != marked.pixels[i];
  EXPECT_GT(differing, plain.pixels.size() / 4);
}

}  // namespace
