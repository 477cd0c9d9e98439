// Smoke bursts: directions, lifetimes and speeds from chosen draws; fading, slowing and swelling
// over time; the burst search; reset.
#include "weapons/smoke.h"

#include <gtest/gtest.h>

#include <memory>

#include "weapons_rig.h"

namespace {

TEST(RandomDirection, EachHalfOfTheBitsIsAnAngleOverAWholeTurn) {
  struct Case {
    uint32_t bits;
    VECTOR expected;
  };
  // High half a, low half b: (cos b cos a, sin b cos a, -sin a). 0x0000 is -pi, 0x4000 about
  // -pi/2, 0x8000 about 0, 0xC000 about pi/2.
  const Case cases[] = {
      {0x00000000u, {1, 0, 0}},  {0x80008000u, {1, 0, 0}}, {0x00008000u, {-1, 0, 0}},
      {0x80004000u, {0, -1, 0}}, {0x8000C000u, {0, 1, 0}}, {0x40004000u, {0, 0, 1}},
      {0xC0000000u, {0, 0, -1}},
  };
  for (const auto& c : cases) {
    const VECTOR dir = directionFromBits(c.bits);
    SCOPED_TRACE(testing::Message() << std::hex << c.bits);
    expectNear(dir, c.expected, 1e-3f);
  }
}

TEST(RandomDirection, IsAUnitVectorForEveryHalf) {
  for (uint32_t half = 0; half <= 0xFFFF; half += 0x0FFF) {
    EXPECT_NEAR(VSize(directionFromBits(half << 16 | (0xFFFF - half))), 1.0f, 1e-6f) << half;
  }
}

TEST(RandomDirection, DrawsTwoValuesAndTurnsTheirProduct) {
  {
    // A zero draw gives halves of 0: both angles -pi.
    ChosenRandom chosen{0, 54321};
    const VECTOR dir = randomDirection();
    EXPECT_NEAR(dir.x, 1.0f, 1e-6f);
    EXPECT_NEAR(dir.y, 0.0f, 1e-6f);
    EXPECT_NEAR(dir.z, 0.0f, 1e-6f);
    EXPECT_EQ(chosen.left(), 0u);
  }
  ChosenRandom chosen{0x8000, 0x8000};  // product 0x40000000: a about -pi/2, b = -pi
  expectNear(randomDirection(), VGet(0, 0, 1), 1e-3f);
}

// A pool whose pictures are stand-in handles, on a scripted clock.
class SmokeTest : public ::testing::Test {
 protected:
  SmokeTest() {
    for (int i = 0; i < 3; ++i) pool->images[i] = 40 + i;
  }
  static constexpr int kStart = 500000;
  ScriptedClock clock{kStart};
  std::unique_ptr<CSmokePool> pool = std::make_unique<CSmokePool>();
  const VECTOR eye = VGet(0, 180, -400);
};

TEST_F(SmokeTest, EachPuffDrawsItsPictureThenLifetimeSpeedAndDirection) {
  // Puff draws: picture, r, then the two direction draws.
  ChosenRandom chosen{2, 0, 0, 0, 1, 65535, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  pool->emit(VGet(50, 150, 20));
  EXPECT_EQ(chosen.left(), 0u);
  const CSmokeBurst& burst = pool->bursts[0];
  EXPECT_EQ(burst.active, 1);
  EXPECT_EQ(pool->nextBurst, 1);
  const CSmokePuff& first = burst.puffs[0];
  EXPECT_EQ(first.image, 42);
  EXPECT_EQ(first.lifetime, 2500);
  EXPECT_FLOAT_EQ(first.speed, 180.0f);
  const CSmokePuff& second = burst.puffs[1];
  EXPECT_EQ(second.image, 41);
  EXPECT_EQ(second.lifetime, 1480);
  EXPECT_NEAR(second.speed, 154.5f, 1e-4f);
  for (const auto& puff : burst.puffs) {
    EXPECT_EQ(puff.active, 1);
    EXPECT_EQ(puff.startTime, kStart);
    expectNear(puff.pos, VGet(50, 150, 20), 0);
    expectNear(puff.dir, VGet(1, 0, 0), 1e-6f);
  }
}

TEST_F(SmokeTest, PuffFadesAlongOneMinusTSquaredAndRetiresPastItsLifetime) {
  CSmokePuff puff;
  {
    ChosenRandom chosen{0, 0, 0};  // lives 2500 ms
    puff.start(VGet(0, 0, 0), 1000, 41);
  }
  struct Step {
    int elapsed;
    int alpha;
    bool active;
  };
  const Step steps[] = {{0, 255, true},  {1, 254, true},  {1250, 191, true},
                        {2499, 0, true}, {2500, 0, true}, {2501, 0, false}};
  for (const auto& step : steps) {
    puff.update(eye, 1000 + step.elapsed);
    EXPECT_EQ(puff.active, step.active ? 1 : 0) << step.elapsed;
    if (step.active) {
      EXPECT_EQ(puff.alpha, step.alpha) << step.elapsed;
    }
  }
  // Back to idle.
  EXPECT_EQ(puff.image, -1);
  EXPECT_FLOAT_EQ(puff.scale, 0.2f);
  EXPECT_FLOAT_EQ(puff.growth, 0.34f);
  EXPECT_FLOAT_EQ(puff.speed, 180.0f);
  EXPECT_EQ(puff.startTime, 0);
}

TEST_F(SmokeTest, PuffSlowsSwellsAndFacesTheEyeEveryUpdate) {
  CSmokePuff puff;
  {
    ChosenRandom chosen{0, 0x8000, 0x8000};  // flies along +z
    puff.start(VGet(0, 180, 0), 1000, 40);
  }
  puff.update(eye, 1000);
  EXPECT_FLOAT_EQ(puff.speed, 176.4f);
  expectNear(puff.pos, VGet(0, 180, 176.4f / 60), 1e-4f);
  EXPECT_FLOAT_EQ(puff.scale, 0.506f);
  // 80 units across at factor 1, about 40 when first drawn.
  EXPECT_NEAR(puff.vertex[3].pos.x - puff.vertex[0].pos.x, 80 * 0.506f, 1e-3f);

  for (int i = 1; i < 120; ++i) puff.update(eye, 1000 + 16 * i);
  EXPECT_TRUE(puff.active);
  EXPECT_NEAR(puff.scale, 3.26f, 1e-3f);
  EXPECT_NEAR(puff.speed, 180.0f * std::pow(0.98f, 120.0f), 0.01f);
  // Slowing by 2 % a step it covers at most about 147 units.
  EXPECT_LT(puff.pos.z, 147.0f);
  EXPECT_GT(puff.pos.z, 130.0f);
}

TEST_F(SmokeTest, PuffAgeCountsAcrossTheClockWrap) {
  CSmokePuff puff;
  {
    ChosenRandom chosen{0, 0, 0};
    puff.start(VGet(0, 0, 0), 0x7FFFFFFF - 99, 40);
  }
  puff.update(eye, 400);  // 500 ms later, after the wrap
  EXPECT_EQ(puff.active, 1);
  EXPECT_EQ(puff.alpha, static_cast<int>((1 - 500.0f * 500 / (2500.0f * 2500)) * 255));
  puff.update(eye, 2401);  // 2501 ms
  EXPECT_EQ(puff.active, 0);
}

TEST_F(SmokeTest, BurstGoesIdleInTheUpdateAfterItsLastPuffExpired) {
  ChosenRandom chosen{};
  for (int i = 0; i < 6; ++i) chosen.add({0, 0, 0, 0});  // every puff lives 2500 ms
  pool->emit(VGet(0, 0, 0));
  clock.set(kStart + 2501);
  pool->update(eye);
  EXPECT_EQ(pool->bursts[0].puffs[5].active, 0);
  EXPECT_EQ(pool->bursts[0].active, 1);
  EXPECT_EQ(pool->activeBursts(), 1);
  pool->update(eye);
  EXPECT_EQ(pool->bursts[0].active, 0);
}

TEST_F(SmokeTest, EmissionLooksAtThreeBurstsAtMost) {
  struct Case {
    int busy;       // bursts busy from the search position on
    int startedAt;  // the burst that starts, or -1
    int nextBurst;  // the search position afterwards
  };
  const Case cases[] = {{0, 8, 9}, {1, 9, 0}, {2, 0, 1}, {3, -1, 1}};
  for (const auto& c : cases) {
    pool->reset();
    pool->nextBurst = 8;
    for (int i = 0; i < c.busy; ++i) pool->bursts[(8 + i) % 10].active = 1;
    ChosenRandom chosen{};
    if (c.startedAt >= 0) {
      for (int i = 0; i < 6; ++i) chosen.add({0, 0, 0, 0});
    }
    pool->emit(VGet(1, 2, 3));
    EXPECT_EQ(chosen.left(), 0u);
    EXPECT_EQ(pool->nextBurst, c.nextBurst) << c.busy;
    EXPECT_EQ(pool->activeBursts(), c.busy + (c.startedAt >= 0 ? 1 : 0)) << c.busy;
    if (c.startedAt >= 0) {
      EXPECT_EQ(pool->bursts[c.startedAt].puffs[0].active, 1) << c.busy;
    }
  }
}

TEST_F(SmokeTest, ResetHidesABurstInMidFlight) {
  ChosenRandom chosen{};
  for (int i = 0; i < 12; ++i) chosen.add({1, 300, 77, 99});
  pool->emit(VGet(0, 0, 0));
  pool->emit(VGet(0, 0, 0));
  clock.advance(16);
  const int readsBefore = clock.reads();
  pool->update(eye);
  EXPECT_EQ(clock.reads() - readsBefore, 1);  // one reading for the whole pool
  pool->reset();
  EXPECT_EQ(pool->nextBurst, 0);
  EXPECT_EQ(pool->activeBursts(), 0);
  for (const auto& burst : pool->bursts) {
    for (const auto& puff : burst.puffs) {
      EXPECT_EQ(puff.active, 0);
      EXPECT_EQ(puff.image, -1);
      expectNear(puff.vertex[0].pos, VGet(-40, 40, 0), 0);
    }
  }
}

}  // namespace
