// The motion step: jump and jets, gravity bands, the air speed cap and boost allowance, walking,
// dashing, landing and its lock, turning, and the arena limits.
#include <cmath>

#include "fighter_rig.h"

namespace {

using Motion = FighterRig;

// Each field is set away from its resting value first, so a reset that skipped one would fail here
// instead of passing on values the machine already had.
TEST_F(Motion, ResetIsWalkingAtTheOriginFacingAhead) {
  fighter.position = VGet(5, 6, 7);
  fighter.heading = 1;
  fighter.airborne = 1;
  fighter.lookPitch = 12;
  fighter.reset();
  EXPECT_EQ(fighter.position.x, 0);
  EXPECT_EQ(fighter.position.y, 0);
  EXPECT_EQ(fighter.forward.z, 1);
  EXPECT_EQ(fighter.heading, 0);
  EXPECT_EQ(fighter.airborne, 0);
  EXPECT_EQ(fighter.lookPitch, 0);
  EXPECT_EQ(fighter.tickRate, 60);
  EXPECT_EQ(fighter.markerShape[0].z, 70);
  EXPECT_EQ(fighter.markerShape[2].x, -50);
}

TEST_F(Motion, JumpLiftsOffInItsFirstFrameAndTheJetsKeepClimbing) {
  // The step multiplies per-second rates down to motion per frame, so tests read verticalVelocity
  // times 60. The new speed also moves the machine in this same frame: 304 / 60 is about 5.07
  // units of height.
  step({.jump = 1});
  EXPECT_EQ(fighter.airborne, 1);
  EXPECT_EQ(fighter.jumpRequest, 0);  // one step only
  // Jump 300, gravity -5 and jets +9 in the same frame.
  EXPECT_NEAR(fighter.verticalVelocity.y * 60, 304, 1e-3);
  EXPECT_NEAR(fighter.position.y, 304.0 / 60, 1e-4);
  EXPECT_EQ(fighter.cameraPos.y, fighter.position.y + 180);

  // A copy of the whole machine lets two futures start from the same state: jets held gives 0.997
  // * 304 + 4 = 307.09, jets released 0.997 * 304 - 5 = 298.09.
  CFighter released = fighter;
  step({.jump = 1});  // rising: +9 - 5 and the drag
  EXPECT_NEAR(fighter.verticalVelocity.y * 60, 0.997 * 304 + 4, 1e-3);
  fighter = released;
  step();  // gravity alone
  EXPECT_NEAR(fighter.verticalVelocity.y * 60, 0.997 * 304 - 5, 1e-3);
}

TEST_F(Motion, GravityAndJetsFadeWithHorizontalSpeed) {
  struct Case {
    float planarSpeed, verticalSpeed;
    int jets;
    float expected;  // vertical speed after one step, units per second
  };
  // Gravity 5 and jets 9 are whole up to 600 and gone from 1300; 950 lies midway, so half of each
  // is left: 4.5 - 2.5 = 2. Jets add 3 more while falling, and that part does not fade: -5 + 9 + 3
  // = 7 at rest, and just 3 at 1400. The 99.7 is 100 after one frame of vertical drag.
  const Case cases[] = {
      {0, 0, 0, -5},           {600, 0, 0, -5},          {950, 0, 0, -2.5f},
      {950, 0, 1, 2},          {1300, 0, 0, 0},          {1300, 0, 1, 0},
      {0, 100, 1, 99.7f + 4},  {0, -100, 1, -99.7f + 7}, {1400, -100, 1, -99.7f + 3},
      {300, -100, 0, -104.7f},
  };
  for (const Case& c : cases) {
    fighter.reset();
    flyAt(5000, c.planarSpeed, c.verticalSpeed);
    step({.jump = c.jets});
    EXPECT_NEAR(fighter.verticalVelocity.y * 60, c.expected, 2e-3)
        << "speed " << c.planarSpeed << " vertical " << c.verticalSpeed << " jets " << c.jets;
    EXPECT_EQ(fighter.verticalVelocity.x, 0);
    EXPECT_EQ(fighter.verticalVelocity.z, 0);
  }
}

// The limit is the speed at which a frame's drag equals its gravity: v = 0.997v - 5 gives v = -5 /
// 0.003, about -1667. After 4000 steps the remaining gap is about 0.01. The fall covers roughly
// 102000 units, so the high start is needed to keep it from landing first.
TEST_F(Motion, FallingTendsTowardTheDragLimit) {
  flyAt(190000, 0);
  steps(4000);
  EXPECT_EQ(fighter.airborne, 1);
  EXPECT_NEAR(fighter.verticalVelocity.y * 60, -5 / 0.003, 0.5);
}

TEST_F(Motion, AirSpeedIsHeldToItsCapLosingTenAFrameAbove) {
  struct Case {
    int forward;
    int boost;
    float boostSpeed, startSpeed, expected;
  };
  // A frame adds a push of 10, applies the cap, then damps by 0.999. The cap is 600 times the
  // input's share plus the boost allowance. From 1000 the push gives 1010 and the loss of 10
  // brings back 1000; from 595 it gives 605, which is cut to 600 and not to 595.
  const Case cases[] = {
      {1000, 0, 0, 500, 510 * 0.999f},    // under the cap: accelerates
      {1000, 0, 0, 1000, 1000 * 0.999f},  // far above: loses 10
      {1000, 0, 0, 595, 600 * 0.999f},    // never below the cap in that frame
      {500, 0, 0, 500, 500 * 0.999f},     // half input: cap 300
      {500, 0, 0, 295, 300 * 0.999f},
      {1000, 1, 850, 1445, 1450 * 0.999f},  // full allowance: cap 1450
      {1000, 1, 850, 1450, 1450 * 0.999f},
  };
  for (const Case& c : cases) {
    fighter.reset();
    flyAt(50000, c.startSpeed);
    fighter.boostSpeed = c.boostSpeed;
    step({.forward = c.forward, .boost = c.boost});
    EXPECT_NEAR(planarSpeed(), c.expected, 2e-3) << c.forward << " from " << c.startSpeed;
    // The machine faces along z, so a push straight ahead must leave no sideways motion.
    EXPECT_NEAR(fighter.planarVelocity.x, 0, 1e-6);
  }
}

TEST_F(Motion, NoMoveInputInTheAirOnlyDamps) {
  // 800 is above the cap of 600 on purpose: without move input the cap is not applied, so the
  // speed loses just the 0.999 damping and not 10 a frame.
  flyAt(50000, 800);
  step();
  EXPECT_NEAR(planarSpeed(), 800 * 0.999f, 1e-3);
}

TEST_F(Motion, BoostAllowanceGrowsAheadAndShrinksWithTurnAndAngle) {
  flyAt(50000, 0);
  step({.forward = 1000, .boost = 1});
  EXPECT_NEAR(fighter.boostSpeed, 5, 1e-5);
  EXPECT_EQ(fighter.boostMode, 0);  // the air boost lasts one step
  step({.forward = 1000, .boost = 1});
  // The gain shrinks as the allowance nears 850: the first step adds the whole 5, the second 845 /
  // 850 of it, about 4.97.
  EXPECT_NEAR(fighter.boostSpeed, 5 + 845.0 / 850 * 5, 1e-4);

  struct Case {
    int forward, strafe, turn, boost;
    float start, expected;
  };
  // Turn and move angle lower the ceiling of 850, and an allowance above it is cut in a single
  // step, not drained by 10. Half turn: 850 * 0.75 = 637.5; 45 degrees: 850 * 0.5 = 425.
  const Case cases[] = {
      {1000, 0, 1000, 1, 500, 0},      // a full turn leaves no allowance
      {1000, 1000, 0, 1, 500, 425},    // 45 degrees off the nose: half
      {1000, 0, 500, 1, 700, 637.5f},  // a half turn: three quarters
      {1000, 0, 0, 0, 100, 90},        // not boosting: it drains
      {0, 0, 0, 1, 5, 0},              // boosting with no forward input drains, not below 0
      {-1000, 0, 0, 1, 300, 290},
  };
  for (const Case& c : cases) {
    fighter.reset();
    flyAt(50000, 0);
    fighter.boostSpeed = c.start;
    step({.forward = c.forward, .strafe = c.strafe, .turn = c.turn, .boost = c.boost});
    EXPECT_NEAR(fighter.boostSpeed, c.expected, 1e-3)
        << c.forward << "," << c.strafe << " turn " << c.turn << " boost " << c.boost;
  }
}

TEST_F(Motion, WalkSpeedFollowsTheMoveAngle) {
  struct Case {
    int forward, strafe;
    float speed, x, z;
  };
  const float diagonal = std::sqrt(0.5f);
  // Speed falls evenly with the angle off the nose, from 260 ahead to 100 straight back: 45
  // degrees gives 260 - 40 = 220 and 90 degrees gives 180. Input of 300 walks as fast as 1000,
  // since the stick sets direction but not walking speed.
  const Case cases[] = {
      {1000, 0, 260, 0, 1}, {300, 0, 260, 0, 1},    {-1000, 0, 100, 0, -1},
      {0, 1000, 180, 1, 0}, {0, -1000, 180, -1, 0}, {1000, 1000, 220, diagonal, diagonal},
  };
  for (const Case& c : cases) {
    fighter.reset();
    step({.forward = c.forward, .strafe = c.strafe});
    EXPECT_NEAR(fighter.currentSpeed, c.speed, 1e-3) << c.forward << "," << c.strafe;
    EXPECT_NEAR(speedPerSecond(fighter.velocity), c.speed, 1e-3);
    EXPECT_NEAR(fighter.position.x, c.x * c.speed / 60, 1e-4);
    EXPECT_NEAR(fighter.position.z, c.z * c.speed / 60, 1e-4);
    EXPECT_EQ(fighter.position.y, 0);
  }
}

TEST_F(Motion, WalkJitterMovesTheSpeedByUnderOneUnit) {
  // Jitter is the clock modulo 760, less 380, so a multiple of 760 gives the lowest value and 759
  // more the highest. Each unit is worth 0.002 of speed: 380 * 0.002 = 0.76.
  backend.setClock(760 * 3000);  // jitter -380
  step({.forward = 1000});
  EXPECT_EQ(fighter.jitter, -380);
  EXPECT_NEAR(fighter.currentSpeed, 260 - 0.76, 1e-3);
  fighter.reset();
  backend.setClock(760 * 3000 + 759);  // jitter 379
  step({.forward = 1000});
  EXPECT_NEAR(fighter.currentSpeed, 260 + 0.758, 1e-3);
}

TEST_F(Motion, JitterRangeNarrowsWhenDashingOrFlying) {
  fighter.boostMode = 1;
  // With the dash on, the clock is taken modulo 160, less 80: 159 - 80 = 79, the top of the range.
  // The walking range would give 259 at this clock.
  backend.setClock(160 * 5000 + 159);
  step();
  EXPECT_EQ(fighter.jitter, 79);
}

TEST_F(Motion, ReleasingTheWalkKeepsItsMotionForTurningAndJumping) {
  step({.forward = 1000});
  step({.turn = 1000});
  EXPECT_EQ(fighter.velocity.z, 0);  // standing still
  // velocity is this frame's motion and drops to zero, while planarVelocity keeps the last walk's
  // 260. The turn rate reads the latter, so even a standing machine turns slower than 0.02 here.
  EXPECT_NEAR(planarSpeed(), 260, 1e-3);
  EXPECT_NEAR(fighter.heading, (1500 - 260) / 1500.0 * 0.02, 1e-6);
  const float z = fighter.position.z;
  step({.jump = 1});
  EXPECT_GT(fighter.position.z, z + 4);  // drifts on in the last walking direction
}

TEST_F(Motion, DashAcceleratesToItsTopSpeedAndCoasts) {
  step({.forward = 1000, .boost = 1});
  EXPECT_NEAR(fighter.currentSpeed, 10, 1e-4);
  // The dash gains 10 a frame, so 44 steps in all reach 440. Five more would make 490, but the top
  // speed holds it at 450.
  steps(43, {.forward = 1000});
  EXPECT_NEAR(fighter.currentSpeed, 440, 1e-2);
  steps(5, {.forward = 1000});
  EXPECT_NEAR(fighter.currentSpeed, 450, 1e-2);
  EXPECT_EQ(fighter.boostMode, 1);  // on the ground the dash stays on
  step();
  EXPECT_NEAR(fighter.currentSpeed, 450 * 0.95, 1e-2);
  EXPECT_NEAR(planarSpeed(), 450 * 0.95, 1e-2);
}

TEST_F(Motion, AJumpFromADashEndsTheDashAndCarriesItsSpeedIntoTheAir) {
  step({.forward = 1000, .boost = 1});
  // The boost command is given once and the dash stays on; 45 pushes reach 450 and the remaining
  // steps hold it there.
  steps(49, {.forward = 1000});
  ASSERT_NEAR(fighter.currentSpeed, 450, 1e-2);
  step({.forward = 1000, .jump = 1});
  EXPECT_EQ(fighter.airborne, 1);
  EXPECT_EQ(fighter.boostMode, 0);
  // The dash is over before the air rules run: no boost allowance is gained in the take-off frame.
  EXPECT_EQ(fighter.boostSpeed, 0);
  EXPECT_NEAR(fighter.verticalVelocity.y, 304 / 60.0f, 1e-4);
  // The dash's speed goes on, one push ahead and damped, under the air cap of 600.
  EXPECT_NEAR(planarSpeed(), 460 * 0.999f, 1e-2);
  // A held boost in the air now builds the allowance.
  fighter.boostMode = 1;
  step({.forward = 1000});
  EXPECT_NEAR(fighter.boostSpeed, 5, 1e-4);
}

TEST_F(Motion, DashTurnsTowardTheNewMoveDirection) {
  fighter.boostMode = 1;
  fighter.velocity = VGet(0, 0, 400 / 60.0f);
  step({.strafe = 1000});
  // Still mostly ahead, now bending right, and capped.
  EXPECT_GT(fighter.velocity.x, 0);
  // The push is added as a vector to the old motion, 400 ahead and 10 to the right, so the path
  // bends gradually rather than snapping to the stick.
  EXPECT_NEAR(fighter.currentSpeed, std::sqrt(400.0 * 400 + 10 * 10), 1e-2);
}

TEST_F(Motion, AnExactlyCancelledPushKeepsThePreviousMotion) {
  // The sum must be exactly zero, so the push is computed in float just as a frame's 10 units per
  // second would be. A zero vector has no direction, and dividing by its length would give NaN;
  // the previous motion is kept instead.
  const float push = 10.0f / 60.0f;
  flyAt(50000, 0);
  fighter.planarVelocity = VGet(0, 0, -push);
  step({.forward = 1000});
  EXPECT_FALSE(std::isnan(fighter.planarVelocity.z));
  EXPECT_NEAR(fighter.planarVelocity.z, -push * 0.999f, 1e-7);

  fighter.reset();
  fighter.boostMode = 1;
  fighter.velocity = VGet(0, 0, -push);
  step({.forward = 1000});
  EXPECT_FALSE(std::isnan(fighter.position.z));
  EXPECT_NEAR(fighter.velocity.z, -push, 1e-7);
  EXPECT_NEAR(fighter.currentSpeed, 10, 1e-4);
}

TEST_F(Motion, LandingZeroesTheFlightAndStartsTheLock) {
  // At -120 the machine drops about 2 units a frame, enough to cross the ground from height 1 in a
  // single step. Forward and boost are held to show that landing clears the flight in spite of
  // them.
  flyAt(1, 300, -120);
  fighter.boostSpeed = 400;
  const int touchdown = backend.nowMs();
  step({.forward = 1000, .boost = 1});
  EXPECT_EQ(fighter.airborne, 0);
  EXPECT_EQ(fighter.position.y, 0);
  EXPECT_EQ(fighter.verticalVelocity.y, 0);
  EXPECT_EQ(fighter.planarVelocity.z, 0);
  EXPECT_EQ(fighter.boostSpeed, 0);
  EXPECT_EQ(fighter.boostMode, 0);
  EXPECT_EQ(fighter.landingTime, touchdown);
  EXPECT_LT(fighter.velocity.y, 0);  // this frame's motion stays until the next overwrites it

  // The lock holds through 700 ms and ends at 701; a landingTime of 0 means no lock.
  backend.setClock(touchdown + 700);
  step();
  EXPECT_EQ(fighter.landingTime, touchdown);
  backend.setClock(touchdown + 701);
  step();
  EXPECT_EQ(fighter.landingTime, 0);
}

TEST_F(Motion, LandingLockCountsAcrossTheClockWrap) {
  // The clock wraps from 0x7FFFFFFF to 0, so 99 ms lead to the top, one more to 0, and 600 follow:
  // 700. A plain subtraction would come out hugely negative and never release the lock.
  fighter.landingTime = 0x7FFFFFFF - 99;
  backend.setClock(600);  // 700 ms after the landing
  step();
  EXPECT_EQ(fighter.landingTime, 0x7FFFFFFF - 99);
  backend.setClock(601);
  step();
  EXPECT_EQ(fighter.landingTime, 0);
}

TEST_F(Motion, ADashRightAfterLandingStaysOnTheGround) {
  flyAt(1, 0, -300);
  step();
  ASSERT_EQ(fighter.airborne, 0);
  step({.boost = 1});
  EXPECT_EQ(fighter.position.y, 0);
  // The landing's downward motion is still in velocity while the dash coasts, which is what makes
  // the height check above meaningful: ground movement must not apply it to the height.
  EXPECT_LT(fighter.velocity.y, 0);
  step({.forward = 1000});
  EXPECT_EQ(fighter.position.y, 0);
  EXPECT_EQ(fighter.airborne, 0);
}

TEST_F(Motion, TurnRateFallsWithSpeed) {
  struct Case {
    float speed;
    int turn;
    float turned;
  };
  const Case cases[] = {
      {0, 1000, 0.02f}, {0, -1000, -0.02f}, {0, 500, 0.01f}, {750, 1000, 0.01f}, {1500, 1000, 0}};
  for (const Case& c : cases) {
    fighter.reset();
    // The motion lies sideways to the facing, so the rate depends on the speed's size alone: 0.02
    // * (1500 - 750) / 1500 = 0.01, reaching zero at 1500.
    fighter.planarVelocity = VGet(c.speed / 60, 0, 0);
    step({.turn = c.turn});
    EXPECT_NEAR(fighter.heading, c.turned, 1e-6) << c.speed << " turn " << c.turn;
  }
}

TEST_F(Motion, HeadingWrapsAtPiAndForwardFollows) {
  const float cases[][2] = {{kPiF - 0.01f, 1000}, {-kPiF + 0.01f, -1000}};
  for (const auto& c : cases) {
    fighter.reset();
    fighter.heading = c[0];
    step({.turn = static_cast<int>(c[1])});
    // Past one end, on from just inside the other.
    const float turned = c[1] > 0 ? 0.02f : -0.02f;
    // For example, pi - 0.01 plus 0.02 passes pi by 0.01 and becomes -pi + 0.01.
    EXPECT_NEAR(fighter.heading, c[0] + turned - (c[1] > 0 ? 2 : -2) * kPiF, 1e-5);
    EXPECT_LE(std::fabs(fighter.heading), kPiF);
    EXPECT_EQ(fighter.forward.y, 0);
    EXPECT_NEAR(fighter.forward.x, std::sin(fighter.heading), 1e-6);
    EXPECT_NEAR(fighter.forward.z, std::cos(fighter.heading), 1e-6);
  }
}

TEST_F(Motion, LeavingTheArenaReturnsToTheAxisCentreLine) {
  struct Case {
    VECTOR start;
    float heading;
    VECTOR expected;
  };
  // A walking frame covers 260 / 60, about 4.33 units. From 99999 that passes 100000 and only the
  // crossed axis returns to 0, the other keeping its value; from 99990 it ends near 99994.33,
  // inside.
  const Case cases[] = {
      {{99999, 0, 500}, kPiF / 2, {0, 0, 500}},
      {{-99999, 0, 500}, -kPiF / 2, {0, 0, 500}},
      {{300, 0, -99999}, kPiF, {300, 0, 0}},
      {{300, 0, 99990}, 0, {300, 0, 99990 + 260 / 60.0f}},  // still inside
  };
  for (const Case& c : cases) {
    fighter.reset();
    fighter.position = c.start;
    fighter.heading = c.heading;
    step({.forward = 1000});
    EXPECT_NEAR(fighter.position.x, c.expected.x, 1e-2);
    EXPECT_NEAR(fighter.position.z, c.expected.z, 1e-2);
  }
}

TEST_F(Motion, ClimbingAboveTheCeilingDropsToZeroStillAirborne) {
  // One frame at 700 rises about 11.5 units, past the limit of 200000. Height 0 alone does not
  // land the machine while it is climbing; the downward speed set below lets the next step do so.
  flyAt(199995, 0, 700);
  step();
  EXPECT_EQ(fighter.position.y, 0);
  EXPECT_EQ(fighter.airborne, 1);
  fighter.verticalVelocity.y = -1;
  step();
  EXPECT_EQ(fighter.airborne, 0);
  EXPECT_EQ(fighter.position.y, 0);
}

}  // namespace
