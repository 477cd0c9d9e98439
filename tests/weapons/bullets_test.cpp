// Bullets: launch speed and spread from chosen draws, flight, retirement by range and by age,
// the slot search, the marked tracers and drawing order.
#include "weapons/bullets.h"

#include <gtest/gtest.h>

#include <memory>

#include "weapons_rig.h"

namespace {

// The product r is split by bits: the top byte pulls x back, the next y and the next z, each by
// 0.1 a unit, while the low 12 bits take 0.75 each off a speed of 8000. For 4095 x 1, r is 0xFFF:
// z loses 15 x 0.1 = 1.5 and speed falls to 4928.75. 65535 x 65535 exceeds a signed 32-bit
// integer, so r has to be unsigned.
TEST(BulletLaunch, SpeedAndSpreadComeFromTheProductOfTwoDraws) {
  struct Case {
    int first, second;
    float speed;
    VECTOR pullBack;  // subtracted from the aim point
  };
  // r = 0xFFFE0001: x by 0xFF, y by 0xFE, z by 0x00, speed by 1 step.
  const Case cases[] = {
      {0, 40000, 8000.0f, {0, 0, 0}},
      {65535, 65535, 7999.25f, {25.5f, 25.4f, 0}},
      {4095, 1, 8000.0f - 0.75f * 4095, {0, 0, 1.5f}},
      {256, 256, 8000.0f, {0, 0.1f, 0}},    // r = 0x10000
      {4096, 4096, 8000.0f, {0.1f, 0, 0}},  // r = 0x1000000
  };
  const VECTOR muzzle = VGet(-50, 150, 20);
  const VECTOR aim = VGet(-50, 150, 3020);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " x " << c.second);
    ChosenRandom chosen{c.first, c.second};
    CBullet bullet;
    bullet.launch(muzzle, aim, 9, 1234);
    EXPECT_EQ(bullet.active, 1);
    EXPECT_EQ(bullet.image, 9);
    EXPECT_EQ(bullet.spawnTime, 1234);
    expectNear(bullet.pos, muzzle, 0);
    expectNear(bullet.origin, muzzle, 0);
    EXPECT_FLOAT_EQ(bullet.speed, c.speed);
    expectNear(bullet.target, VSub(aim, c.pullBack), 1e-3f);
    // The direction runs to the pulled-back target, not to the original aim point, so the spread
    // really bends the flight.
    expectNear(bullet.dir, VNorm(VSub(bullet.target, muzzle)), 1e-6f);
  }
}

// A bullet straight along +z from the origin, no spread, at full speed.
CBullet straightBullet(int spawnTime, uint32_t r = 0) {
  CBullet bullet;
  // `launchWith` takes r directly, so no random draws need to be scripted. The default 0 means no
  // spread and full speed.
  bullet.launchWith(VGet(0, 0, 0), VGet(0, 0, 3000), 5, spawnTime, r);
  return bullet;
}

TEST(BulletFlight, MovesOneSixtiethOfItsSpeedAndFacesTheEye) {
  CBullet bullet = straightBullet(1000);
  const VECTOR eye = VGet(0, 0, -500);
  // The step is a fixed sixtieth of the speed, whatever time has passed; `now` serves the age
  // check.
  bullet.update(1016, eye);
  expectNear(bullet.pos, VGet(0, 0, 8000.0f / 60), 1e-3f);
  // Seen from straight behind: unturned, at the bullet's position.
  expectNear(bullet.vertex[0].pos, VAdd(bullet.pos, VGet(-20, 20, 0)), 1e-3f);
}

TEST(BulletFlight, RetiresInTheFirstUpdatePastItsAimPoint) {
  // 3000 units at 8000 / 60 a step: 22.5 steps.
  CBullet bullet = straightBullet(1000);
  // The clock moves only 1 ms per update, so age can't retire the bullet and range alone is
  // tested. After 22 steps it is at about 2933, after 23 at about 3067.
  for (int i = 1; i <= 22; ++i) bullet.update(1000 + i, VGet(0, 0, -10));
  EXPECT_EQ(bullet.active, 1);
  EXPECT_LT(bullet.pos.z, 3000.0f);
  bullet.update(1023, VGet(0, 0, -10));
  EXPECT_EQ(bullet.active, 0);
  // Retiring also clears the picture, position and placement, so nothing of the old flight remains
  // in the slot.
  EXPECT_EQ(bullet.image, -1);
  EXPECT_FLOAT_EQ(bullet.speed, 8000.0f);
  expectNear(bullet.pos, VGet(0, 0, 0), 0);
  EXPECT_EQ(bullet.billboard.m[3][2], 0.0f);
  // The slowest bullet needs 37 steps.
  CBullet slow = straightBullet(1000, 4095);
  // r = 4095 also pulls the target in to z = 2998.5. At 4928.75 / 60, about 82.15 a step, 36 steps
  // reach 2957 and the 37th passes it.
  for (int i = 1; i <= 36; ++i) slow.update(1000 + i, VGet(0, 0, -10));
  EXPECT_EQ(slow.active, 1);
  slow.update(1037, VGet(0, 0, -10));
  EXPECT_EQ(slow.active, 0);
}

TEST(BulletFlight, RetiresWhenOlderThanTwoSeconds) {
  struct Case {
    int spawn, now;
    bool flying;
  };
  // An age of exactly 2000 ms still flies and 2001 does not. The clock wraps from 0x7FFFFFFF to 0,
  // so the third row counts 100 ms up to the wrap and 1900 after it.
  const Case cases[] = {
      {5000, 7000, true},
      {5000, 7001, false},
      {0x7FFFFFFF - 99, 1900, true},  // 2000 ms across the clock's wrap
      {0x7FFFFFFF - 99, 1901, false},
  };
  for (const auto& c : cases) {
    CBullet bullet = straightBullet(c.spawn);
    // One update moves the bullet about 133 of its 3000 units, so only age can retire it here.
    bullet.update(c.now, VGet(0, 0, -10));
    EXPECT_EQ(bullet.active, c.flying ? 1 : 0) << c.spawn << " -> " << c.now;
  }
}

class BulletPoolTest : public ::testing::Test {
 protected:
  BulletPoolTest() {
    pool->plainImage = 7;
    pool->markedImage = 8;
  }
  void launch(int shotNumber) {
    // A launch that finds a slot takes two draws. Zeros give no spread and full speed, which keeps
    // positions predictable.
    chosen.add({0, 0});
    pool->launch(VGet(0, 0, 1), shotNumber, VGet(10, 150, 20));
  }
  ScriptedClock clock{2000000};
  ChosenRandom chosen{};
  std::unique_ptr<CBulletPool> pool = std::make_unique<CBulletPool>();
};

TEST_F(BulletPoolTest, AimsThreeThousandUnitsAlongTheAimDirection) {
  chosen.add({0, 0});
  pool->launch(VGet(0.6f, 0, 0.8f), 7, VGet(10, 150, 20));
  const CBullet& bullet = pool->slot[0];
  // The unit direction times 3000, added to the muzzle: 0.6 gives 1800 and 0.8 gives 2400.
  expectNear(bullet.target, VGet(10 + 1800, 150, 20 + 2400), 1e-2f);
  EXPECT_EQ(bullet.spawnTime, 2000000);
  EXPECT_EQ(pool->nextBullet, 1);
}

TEST_F(BulletPoolTest, SlotSearchLooksAtFiveSlotsAtMost) {
  struct Case {
    int busy;
    int launchedAt;  // -1: none
    int nextBullet;
  };
  // The search starts at slot 78 and wraps after 79. With four busy it passes 78, 79, 0 and 1 and
  // takes 2. With five busy it gives up, yet `nextBullet` has still moved on to 3, so the next
  // launch resumes there.
  const Case cases[] = {{0, 78, 79}, {2, 0, 1}, {4, 2, 3}, {5, -1, 3}};
  for (const auto& c : cases) {
    pool->reset();
    pool->nextBullet = 78;
    for (int i = 0; i < c.busy; ++i) pool->slot[(78 + i) % 80].active = 1;
    // Draws are queued only where a launch is expected, so the check for none left also proves
    // that a successful launch took both.
    if (c.launchedAt >= 0) chosen.add({0, 0});
    pool->launch(VGet(0, 0, 1), 7, VGet(0, 0, 0));
    EXPECT_EQ(chosen.left(), 0u) << c.busy;
    EXPECT_EQ(pool->nextBullet, c.nextBullet) << c.busy;
    EXPECT_EQ(pool->activeBullets(), c.busy + (c.launchedAt >= 0 ? 1 : 0)) << c.busy;
    if (c.launchedAt >= 0) {
      EXPECT_EQ(pool->slot[c.launchedAt].image, 7) << c.busy;
    }
  }
}

TEST_F(BulletPoolTest, ShotNumbersThatAreMultiplesOfTwentyAreMarked) {
  const int shots[] = {2000, 1999, 1981, 1980, 40, 21, 20, 1};
  const int images[] = {8, 7, 7, 8, 8, 7, 8, 7};
  for (int i = 0; i < 8; ++i) {
    // The pool starts empty, so shot i lands in slot i and the two arrays line up.
    launch(shots[i]);
    EXPECT_EQ(pool->slot[i].image, images[i]) << shots[i];
  }
}

TEST_F(BulletPoolTest, UpdateReadsTheClockOnceAndMovesOnlyFlyingBullets) {
  launch(3);
  launch(2);
  // Aged by hand to 2001 ms, one past the limit, without moving the clock that slot 1 also depends
  // on.
  pool->slot[0].spawnTime = 2000000 - 2001;  // already too old
  // Counted after the launches, so that only reads made by `update` enter the difference.
  const int readsBefore = clock.reads();
  pool->update(VGet(0, 0, -100));
  EXPECT_EQ(clock.reads() - readsBefore, 1);
  EXPECT_EQ(pool->slot[0].active, 0);
  EXPECT_EQ(pool->slot[1].active, 1);
  EXPECT_GT(pool->slot[1].pos.z, 20.0f);
  // Slot 2 was never launched, so the update must leave it at the origin.
  expectNear(pool->slot[2].pos, VGet(0, 0, 0), 0);
}

TEST_F(BulletPoolTest, ResetIdlesEverySlotAndRestartsTheSearch) {
  // Ten launches leave the search at slot 10, so the return to 0 is a real change.
  for (int i = 0; i < 10; ++i) launch(100 - i);
  pool->reset();
  EXPECT_EQ(pool->nextBullet, 0);
  EXPECT_EQ(pool->activeBullets(), 0);
  EXPECT_EQ(pool->plainImage, 7);  // the pictures stay
}

}  // namespace
