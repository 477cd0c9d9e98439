// Bank and lean, the world matrix and the cockpit view pitch.
#include <cmath>

#include "fighter_rig.h"

namespace {

using Attitude = FighterRig;

// Runs updateTilt alone in the given motion state.
float rollAfter(CFighter& f, int strafe) {
  f.strafeInput = strafe;
  f.updateTilt();
  return f.roll;
}

TEST_F(Attitude, AirborneRollWalksToItsTargetHoldsWhenEasedAndReturns) {
  fighter.airborne = 1;
  for (int frame = 1; frame <= 20; ++frame) {
    EXPECT_NEAR(rollAfter(fighter, 1000), -frame * kDeg, 1e-5) << frame;
  }
  EXPECT_NEAR(rollAfter(fighter, 1000), -20 * kDeg, 1e-5);  // stays on the target
  // Easing back to half: beyond the new target on the same side, so it holds.
  EXPECT_NEAR(rollAfter(fighter, 500), -20 * kDeg, 1e-5);
  // Released: back toward level at 1 degree a frame, ending exactly on 0.
  EXPECT_NEAR(rollAfter(fighter, 0), -19 * kDeg, 1e-5);
  for (int frame = 0; frame < 19; ++frame) rollAfter(fighter, 0);
  EXPECT_NEAR(fighter.roll, 0, 1e-6);   // single-precision steps may leave a sliver
  EXPECT_EQ(rollAfter(fighter, 0), 0);  // which the next step takes exactly to 0
  EXPECT_EQ(rollAfter(fighter, 0), 0);
  // Crossing over to the other side heads for the new target at once.
  fighter.roll = -10 * kDeg;
  EXPECT_NEAR(rollAfter(fighter, -500), -9 * kDeg, 1e-5);
}

TEST_F(Attitude, ALastStepShortOfTheTargetStopsOnIt) {
  fighter.airborne = 1;
  fighter.roll = -9.5f * kDeg;
  EXPECT_NEAR(rollAfter(fighter, 500), -10 * kDeg, 1e-6);
}

TEST_F(Attitude, DashingLeansHalfAsFastAndHalfAsFar) {
  fighter.boostMode = 1;
  fighter.forwardInput = 1000;
  fighter.updateTilt();
  EXPECT_NEAR(fighter.pitch, 0.5f * kDeg, 1e-6);
  for (int frame = 0; frame < 30; ++frame) fighter.updateTilt();
  EXPECT_NEAR(fighter.pitch, 10 * kDeg, 1e-5);
  // Leaning back: negative pitch, nose up.
  fighter.pitch = 0;
  fighter.forwardInput = -1000;
  fighter.updateTilt();
  EXPECT_NEAR(fighter.pitch, -0.5f * kDeg, 1e-6);
}

TEST_F(Attitude, LandingLevelsTheMachineEvenWithTheStickHeld) {
  fighter.airborne = 1;
  fighter.position.y = 1;
  fighter.verticalVelocity.y = -3;
  fighter.roll = -15 * kDeg;
  fighter.pitch = 7 * kDeg;
  step({.forward = 1000, .strafe = 1000});
  ASSERT_EQ(fighter.airborne, 0);
  EXPECT_NEAR(fighter.roll, -13 * kDeg, 1e-5);
  EXPECT_NEAR(fighter.pitch, 5 * kDeg, 1e-5);
  steps(3, {.forward = 1000, .strafe = 1000});
  EXPECT_EQ(fighter.pitch, 0);
  EXPECT_NEAR(fighter.roll, -7 * kDeg, 1e-5);
}

TEST_F(Attitude, WorldMatrixPlacesAndTurnsTheMachine) {
  fighter.position = VGet(100, 0, 200);
  fighter.updateWorldMatrix();
  const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {100, 0, 200, 1}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(fighter.worldMatrix.m[r][c], expected[r][c], 1e-6);
  }

  // Heading pi/2 puts the nose along +x; a positive pitch tips it down; a positive roll
  // raises the right side.
  fighter.heading = kPiF / 2;
  fighter.pitch = 0.2f;
  fighter.roll = 0.3f;
  fighter.updateWorldMatrix();
  const VECTOR nose = VGet(0, 0, 1);
  const VECTOR right = VGet(1, 0, 0);
  VECTOR noseWorld, rightWorld;
  VectorTransform(&noseWorld, &nose, &fighter.worldMatrix);
  VectorTransform(&rightWorld, &right, &fighter.worldMatrix);
  EXPECT_NEAR(noseWorld.x - 100, std::cos(0.2f), 1e-5);
  EXPECT_NEAR(noseWorld.y, -std::sin(0.2f), 1e-5);
  EXPECT_NEAR(noseWorld.z, 200, 1e-4);
  EXPECT_NEAR(rightWorld.y, std::sin(0.3f) * std::cos(0.2f), 1e-5);
}

TEST_F(Attitude, LookPitchFollowsTheInputWithinThirtyDegrees) {
  fighter.lookInput = 1000;
  fighter.updateViewPitch();
  EXPECT_NEAR(fighter.lookPitch, 1, 1e-6);
  for (int frame = 0; frame < 40; ++frame) fighter.updateViewPitch();
  EXPECT_EQ(fighter.lookPitch, 30);
  fighter.lookInput = -500;
  for (int frame = 0; frame < 200; ++frame) fighter.updateViewPitch();
  EXPECT_EQ(fighter.lookPitch, -30);
  EXPECT_EQ(fighter.viewPitch, -30);
  // With the climb tilt at its limit the view reaches 33.
  fighter.lookInput = 1000;
  fighter.verticalVelocity.y = 12;
  for (int frame = 0; frame < 70; ++frame) fighter.updateViewPitch();
  EXPECT_EQ(fighter.viewPitch, 33);
}

TEST_F(Attitude, LevelReturnRunsToTheEndIgnoringTheLookInput) {
  struct Case {
    float start;
    int frames;
  };
  const Case cases[] = {{0.5f, 1}, {-2.5f, 3}, {0, 1}, {30, 30}};
  for (const Case& c : cases) {
    fighter.reset();
    fighter.lookPitch = c.start;
    fighter.levelRequest = 1;
    fighter.lookInput = 1000;
    int frames = 0;
    while (fighter.levelRequest == 1 && frames < 100) {
      fighter.updateViewPitch();
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << "from " << c.start;
    EXPECT_EQ(fighter.lookPitch, 0);
    // The look input counts again once level.
    fighter.updateViewPitch();
    EXPECT_NEAR(fighter.lookPitch, 1, 1e-6);
  }
}

TEST_F(Attitude, ClimbTiltGrowsWithTheSquareOfTheVerticalSpeed) {
  const float cases[][2] = {{5, 0.75f}, {-5, -0.75f}, {10, 3},   {25, 3},
                            {-40, -3},  {0, 0},       {1, 0.03f}};
  for (const auto& c : cases) {
    fighter.reset();
    fighter.verticalVelocity.y = c[0];
    fighter.lookPitch = 2;
    fighter.updateViewPitch();
    EXPECT_NEAR(fighter.climbTilt, c[1], 1e-5) << c[0];
    EXPECT_NEAR(fighter.viewPitch, c[1] + 2, 1e-5);
  }
}

TEST_F(Attitude, LevelCommandFromTheStepClearsOnlyWhenLevel) {
  fighter.lookPitch = 3;
  step({.level = 1});
  EXPECT_EQ(fighter.levelRequest, 1);
  EXPECT_NEAR(fighter.lookPitch, 2, 1e-6);
  steps(2);
  EXPECT_EQ(fighter.levelRequest, 0);
  EXPECT_EQ(fighter.viewPitch, 0);
}

}  // namespace
