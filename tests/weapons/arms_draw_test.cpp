// Drawing both arms' effects on the real renderer: the world drawn before them hides them, they
// never hide each other (the right arm's over the left's) nor anything drawn after them.
#include <gtest/gtest.h>

#include "platform/backend_script.h"
#include "platform/platform.h"
#include "platform/surface.h"
#include "weapons/arms.h"
#include "weapons_rig.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

class ArmsDraw : public ::testing::Test {
 protected:
  ArmsDraw() {
    platform::useBackend(&backend);
    SetGraphMode(1024, 600, 32, 60);
    DxLib_Init();
    SetUseZBuffer3D(TRUE);
    SetWriteZBuffer3D(TRUE);
    red = solidPicture(255, 0, 0);
    green = solidPicture(0, 255, 0);
    SetDrawScreen(DX_SCREEN_BACK);
    // The eye at the origin looking along +z.
    SetupCamera_Perspective(1.0471976f);
    SetCameraNearFar(1.0f, 30000.0f);
    SetCameraPositionAndAngle(VGet(0, 0, 0), 0, 0, 0);
    arms.create();
    ClearDrawScreen();
  }
  ~ArmsDraw() override {
    DxLib_End();
    platform::useBackend(nullptr);
  }

  static int solidPicture(int r, int g, int b) {
    const int picture = MakeScreen(36, 36, TRUE);
    SetDrawScreen(picture);
    SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
    DrawBox(0, 0, 36, 36, GetColor(r, g, b), TRUE);
    return picture;
  }
  // A flying bullet of `arm` at distance `z` straight ahead, facing the eye.
  static void placeBullet(CWeaponArm& arm, float z, int image) {
    CBullet& bullet = arm.bullets.slot[0];
    bullet.active = 1;
    bullet.image = image;
    bullet.pos = VGet(0, 0, z);
    faceCamera(bullet, VGet(0, 0, 0));
  }
  // A wall, blue unless told, across the middle of the view at distance `z`.
  static void wall(float z, int colour = GetColor(0, 0, 255)) {
    SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
    DrawTriangle3D(VGet(-400, -300, z), VGet(0, 400, z), VGet(400, -300, z), colour, TRUE);
  }
  static uint32_t centre() { return platform::backBuffer().row(300)[512] | 0xFF000000u; }

  platform::ScriptBackend backend;
  int red = -1;
  int green = -1;
  CArms arms;
};

TEST_F(ArmsDraw, RightArmsEffectsLieOverTheLeftsEvenFromBehindThem) {
  placeBullet(*arms.left, 500, red);
  placeBullet(*arms.right, 700, green);  // farther away, drawn later
  arms.draw();
  EXPECT_EQ(centre(), kGreen);
  // Depth writing is back on for what follows: a nearer wall then hides a farther one.
  wall(300);
  wall(600, GetColor(255, 0, 0));
  EXPECT_EQ(centre(), kBlue);
}

TEST_F(ArmsDraw, TheWorldDrawnBeforeHidesThemAndWhatFollowsIsNotHiddenByThem) {
  placeBullet(*arms.left, 500, red);
  wall(300);
  arms.draw();
  EXPECT_EQ(centre(), kBlue);

  ClearDrawScreen();
  arms.draw();
  EXPECT_EQ(centre(), kRed);
  wall(900);  // behind the bullet, drawn after it
  EXPECT_EQ(centre(), kBlue);
}

TEST_F(ArmsDraw, PuffsBlendAtTheirOwnOpacityAndAtZeroStillDrawNothingVisible) {
  CSmokePuff& puff = arms.left->smoke.bursts[0].puffs[0];
  arms.left->smoke.bursts[0].active = 1;
  puff.active = 1;
  puff.image = red;
  puff.pos = VGet(0, 0, 500);
  faceCamera(puff, VGet(0, 0, 0), 1.0f);
  puff.alpha = 0;
  arms.draw();
  EXPECT_EQ(centre(), 0xFF000000u);
  puff.alpha = 128;
  arms.draw();
  const uint32_t half = centre();
  EXPECT_NEAR(static_cast<int>(platform::redOf(half)), 128, 2);
  EXPECT_EQ(platform::greenOf(half), 0u);
}

}  // namespace
