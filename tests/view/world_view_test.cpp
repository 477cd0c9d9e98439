// The cockpit camera and the world drawing, checked on the drawn picture: known world points
// are projected with the camera as the game defines it and looked up on the back buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fighter/fighter.h"
#include "platform/backend.h"
#include "platform/backend_script.h"
#include "platform/platform.h"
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
  platform::Frame draw() {
    fighter.updateWorldMatrix();
    fighter.cameraPos = VAdd(fighter.position, VGet(0, kEyeHeight, 0));
    ClearDrawScreen();
    drawWorld(fighter);
    return platform::screenFrame();
  }
  Projector camera() const {
    const VECTOR e = fighter.cameraPos;
    return Projector({e.x, e.y, e.z}, (4 - fighter.viewPitch) * kDeg, fighter.heading,
                     fighter.roll);
  }
  static uint32_t at(const platform::Frame& s, int x, int y) { return s.row(y)[x]; }
  // Whether `colour` lies within `reach` pixels of (x, y).
  static bool near(const platform::Frame& s, double x, double y, uint32_t colour, int reach = 1) {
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
  static std::vector<int> columnsOf(const platform::Frame& s, int y, uint32_t colour) {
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
  const double horizon = (kHeight - 1) / 2.0 - Projector::focal() * std::tan(4 * kDeg);
  EXPECT_NEAR(horizon, 263.2, 0.1);
  // From the ground the far clip ends the grid a few rows under the horizon; from high up the
  // clip distance shows plainly (there 40000 would end it some 24 rows higher).
  for (const float eyeHeight : {180.0f, 5000.0f}) {
    fighter.reset();
    fighter.position = VGet(0, eyeHeight - kEyeHeight, 0);
    const auto& frame = draw();
    int topRow = kHeight;
    for (int y = 0; y < kHeight && topRow == kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (at(frame, x, y) != kBlack) {
          topRow = y;
          break;
        }
      }
    }
    EXPECT_GT(topRow, horizon) << eyeHeight;
    const Projector cam = camera();
    // The farthest grid the far clip lets through: ground straight ahead at depth 30000.
    const double farZ = (30000 - eyeHeight * std::sin(4 * kDeg)) / std::cos(4 * kDeg);
    EXPECT_NEAR(topRow, cam.screenY({0, 0, farZ}), 1.5) << eyeHeight;
  }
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

TEST_F(WorldView, NearTheArenaEdgeTheGridGoesOnBeyondIt) {
  fighter.position = VGet(99000, 0, 0);
  fighter.heading = 3.14159265f / 2;  // facing out of the arena along +x
  const auto& frame = draw();
  const Projector cam = camera();
  // Lines across the view beyond the edge at x = 100000 are drawn, the squares between are empty.
  for (const double x : {101000.0, 103000.0, 105000.0}) {
    const Vec onLine{x, 0, 300}, midSquare{x + 500, 0, 300};
    EXPECT_TRUE(near(frame, cam.screenX(onLine), cam.screenY(onLine), kGrey)) << x;
    EXPECT_EQ(at(frame, static_cast<int>(std::lround(cam.screenX(midSquare))),
                 static_cast<int>(std::lround(cam.screenY(midSquare)))),
              kBlack)
        << x;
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
  const auto markerPixels = [&](const platform::Frame& frame) {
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

TEST_F(WorldView, TheMarkerTurnsLeansAndBanksWithTheMachine) {
  struct Case {
    float heading, pitch, roll;
  };
  const Case cases[] = {{0.8f, 0, 0}, {-2.2f, 0, 0}, {0, 0.3f, 0},       {0, -0.3f, 0},
                        {0, 0, 0.4f}, {0, 0, -0.4f}, {1.1f, 0.2f, -0.3f}};
  const Vec shape[3] = {{0, 0, 70}, {50, 0, -50}, {-50, 0, -50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "heading " << c.heading << " pitch " << c.pitch << " roll " << c.roll);
    fighter.reset();
    fighter.position = VGet(2500, 0, -1300);  // away from the blue axis
    fighter.heading = c.heading;
    fighter.pitch = c.pitch;
    fighter.roll = c.roll;
    fighter.viewPitch = -60;  // looking steeply down, the marker's front half fills the view
    const auto& frame = draw();
    const Projector cam = camera();
    // The machine's turn for row vectors: bank about z first, then lean about x, then heading.
    const double sx = std::sin(c.pitch), cx = std::cos(c.pitch);
    const double sy = std::sin(c.heading), cy = std::cos(c.heading);
    const double sz = std::sin(c.roll), cz = std::cos(c.roll);
    const Vec row0{sy * sx * sz + cy * cz, sz * cx, cy * sx * sz - sy * cz};
    const Vec row2{cx * sy, -sx, cx * cy};
    Vec corner[3];
    for (int k = 0; k < 3; ++k) {
      corner[k] = {shape[k].x * row0.x + shape[k].z * row2.x + 2500,
                   shape[k].x * row0.y + shape[k].z * row2.y + 100,
                   shape[k].x * row0.z + shape[k].z * row2.z - 1300};
    }
    // Every pixel more than two pixels inside the projected triangle is the marker's blue, and
    // none more than two pixels outside it is.
    double sx2[3], sy2[3];
    for (int k = 0; k < 3; ++k) {
      ASSERT_GT(cam.depth(corner[k]), 1) << "corner " << k;
      sx2[k] = cam.screenX(corner[k]);
      sy2[k] = cam.screenY(corner[k]);
    }
    const double winding =
        (sx2[1] - sx2[0]) * (sy2[2] - sy2[0]) - (sy2[1] - sy2[0]) * (sx2[2] - sx2[0]);
    int inside = 0, wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        double nearest = 1e9;  // signed distance to the nearest edge, positive inside
        for (int k = 0; k < 3; ++k) {
          const int n = (k + 1) % 3;
          const double ex = sx2[n] - sx2[k], ey = sy2[n] - sy2[k];
          const double edge = (ex * (y - sy2[k]) - ey * (x - sx2[k])) * (winding > 0 ? 1 : -1);
          nearest = std::min(nearest, edge / std::hypot(ex, ey));
        }
        if (std::fabs(nearest) <= 2) continue;
        const bool blue = at(frame, x, y) == kBlue;
        inside += nearest > 0;
        wrong += blue != (nearest > 0);
      }
    }
    EXPECT_GT(inside, 5000);
    EXPECT_EQ(wrong, 0);
  }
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
