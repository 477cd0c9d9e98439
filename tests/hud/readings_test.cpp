// What the machine hands the cockpit each step: the five readings with their wobble, and the
// thruster signal while it is airborne or dashing.
#include "fighter/fighter.h"
#include "hud_rig.h"

namespace {

// Wires a fighter to the rig's display; tests set its state, call feedCockpit and read back the
// targets, which hold the readings before easing.
class Readings : public HudRig {
 protected:
  Readings() {
    fighter.hud = hud;
    fighter.position = VGet(0, 0, 0);
    // Different non-zero values make a mixed-up reading show, and all are exact in binary, so
    // EXPECT_EQ can compare them.
    fighter.heading = 0.25f;
    fighter.roll = 0.125f;
    fighter.viewPitch = 4.0f;
  }
  // The raw readings the display was handed (its targets).
  float speed() const { return hud->gauges->speed->target; }
  float altitude() const { return hud->gauges->altitude->target; }
  float pitch() const { return hud->gauges->ladder->target; }
  bool thrusting() const { return hud->statusPanel->thrusterRequest == 1; }

  CFighter fighter{};
};

TEST_F(Readings, MachineAtRestShowsNoWobble) {
  // The same jitter lifts the height by 0.379 in the walking case, so the zeros below come from
  // the machine being at rest.
  fighter.jitter = 379;
  fighter.lookInput = 500;  // looking around does not count as hands on
  fighter.feedCockpit();
  EXPECT_EQ(speed(), 0.0f);
  EXPECT_EQ(altitude(), 0.0f);
  EXPECT_EQ(pitch(), 4.0f);
  EXPECT_EQ(hud->gauges->heading->heading, 0.25f);
  EXPECT_EQ(hud->gauges->ladder->rollTarget, 0.125f);
  EXPECT_FALSE(thrusting());
}

TEST_F(Readings, SpeedAndHeightReadInKilometresPerHourAndMetres) {
  fighter.currentSpeed = 100.0f;  // 10 m/s
  fighter.position = VGet(0, 250.0f, 0);
  fighter.feedCockpit();
  EXPECT_NEAR(speed(), 36.0f, 1e-4);
  EXPECT_NEAR(altitude(), 25.0f, 1e-4);
}

TEST_F(Readings, WobbleBandsByHowTheMachineMoves) {
  struct Case {
    const char* what;
    int airborne, boost, forward, jitter;
    float speedWobble, altitudeWobble, pitchWobble;
  };
  // Each wobble is proportional to the jitter. Dashing at 79 gives height 79 * 0.003 = 0.237,
  // pitch -79 * 0.0007 = -0.0553 and speed 79 * 0.0002 * 3.6 = 0.05688; in the air the height
  // factor is 0.001.
  const Case cases[] = {
      {"walking hands on", 0, 0, 1000, 379, 0.0f, 0.379f, -0.1895f},
      {"walking hands on", 0, 0, 1000, -380, 0.0f, -0.38f, 0.19f},
      {"dashing", 0, 1, 0, 79, 0.05688f, 0.237f, -0.0553f},
      {"in the air", 1, 0, 0, -80, -0.0576f, -0.08f, 0.056f},
  };
  for (const Case& c : cases) {
    fighter.airborne = c.airborne;
    fighter.boostMode = c.boost;
    fighter.forwardInput = c.forward;
    fighter.jitter = c.jitter;
    fighter.currentSpeed = 100.0f;
    fighter.position = VGet(0, 100.0f, 0);
    fighter.feedCockpit();
    EXPECT_NEAR(speed() - 36.0f, c.speedWobble, 2e-5) << c.what << " " << c.jitter;
    EXPECT_NEAR(altitude() - 10.0f, c.altitudeWobble, 2e-5) << c.what << " " << c.jitter;
    EXPECT_NEAR(pitch() - 4.0f, c.pitchWobble, 2e-5) << c.what << " " << c.jitter;
    EXPECT_EQ(thrusting(), c.airborne == 1 || c.boost == 1) << c.what;
    // Cleared by hand, or the request left by the dash would satisfy the airborne case even
    // without a new signal.
    hud->statusPanel->thrusterRequest = 0;
  }
}

TEST_F(Readings, SlowDashShowsSteadySpeedButTremblingHeightAndPitch) {
  fighter.boostMode = 1;
  fighter.jitter = 50;
  // At 0.3 m/s the speed stays exact, where the dash factor would add 50 * 0.0002 * 3.6 = 0.036.
  fighter.currentSpeed = 3.0f;
  fighter.feedCockpit();
  EXPECT_NEAR(speed(), 0.3f * 3.6f, 1e-6);
  EXPECT_NEAR(altitude(), 0.15f, 1e-6);
  EXPECT_NEAR(pitch(), 4.0f - 0.035f, 1e-6);
  EXPECT_TRUE(thrusting());
}

// The rig's display still exists and thrusting() reads it, so an airborne signal that reached it
// would show.
TEST_F(Readings, MachineWithoutADisplayHandsNothingOn) {
  fighter.hud = nullptr;
  fighter.airborne = 1;
  fighter.feedCockpit();
  EXPECT_FALSE(thrusting());
}

}  // namespace
