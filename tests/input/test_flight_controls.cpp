// The play controls: sticks and keys into the fighter's axes, the jump, boost and level
// commands, and what a pause leaves behind.
#include <gtest/gtest.h>

#include "fighter/fighter.h"
#include "input/input_state.h"
#include "platform/backend_script.h"
#include "settings/config.h"
#include "support/input_rig.h"

namespace {

using platform::ScriptInput;

class FlightControls : public ::testing::Test, public InputRig {
 protected:
  FlightControls() { config.scene = SCENE_PLAY; }
};

TEST_F(FlightControls, SticksAndKeysBecomeTheFourAxes) {
  struct Case {
    const char* name;
    ScriptInput in;
    int forward, strafe, turn, look;
  };
  ScriptInput sticks;
  sticks.leftX = 300;
  sticks.leftY = -400;
  sticks.rightX = -200;
  sticks.rightY = 500;
  const Case cases[] = {
      {"W", ScriptInput{}.key(keycode::W), 1000, 0, 0, 0},
      {"S", ScriptInput{}.key(keycode::S), -1000, 0, 0, 0},
      {"A", ScriptInput{}.key(keycode::A), 0, -1000, 0, 0},
      {"D", ScriptInput{}.key(keycode::D), 0, 1000, 0, 0},
      {"Q", ScriptInput{}.key(keycode::Q), 0, 0, -1000, 0},
      {"E", ScriptInput{}.key(keycode::E), 0, 0, 1000, 0},
      {"R", ScriptInput{}.key(keycode::R), 0, 0, 0, 1000},
      {"F", ScriptInput{}.key(keycode::F), 0, 0, 0, -1000},
      {"sticks", sticks, 400, 300, -200, -500},
      {"nothing", ScriptInput{}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    relink();
    config.scene = SCENE_PLAY;
    fighter.forwardInput = fighter.strafeInput = fighter.turnInput = fighter.lookInput = 77;
    pass(c.in);
    EXPECT_EQ(fighter.forwardInput, c.forward) << c.name;
    EXPECT_EQ(fighter.strafeInput, c.strafe) << c.name;
    EXPECT_EQ(fighter.turnInput, c.turn) << c.name;
    EXPECT_EQ(fighter.lookInput, c.look) << c.name;
  }
}

TEST_F(FlightControls, JumpActsWhileHeldUnlessTheLandingLockRuns) {
  const ScriptInput space = ScriptInput{}.key(keycode::SPACE);
  const ScriptInput jumpButton = ScriptInput{}.button(3);
  // Pressed and then held, on either input: every pass asks for the jump (the jets burn on).
  for (const ScriptInput& in : {space, space, space, jumpButton, jumpButton}) {
    fighter.jumpRequest = 0;  // the fighter's step clears it
    pass(in);
    EXPECT_EQ(fighter.jumpRequest, 1);
  }
  fighter.jumpRequest = 0;
  fighter.landingTime = 123456;
  pass(space);
  EXPECT_EQ(fighter.jumpRequest, 0);
}

TEST_F(FlightControls, BoostTogglesOnTheGroundAndIsHeldInTheAir) {
  const ScriptInput shift = ScriptInput{}.key(keycode::LSHIFT);
  const ScriptInput boostButton = ScriptInput{}.button(2);
  const ScriptInput none;
  // On the ground: one toggle per press, nothing while held.
  const struct {
    const ScriptInput& in;
    int boostMode;
  } ground[] = {{shift, 1},       {shift, 1},       {none, 1}, {shift, 0},      {none, 0},
                {boostButton, 1}, {boostButton, 1}, {none, 1}, {boostButton, 0}};
  for (size_t i = 0; i < std::size(ground); ++i) {
    pass(ground[i].in);
    EXPECT_EQ(fighter.boostMode, ground[i].boostMode) << "ground pass " << i;
  }
  // In the air: set in every pass it is held (the fighter clears it after each step).
  fighter.airborne = 1;
  for (const ScriptInput& in : {shift, shift, boostButton}) {
    fighter.boostMode = 0;
    pass(in);
    EXPECT_EQ(fighter.boostMode, 1);
  }
  fighter.boostMode = 0;
  pass(none);
  EXPECT_EQ(fighter.boostMode, 0);
}

TEST_F(FlightControls, LevelTakesOnePress) {
  const ScriptInput g = ScriptInput{}.key(keycode::G);
  pass(g);
  EXPECT_EQ(fighter.levelRequest, 1);
  fighter.levelRequest = 0;
  pass(g);  // still held
  EXPECT_EQ(fighter.levelRequest, 0);
  pass(ScriptInput{}.button(11));
  EXPECT_EQ(fighter.levelRequest, 1);
}

TEST_F(FlightControls, PausingLeavesThisPassCommandsInPlace) {
  pass(ScriptInput{}.key(keycode::SPACE).key(keycode::ESCAPE).key(keycode::W).key(keycode::G));
  EXPECT_EQ(config.scene, SCENE_PAUSE);
  EXPECT_EQ(fighter.jumpRequest, 1);
  EXPECT_EQ(fighter.levelRequest, 1);
  EXPECT_EQ(fighter.forwardInput, 1000);
}

}  // namespace
