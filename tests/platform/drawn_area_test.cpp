// Screens keep a box around what was drawn on them so that clears, copies and blends can skip the
// rest. Skipping must never change a pixel: random sequences of drawing are run with the boxes in
// use and with them ignored, and every surface must match after every step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/render/render_state.h"
#include "platform/render/surface.h"

namespace {

constexpr int kBackW = 48;
constexpr int kBackH = 36;

struct Sizes {
  int w, h;
};
// Screens with alpha of assorted sizes, some larger than the back buffer, and one without.
constexpr Sizes kScreens[] = {{48, 36}, {30, 22}, {60, 40}};
constexpr Sizes kImages[] = {{48, 36}, {17, 13}};

// One run: the handles it made and a snapshot of every surface after each step.
struct Recording {
  std::vector<std::string> steps;
  std::vector<std::vector<uint32_t>> snapshots;
};

class Drawing {
 public:
  explicit Drawing(unsigned seed) : random_(seed) {
    for (const Sizes& s : kScreens) handles_.push_back(MakeScreen(s.w, s.h, TRUE));
    handles_.push_back(MakeScreen(20, 16, FALSE));
    for (const Sizes& s : kImages) handles_.push_back(MakeGraph(s.w, s.h));
  }

  // One random drawing call; returns what it did, for the failure message.
  std::string step() {
    const int target = pickTarget();
    SetDrawScreen(target);
    SetDrawBlendMode(pickOf({DX_BLENDMODE_NOBLEND, DX_BLENDMODE_ALPHA, DX_BLENDMODE_ADD}),
                     pickOf({0, 1, 77, 128, 254, 255}));
    const int kind = between(0, 12);
    const int x = between(-30, 60);
    const int y = between(-30, 50);
    const int colour = GetColor(between(0, 255), between(0, 255), between(0, 255));
    std::string what = "target " + nameOf(target) + " kind " + std::to_string(kind);
    switch (kind) {
      case 0:
        ClearDrawScreen();
        break;
      case 1:
      case 2:
        DrawGraph(x, y, pickSource(target), between(0, 1));
        break;
      case 3:
        DrawRectGraph(x, y, between(-5, 30), between(-5, 20), between(1, 40), between(1, 30),
                      pickSource(target), between(0, 1), between(0, 1));
        break;
      case 4:
      case 5:
        DrawRotaGraph2(between(0, kBackW), between(0, kBackH), between(-4, 40), between(-4, 30),
                       pickOf({1.0, 0.5, 1.7, 1.0}), pickOf({0.0, 0.3, -1.1, 2.9, std::acos(-1.0)}),
                       pickSource(target), between(0, 1), between(0, 1));
        break;
      case 6:
        DrawLine(x, y, between(-30, 80), between(-30, 60), colour);
        break;
      case 7:
        DrawBox(x, y, between(-10, 70), between(-10, 50), colour, between(0, 1));
        break;
      case 8:
        DrawString(x, y, "Ag5", colour);
        break;
      case 9:
      case 10: {
        // Into one of the images, from the current target (itself now and then).
        const int into = pickOf({handles_[4], handles_[5], target});
        const int w = between(-3, 64);
        const int h = between(-3, 44);
        GetDrawScreenGraph(x / 2, y / 2, x / 2 + w, y / 2 + h, into);
        what += " into " + nameOf(into);
        break;
      }
      case 11:
        DrawTriangle3D(VGet(-40.0f, -10.0f, 200.0f), VGet(30.0f, 20.0f, 150.0f),
                       VGet(x * 1.0f, y * 1.0f, 120.0f), colour, between(0, 1));
        break;
      default: {
        // Remade in place: the storage of the deleted screen is taken again.
        const size_t index = static_cast<size_t>(between(0, 2));
        DeleteGraph(handles_[index]);
        handles_[index] = MakeScreen(kScreens[index].w, kScreens[index].h, TRUE);
        break;
      }
    }
    return what;
  }

  std::vector<uint32_t> snapshot() const {
    std::vector<uint32_t> all = platform::surfaceOf(DX_SCREEN_BACK)->pixels;
    for (const int handle : handles_) {
      const platform::Surface* s = platform::surfaceOf(handle);
      all.insert(all.end(), s->pixels.begin(), s->pixels.end());
    }
    return all;
  }

 private:
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  template <typename T>
  T pickOf(std::initializer_list<T> options) {
    return options.begin()[between(0, static_cast<int>(options.size()) - 1)];
  }
  // Handles differ between runs (the table never reuses one); their places in the list do not.
  std::string nameOf(int handle) const {
    for (size_t i = 0; i < handles_.size(); ++i) {
      if (handles_[i] == handle) return std::string(1, '#').append(std::to_string(i));
    }
    return "back";
  }
  int pickTarget() {
    const int i = between(-1, static_cast<int>(handles_.size()) - 1);
    return i < 0 ? DX_SCREEN_BACK : handles_[static_cast<size_t>(i)];
  }
  // Any surface but the target itself: drawing a surface onto itself is not a game case.
  int pickSource(int target) {
    for (;;) {
      const int h =
          handles_[static_cast<size_t>(between(0, static_cast<int>(handles_.size()) - 1))];
      if (h != target) return h;
    }
  }

  std::mt19937 random_;
  std::vector<int> handles_;
};

Recording drawRun(unsigned seed, bool tracking, int steps) {
  platform::useDrawnTracking(tracking);
  platform::startRenderer(kBackW, kBackH);
  Recording run;
  Drawing drawing(seed);
  for (int i = 0; i < steps; ++i) {
    run.steps.push_back(drawing.step());
    run.snapshots.push_back(drawing.snapshot());
  }
  platform::stopRenderer();
  platform::useDrawnTracking(true);
  return run;
}

class DrawnAreaTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(DrawnAreaTest, SkippingClearPixelsChangesNoPixel) {
  constexpr int kSteps = 300;
  const Recording tracked = drawRun(GetParam(), true, kSteps);
  const Recording plain = drawRun(GetParam(), false, kSteps);
  ASSERT_EQ(tracked.steps, plain.steps);  // the same calls both ways
  for (int i = 0; i < kSteps; ++i) {
    ASSERT_EQ(tracked.snapshots[static_cast<size_t>(i)], plain.snapshots[static_cast<size_t>(i)])
        << "after step " << i << ": " << tracked.steps[static_cast<size_t>(i)];
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, DrawnAreaTest, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

class DrawnAreaBounds : public ::testing::Test {
 protected:
  void SetUp() override { platform::startRenderer(kBackW, kBackH); }
  void TearDown() override { platform::stopRenderer(); }
  static const platform::Area& drawnOf(int handle) { return platform::surfaceOf(handle)->drawn; }
};

// The box itself: empty on a new screen, grown by what is drawn (clipped), moved with a copy,
// emptied by a clear. A box too small would lose pixels in the comparison above only when a
// sequence happens to expose it; these pin the common cases directly.
TEST_F(DrawnAreaBounds, GrowsWithDrawingAndFollowsCopies) {
  const int screen = MakeScreen(40, 30, TRUE);
  EXPECT_TRUE(drawnOf(screen).empty());
  SetDrawScreen(screen);
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, 200);
  DrawBox(5, 6, 9, 8, GetColor(255, 0, 0), TRUE);
  DrawBox(-4, 20, 3, 45, GetColor(0, 255, 0), TRUE);  // clipped at the left and bottom edges
  const platform::Area after = drawnOf(screen);
  EXPECT_EQ(after.x0, 0);
  EXPECT_EQ(after.y0, 6);
  EXPECT_EQ(after.x1, 9);
  EXPECT_EQ(after.y1, 30);

  const int copy = MakeGraph(20, 20);
  ASSERT_EQ(GetDrawScreenGraph(4, 4, 24, 24, copy), 0);
  const platform::Area copied = drawnOf(copy);
  EXPECT_EQ(copied.x0, 0);
  EXPECT_EQ(copied.y0, 2);
  EXPECT_EQ(copied.x1, 5);
  EXPECT_EQ(copied.y1, 20);

  ClearDrawScreen();
  EXPECT_TRUE(drawnOf(screen).empty());
  for (const uint32_t p : platform::surfaceOf(screen)->pixels) ASSERT_EQ(p, 0u);
}

// A turned copy of a mostly clear screen marks only where its drawn part landed.
TEST_F(DrawnAreaBounds, TurnedDrawingMarksWhereTheDrawnPartLands) {
  const int source = MakeScreen(40, 30, TRUE);
  SetDrawScreen(source);
  DrawBox(18, 13, 22, 17, GetColor(255, 255, 255), TRUE);
  const int target = MakeScreen(40, 30, TRUE);
  SetDrawScreen(target);
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, 255);
  DrawRotaGraph2(20, 15, 20, 15, 1.0, 0.5, source, TRUE, FALSE);
  const platform::Area area = drawnOf(target);
  EXPECT_FALSE(area.empty());
  EXPECT_GE(area.x0, 15);
  EXPECT_LE(area.x1, 25);
  EXPECT_GE(area.y0, 10);
  EXPECT_LE(area.y1, 20);
  // Opaque copying draws the clear pixels too, so the whole turned picture counts.
  SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
  DrawRotaGraph2(20, 15, 20, 15, 1.0, 0.5, source, FALSE, FALSE);
  EXPECT_LE(drawnOf(target).x0, 2);
}

}  // namespace
