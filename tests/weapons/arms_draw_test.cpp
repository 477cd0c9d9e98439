// Drawing both arms' effects on the real renderer: the world drawn before them hides them, they
// never hide each other (the right arm's over the left's) nor anything drawn after them.
#include <gtest/gtest.h>

#include "platform/backend_script.h"
#include "platform/platform.h"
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
  // A flying bullet in ring slot `slot` of `arm`, straight ahead at distance `z`.
  static void placeBulletIn(CWeaponArm& arm, int slot, float z, int image) {
    CBullet& bullet = arm.bullets.slot[slot];
    bullet.active = 1;
    bullet.image = image;
    bullet.pos = VGet(0, 0, z);
    faceCamera(bullet, VGet(0, 0, 0));
  }
  // A live puff, first of burst `burst` of `arm`, straight ahead at distance `z`.
  static void placePuff(CWeaponArm& arm, int burst, float z, int image, int alpha) {
    arm.smoke.bursts[burst].active = 1;
    CSmokePuff& puff = arm.smoke.bursts[burst].puffs[0];
    puff.active = 1;
    puff.image = image;
    puff.alpha = alpha;
    puff.pos = VGet(0, 0, z);
    faceCamera(puff, VGet(0, 0, 0), 1.0f);
  }
  // A wall, blue unless told, across the middle of the view at distance `z`.
  static void wall(float z, int colour = GetColor(0, 0, 255)) {
    SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
    DrawTriangle3D(VGet(-400, -300, z), VGet(0, 400, z), VGet(400, -300, z), colour, TRUE);
  }
  static uint32_t centre() { return platform::screenFrame().at(512, 300) | 0xFF000000u; }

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

TEST_F(ArmsDraw, OnceTheRingHasWrappedTheOldestIsDrawnFirstAndTheNewestLiesOnTop) {
  // The next launch looks at slot 70: slot 75 was launched before the ring wrapped, slot 5 after.
  arms.left->bullets.nextBullet = 70;
  placeBulletIn(*arms.left, 75, 500, red);
  placeBulletIn(*arms.left, 5, 700, green);
  arms.draw();
  EXPECT_EQ(centre(), kGreen);

  // The same for the bursts: the next emission looks at burst 7, burst 2 is the newer.
  arms.left->bullets.reset();
  ClearDrawScreen();
  arms.left->smoke.nextBurst = 7;
  placePuff(*arms.left, 8, 500, green, 255);
  placePuff(*arms.left, 2, 700, red, 255);
  arms.draw();
  EXPECT_EQ(centre(), kRed);
}

TEST_F(ArmsDraw, EachPoolSetsItsOwnBlendBeforeDrawing) {
  // The left arm's last puff leaves the blend at opacity 0; the right arm's bullets and the
  // left arm's, after whatever the display drew last, are still drawn solid.
  placePuff(*arms.left, 0, 900, green, 0);
  placeBulletIn(*arms.right, 0, 500, red);
  SetDrawBlendMode(DX_BLENDMODE_ADD, 0);
  arms.draw();
  EXPECT_EQ(centre(), kRed);

  arms.right->bullets.reset();
  arms.left->smoke.reset();
  ClearDrawScreen();
  placeBulletIn(*arms.left, 0, 500, red);
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, 0);
  arms.draw();
  EXPECT_EQ(centre(), kRed);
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
