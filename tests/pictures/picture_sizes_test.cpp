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
    {"allbg.png", 1024, 600},     {"title.png", 512, 600},  // drawn at (512, 0)
    {"manual.png", 1024, 600},    {"config.png", 1024, 600},
    {"string.png", 400, 7 * 50},   // seven menu items
    {"constr.png", 400, 11 * 50},  // eleven action names
    {"connum.png", 200, 25 * 50},  // buttons 1..24 and the waiting row
    {"icon.png", 32, 32},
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

}  // namespace
