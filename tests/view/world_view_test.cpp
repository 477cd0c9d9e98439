// The cockpit camera and the world drawing, checked on the drawn picture: known world points
// are projected with the camera as the game defines it and looked up on the back buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fighter/fighter.h"
#include "platform/backend_script.h"
#include "platform/platform.h"
#include "platform/surface.h"
#include "support/alloc_counter.h"
#include "view/world_view.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 600;
constexpr double kDeg = 0.017453292;
constexpr uint32_t kBlue = platform::packArgb(255, 127, 127, 255);  // x = 0 and the marker
constexpr uint32_t kRed = platform::packArgb(255, 255, 127, 127);   // z = 0
constexpr uint32_t kGrey = platform::packArgb(255, 200, 200, 200);
constexpr uint32_t kBlack = platform::packArgb(255, 0, 0, 0);

struct Vec {
  double x, y, z;
};
double dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Where a world point lands: the camera looks along d with the given up vector (left-handed,
// x right, y up), with a 60 degree vertical field of view over 600 rows.
struct Projector {
  Projector(Vec eyePoint, double v, double h, double t) : eye(eyePoint) {
    d = {std::cos(v) * std::sin(h), -std::sin(v), std::cos(v) * std::cos(h)};
    up = {std::sin(h) * std::sin(v) * std::cos(t) - std::cos(h) * std::sin(t),
          std::cos(v) * std::cos(t),
          std::cos(h) * std::sin(v) * std::cos(t) + std::sin(h) * std::sin(t)};
    right = cross(up, d);
  }
  double depth(Vec p) const { return dot({p.x - eye.x, p.y - eye.y, p.z - eye.z}, d); }
  double screenX(Vec p) const {
    const Vec r{p.x - eye.x, p.y - eye.y, p.z - eye.z};
    return (kWidth - 1) / 2.0 + focal() * dot(r, right) / dot(r, d);
  }
  double screenY(Vec p) const {
    const Vec r{p.x - eye.x, p.y - eye.y, p.z - eye.z};
    return (kHeight - 1) / 2.0 - focal() * dot(r, up) / dot(r, d);
  }
  static double focal() { return kHeight / 2.0 / std::tan(30 * kDeg); }
  Vec eye, d{}, up{}, right{};
};

class WorldView : public ::testing::Test {
 protected:
  WorldView() {
    platform::useBackend(&backend);
    SetGraphMode(kWidth, kHeight, 32, 60);
    DxLib_Init();
    SetUseZBuffer3D(TRUE);
    SetWriteZBuffer3D(TRUE);
    SetDrawScreen(DX_SCREEN_BACK);
    fighter.reset();
  }
  ~WorldView() override {
    DxLib_End();
    platform::useBackend(nullptr);
  }

  // Draws the world as the machine's state stands, after one step has placed the camera.
  const platform::Surface& draw() {
    fighter.updateWorldMatrix();
    fighter.cameraPos = VAdd(fighter.position, VGet(0, kEyeHeight, 0));
    ClearDrawScreen();
    drawWorld(fighter);
    return platform::backBuffer();
  }
  Projector camera() const {
    const VECTOR e = fighter.cameraPos;
    return Projector({e.x, e.y, e.z}, (4 - fighter.viewPitch) * kDeg, fighter.heading,
                     fighter.roll);
  }
  static uint32_t at(const platform::Surface& s, int x, int y) { return s.row(y)[x]; }
  // Whether `colour` lies within `reach` pixels of (x, y).
  static bool near(const platform::Surface& s, double x, double y, uint32_t colour, int reach = 1) {
    const int cx = static_cast<int>(std::lround(x));
    const int cy = static_cast<int>(std::lround(y));
    for (int yy = cy - reach; yy <= cy + reach; ++yy) {
      for (int xx = cx - reach; xx <= cx + reach; ++xx) {
        if (xx >= 0 && xx < kWidth && yy >= 0 && yy < kHeight && at(s, xx, yy) == colour)
          return true;
      }
    }
    return false;
  }
  // Columns of one row holding `colour`.
  static std::vector<int> columnsOf(const platform::Surface& s, int y, uint32_t colour) {
    std::vector<int> columns;
    for (int x = 0; x < kWidth; ++x) {
      if (at(s, x, y) == colour) columns.push_back(x);
    }
    return columns;
  }

  platform::ScriptBackend backend;
  CFighter fighter;
};

TEST_F(WorldView, AtTheStartTheBlueAxisRunsStraightAheadBelowTheHorizon) {
  const auto& frame = draw();
  // Every row from just under the horizon to the bottom: blue only at the centre column.
  for (int y = 280; y < kHeight; y += 8) {
    const auto blue = columnsOf(frame, y, kBlue);
    ASSERT_FALSE(blue.empty()) << "row " << y;
    for (int x : blue) EXPECT_NEAR(x, 511.5, 1.0) << "row " << y;
  }
  // The red line z = 0 lies under the eye, outside the picture.
  for (int y = 0; y < kHeight; y += 4) EXPECT_TRUE(columnsOf(frame, y, kRed).empty()) << y;
}

TEST_F(WorldView, HorizonLiesFourDegreesAboveTheCentreAndTheGridEndsAtTheFarClip) {
  const auto& frame = draw();
  const double horizon = (kHeight - 1) / 2.0 - Projector::focal() * std::tan(4 * kDeg);
  EXPECT_NEAR(horizon, 263.2, 0.1);
  // Nothing of the grid at or above the horizon: it ends at the far clip, a few rows under it.
  int topRow = kHeight;
  for (int y = 0; y < kHeight && topRow == kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (at(frame, x, y) != kBlack) {
        topRow = y;
        break;
      }
    }
  }
  EXPECT_GT(topRow, horizon);
  const Projector cam = camera();
  // The farthest grid the far clip lets through: ground straight ahead at depth 30000.
  const double farZ = (30000 - 180 * std::sin(4 * kDeg)) / std::cos(4 * kDeg);
  EXPECT_NEAR(topRow, cam.screenY({0, 0, farZ}), 1.5);
}

TEST_F(WorldView, KnownGroundPointsLandWhereTheCameraPutsThem) {
  struct Case {
    float heading, roll, viewPitch;
  };
  const Case cases[] = {{0, 0, 0}, {0.7f, 0, 10}, {0, -20 * 0.017453292f, 0}, {-2.5f, 0.2f, -15}};
  for (const Case& c : cases) {
    fighter.reset();
    fighter.position = VGet(2500, 0, -1300);
    fighter.heading = c.heading;
    fighter.roll = c.roll;
    fighter.viewPitch = c.viewPitch;
    const auto& frame = draw();
    const Projector cam = camera();
    // Grid crossings from 2 to 6 grid squares away in the direction of view.
    int checked = 0;
    for (int i = -8; i <= 8; ++i) {
      for (int k = -8; k <= 8; ++k) {
        const Vec p{1000.0 * i, 0, 1000.0 * k};
        if (i == 0 || k == 0) continue;  // the coloured axes are checked elsewhere
        const double depth = cam.depth(p);
        if (depth < 2000 || depth > 6000) continue;
        const double x = cam.screenX(p), y = cam.screenY(p);
        if (x < 3 || x > kWidth - 4 || y < 3 || y > kHeight - 4) continue;
        EXPECT_TRUE(near(frame, x, y, kGrey))
            << "heading " << c.heading << " roll " << c.roll << " crossing " << p.x << "," << p.z;
        ++checked;
      }
    }
    EXPECT_GT(checked, 3) << "heading " << c.heading;
  }
}

TEST_F(WorldView, HeadingHalfPiPutsTheRedAxisStraightAhead) {
  fighter.heading = 3.14159265f / 2;
  const auto& frame = draw();
  for (int y = 280; y < kHeight; y += 8) {
    const auto red = columnsOf(frame, y, kRed);
    ASSERT_FALSE(red.empty()) << "row " << y;
    for (int x : red) EXPECT_NEAR(x, 511.5, 1.0) << "row " << y;
    EXPECT_TRUE(columnsOf(frame, y, kBlue).empty()) << "row " << y;
  }
}

TEST_F(WorldView, BankingRightTwistsTheViewWithTheMachine) {
  fighter.roll = -20 * 0.017453292f;
  const auto& frame = draw();
  const Projector cam = camera();
  // The blue axis now leans: its near end swings one way, its far end the other.
  const Vec nearPoint{0, 0, 400}, farPoint{0, 0, 5000};
  EXPECT_TRUE(near(frame, cam.screenX(nearPoint), cam.screenY(nearPoint), kBlue));
  EXPECT_TRUE(near(frame, cam.screenX(farPoint), cam.screenY(farPoint), kBlue));
  EXPECT_GT(cam.screenX(nearPoint) - cam.screenX(farPoint), 20);
}

TEST_F(WorldView, TheMarkerShowsUnderTheNoseOnlyWhenLookingDown) {
  // Off the centre column (where the blue axis runs) blue can only be the marker.
  const auto markerPixels = [&](const platform::Surface& frame) {
    int count = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x : columnsOf(frame, y, kBlue)) count += std::abs(x - 511.5) > 2;
    }
    return count;
  };
  EXPECT_EQ(markerPixels(draw()), 0);

  fighter.viewPitch = -30;
  const auto& frame = draw();
  EXPECT_GT(markerPixels(frame), 1000);
  // Its tip points ahead, 100 units above the ground, under the eye.
  const Projector cam = camera();
  const Vec tip{0, 100, 70};
  EXPECT_TRUE(near(frame, cam.screenX(tip), cam.screenY(tip) + 2, kBlue));
  EXPECT_EQ(at(frame, 511 - 30, static_cast<int>(cam.screenY(tip)) - 4), kBlack);
  EXPECT_EQ(at(frame, 511 - 30, kHeight - 10), kBlue);
}

TEST_F(WorldView, AStepAndItsDrawingAllocateNothing) {
  draw();
  fighter.forwardInput = 1000;
  fighter.turnInput = 300;
  size_t allocations = 0;
  {
    AllocationCount count;
    for (int i = 0; i < 20; ++i) {
      fighter.update();
      drawWorld(fighter);
    }
    allocations = count.count();
  }
  EXPECT_EQ(allocations, 0u);
}

}  // namespace
