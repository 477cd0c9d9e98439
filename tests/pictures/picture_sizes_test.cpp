// Every picture the game loads is there, decodes, and is at least as large as the cells and
// positions the screens take from it.
#include <gtest/gtest.h>

#include <string>

#include "platform/surface.h"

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
