// The arm weapons against a real cockpit display and fighter record: muzzle, fire intervals,
// counts and marked tracers, reload, slot changes and the refusals while a panel switches.
#include "weapons/arms.h"

#include <gtest/gtest.h>

#include "fighter/fighter.h"
#include "hud/hud.h"
#include "weapons_rig.h"

namespace {

constexpr int kPlainImage = 7;
constexpr int kMarkedImage = 8;

// Arms built the way the start-up builds them, before the test's references to them are taken.
struct CreatedArms : CArms {
  CreatedArms() { create(); }
};

class ArmTest : public ::testing::Test {
 protected:
  ArmTest() {
    for (CWeaponArm* arm : {arms.left, arms.right}) {
      arm->hud = hud;
      arm->fighter = fighter;
      arm->bullets.plainImage = kPlainImage;
      arm->bullets.markedImage = kMarkedImage;
    }
    fighter->position = VGet(100, 0, 200);
    placeFighter(0, 0, 0);
  }
  ~ArmTest() override {
    hud->destroy();
    delete hud;
    delete fighter;
  }

  // The fighter's matrix from its lean, heading and bank, at its position, as its update builds it.
  void placeFighter(float pitch, float heading, float roll) {
    CreateRotationZXYMatrix(&fighter->worldMatrix, pitch, heading, roll);
    fighter->worldMatrix.m[3][0] = fighter->position.x;
    fighter->worldMatrix.m[3][1] = fighter->position.y;
    fighter->worldMatrix.m[3][2] = fighter->position.z;
    fighter->forward = VGet(std::sin(heading), 0, std::cos(heading));
    fighter->cameraPos = VAdd(fighter->position, VGet(0, 180, 0));
  }

  // One frame of the left arm `ms` after the last, with the requests given.
  void frame(int ms, bool fire, bool reload = false) {
    clock.advance(ms);
    left.fireRequest = fire ? 1 : 0;
    left.reloadRequest = reload ? 1 : 0;
    random.add({0, 0});  // room for one launch
    left.update();
  }
  // The panel's slide is over (its draw would end it 300 ms on).
  void endSwitch(CArmPanel& panel) {
    clock.advance(300);
    panel.switching = 0;
  }

  ScriptedClock clock{3000000};
  ChosenRandom random{};
  CHud* hud = CHud::create();
  CFighter* fighter = CFighter::create();
  CreatedArms arms;
  CWeaponArm& left = *arms.left;
  CWeaponArm& right = *arms.right;
};

TEST_F(ArmTest, StartsWithTheGunSelectedAndFullCounts) {
  for (const CWeaponArm* arm : {arms.left, arms.right}) {
    EXPECT_EQ(arm->selectedWeapon, 1);
    const int32_t full[4] = {-1, 2000, 6, -1};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(arm->ammo[i], full[i]);
      EXPECT_EQ(arm->lastFireTime[i], 0);
    }
    EXPECT_EQ(arm->fireRequest + arm->reloadRequest, 0);
  }
  EXPECT_EQ(left.side, -1);
  EXPECT_EQ(right.side, 1);
}

TEST_F(ArmTest, MuzzleSitsOutToTheArmsSideAndIgnoresTheLean) {
  struct Case {
    float pitch, heading;
    VECTOR leftMuzzle, rightMuzzle;
  };
  const Case cases[] = {
      {0, 0, {50, 150, 220}, {150, 150, 220}},
      {0.3f, 0, {50, 150, 220}, {150, 150, 220}},  // leaning changes nothing
      // Facing +x: the left arm lies towards +z.
      {0, 1.5707964f, {120, 150, 250}, {120, 150, 150}},
  };
  for (const auto& c : cases) {
    placeFighter(c.pitch, c.heading, 0);
    expectNear(left.computeMuzzle(fighter->worldMatrix), c.leftMuzzle, 1e-3f);
    expectNear(right.computeMuzzle(fighter->worldMatrix), c.rightMuzzle, 1e-3f);
  }
  // Banking turns the arms about the fighter's long axis before the lift to arm height.
  placeFighter(0, 0, 0.2f);
  const VECTOR banked = left.computeMuzzle(fighter->worldMatrix);
  const VECTOR offset = VGet(-50, -30, 20);
  MATRIX roll;
  CreateRotationZXYMatrix(&roll, 0, 0, 0.2f);
  expectNear(banked, VAdd(VTransform(offset, roll), VGet(100, 180, 200)), 1e-3f);
}

TEST_F(ArmTest, GunFiresWhenMoreThanTenMillisecondsHavePassed) {
  struct Step {
    int ms;
    int ammo;
  };
  const Step steps[] = {{16, 1999}, {10, 1999}, {1, 1998}, {11, 1997}, {5, 1997}};
  for (const auto& step : steps) {
    frame(step.ms, true);
    EXPECT_EQ(left.ammo[1], step.ammo) << step.ms;
  }
  EXPECT_EQ(left.lastFireTime[1], 3000000 + 16 + 10 + 1 + 11);
  EXPECT_EQ(left.bullets.activeBullets(), 3);
}

TEST_F(ArmTest, SmokeFiresWhenMoreThanHalfASecondHasPassed) {
  left.selectNextWeapon();
  endSwitch(*hud->leftPanel);
  const int steps[][2] = {{16, 5}, {500, 5}, {1, 4}, {499, 4}, {2, 3}};
  for (const auto& step : steps) {
    for (int i = 0; i < 6 * 4; ++i) random.add({0});  // six puffs of four draws
    frame(step[0], true);
    EXPECT_EQ(left.ammo[2], step[1]) << step[0];
  }
  EXPECT_EQ(left.smoke.activeBursts(), 3);
  // Each burst asks for the long flash.
  EXPECT_EQ(hud->flashFlags, 3 * CHud::kLongFlashStep);
}

TEST_F(ArmTest, FireIntervalCountsAcrossTheClockWrap) {
  clock.set(0x7FFFFFFF - 4);
  frame(0, true);
  EXPECT_EQ(left.ammo[1], 1999);
  clock.set(5);  // 10 ms later, after the wrap
  frame(0, true);
  EXPECT_EQ(left.ammo[1], 1999);
  frame(1, true);
  EXPECT_EQ(left.ammo[1], 1998);
}

TEST_F(ArmTest, AFullMagazineFiresTwoThousandShotsOneHundredOfThemMarked) {
  int marked = 0;
  int launched = 0;
  for (int i = 0; i < 2000; ++i) {
    frame(16, true);
    const CBullet& newest = left.bullets.slot[(left.bullets.nextBullet + 79) % 80];
    ASSERT_EQ(newest.spawnTime, GetNowCount()) << "no bullet for shot " << i;
    ++launched;
    marked += newest.image == kMarkedImage;
  }
  EXPECT_EQ(launched, 2000);
  EXPECT_EQ(marked, 100);
  EXPECT_EQ(left.ammo[1], 0);
  EXPECT_EQ(hud->leftPanel->slots[1]->count, 0);
  // Empty: fire does nothing until a reload.
  frame(16, true);
  EXPECT_EQ(left.ammo[1], 0);
  frame(16, true, true);
  EXPECT_EQ(left.ammo[1], 1999);
}

TEST_F(ArmTest, ShotIsCountedAndReportedEvenWithNoRoomInThePool) {
  for (int i = 0; i < 5; ++i) left.bullets.slot[i].active = 1;
  clock.advance(16);
  left.fireRequest = 1;
  left.update();
  EXPECT_EQ(left.ammo[1], 1999);
  EXPECT_EQ(hud->leftPanel->slots[1]->count, 1999);
  EXPECT_EQ(hud->flashFlags & CHud::kShortFlashBit, CHud::kShortFlashBit);
  EXPECT_EQ(left.bullets.nextBullet, 5);
  // Nothing was launched: no random draws were taken.
  EXPECT_EQ(random.left(), 0u);
}

TEST_F(ArmTest, BulletLaunchedThisFrameHasAlreadyMovedOneStep) {
  frame(16, true);
  const CBullet& bullet = left.bullets.slot[0];
  ASSERT_EQ(bullet.active, 1);
  expectNear(bullet.origin, VGet(50, 150, 220), 1e-3f);
  expectNear(bullet.pos, VGet(50, 150, 220 + 8000.0f / 60), 1e-2f);
  EXPECT_EQ(left.fireRequest, 0);
}

TEST_F(ArmTest, ReloadComesBeforeFireInTheSameFrame) {
  left.ammo[1] = 0;
  frame(16, true, true);
  EXPECT_EQ(left.ammo[1], 1999);
  EXPECT_EQ(hud->leftPanel->slots[1]->count, 1999);
  EXPECT_EQ(left.reloadRequest, 0);
}

TEST_F(ArmTest, AReloadLeavesTheFireIntervalRunning) {
  frame(16, true);
  const int shotAt = GetNowCount();
  // Five milliseconds on, a reload and a shot: the slot is refilled, the shot still too early.
  frame(5, true, true);
  EXPECT_EQ(left.ammo[1], 2000);
  EXPECT_EQ(left.lastFireTime[1], shotAt);
  // Eleven milliseconds after the last shot, six after the reload: it fires.
  frame(6, true);
  EXPECT_EQ(left.ammo[1], 1999);
}

TEST_F(ArmTest, ReloadOnAnEmptySlotStoresMinusOneAndTellsThePanel) {
  left.selectPreviousWeapon();
  endSwitch(*hud->leftPanel);
  ASSERT_EQ(left.selectedWeapon, 0);
  hud->leftPanel->slots[0]->count = 77;
  left.lastFireTime[0] = 1234;  // a reload never touches the interval
  frame(16, true, true);
  EXPECT_EQ(left.ammo[0], -1);
  EXPECT_EQ(hud->leftPanel->slots[0]->count, -1);
  EXPECT_EQ(left.lastFireTime[0], 1234);
  EXPECT_EQ(hud->flashFlags, 0);  // the empty slot never fires
}

TEST_F(ArmTest, SlotChangesCycleBothWaysAndStartThePanelsSlide) {
  const int nextOrder[] = {2, 3, 0, 1};
  for (const int expected : nextOrder) {
    right.selectNextWeapon();
    EXPECT_EQ(right.selectedWeapon, expected);
    EXPECT_EQ(hud->rightPanel->selectedSlot, expected);
    EXPECT_EQ(hud->rightPanel->switching, 1);
    endSwitch(*hud->rightPanel);
  }
  const int previousOrder[] = {0, 3, 2, 1};
  for (const int expected : previousOrder) {
    right.selectPreviousWeapon();
    EXPECT_EQ(right.selectedWeapon, expected);
    endSwitch(*hud->rightPanel);
  }
  EXPECT_EQ(hud->leftPanel->switching, 0);  // the other arm's panel is not touched
}

TEST_F(ArmTest, WhileItsPanelSwitchesTheArmRefusesEverythingAndKeepsNothing) {
  left.selectNextWeapon();  // gun -> smoke, panel busy
  left.ammo[2] = 3;
  left.selectNextWeapon();
  left.selectPreviousWeapon();
  EXPECT_EQ(left.selectedWeapon, 2);
  frame(16, true, true);
  EXPECT_EQ(left.ammo[2], 3);
  EXPECT_EQ(left.smoke.activeBursts(), 0);
  EXPECT_EQ(left.fireRequest + left.reloadRequest, 0);
  // The other arm is free.
  clock.advance(16);
  right.fireRequest = 1;
  right.update();
  EXPECT_EQ(right.ammo[1], 1999);
  // Once the slide is over nothing was deferred.
  endSwitch(*hud->leftPanel);
  frame(16, false);
  EXPECT_EQ(left.ammo[2], 3);
  EXPECT_EQ(left.selectedWeapon, 2);
}

TEST_F(ArmTest, ResetReturnsToTheStartAndIdlesEverything) {
  for (int i = 0; i < 4; ++i) frame(16, true);
  left.selectNextWeapon();
  left.fireRequest = 1;
  left.reset();
  EXPECT_EQ(left.selectedWeapon, 1);
  EXPECT_EQ(left.ammo[1], 2000);
  EXPECT_EQ(left.lastFireTime[1], 0);
  EXPECT_EQ(left.fireRequest, 0);
  EXPECT_EQ(left.bullets.activeBullets(), 0);
  EXPECT_EQ(left.bullets.nextBullet, 0);
  EXPECT_EQ(left.bullets.plainImage, kPlainImage);
  EXPECT_EQ(left.hud, hud);
  EXPECT_EQ(left.side, -1);
}

}  // namespace
