// Input sampling: the two snapshots, the held/pressed tests, the mask layout, the stick readings,
// the hand-over of a pass by scene, and the pause step of the play controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "input/input_state.h"
#include "menus/menu_screens.h"
#include "platform/backend_script.h"
#include "settings/config.h"
#include "support/input_rig.h"

namespace {

using platform::ScriptInput;

// The objects the frame links together, built by hand around a scripted back end.
class InputSampling : public ::testing::Test, public InputRig {
 protected:
  InputSampling() { rebuild(); }

  // A fresh start for the next case of a table; no menu or play reacts unless a test picks a
  // scene.
  void rebuild() {
    relink();
    config.scene = SCENE_EXIT;
  }
};

TEST_F(InputSampling, HeldInputIsPressedOnlyInTheFirstPassItIsSeenDown) {
  // Down from the very first pass (counts as a press), held, released, pressed again.
  const bool down[] = {true, true, true, false, true, true};
  const bool pressed[] = {true, false, false, false, true, false};
  for (size_t i = 0; i < std::size(down); ++i) {
    ScriptInput in;
    if (down[i]) in.key(keycode::SPACE).button(9);
    pass(in);
    SCOPED_TRACE(i);
    EXPECT_EQ(input.keyHeld(keycode::SPACE), down[i]);
    EXPECT_EQ(input.keyPressed(keycode::SPACE), pressed[i]);
    EXPECT_EQ(input.buttonHeld(9), down[i]);
    EXPECT_EQ(input.buttonPressed(9), pressed[i]);
    EXPECT_FALSE(input.keyHeld(keycode::ENTER));
    EXPECT_FALSE(input.buttonHeld(8));
  }
}

TEST_F(InputSampling, CreateClearsTheFirstHalfSoTheFirstPassSeesPresses) {
  // Leftovers in the object must not hide a key that is already down at start-up.
  CInputState fresh;
  std::memset(fresh.keys, 1, sizeof fresh.keys);
  std::memset(fresh.buttons, 1, sizeof fresh.buttons);
  fresh.current = 1;
  fresh.create();
  fresh.menus = &menus;
  fresh.config = &config;
  fresh.bindings = config.bindings;
  EXPECT_EQ(fresh.current, 0);
  EXPECT_EQ(fresh.padCount, 1);
  backend.setInput(ScriptInput{}.key(keycode::ENTER).button(2));
  fresh.update();
  EXPECT_EQ(fresh.current, 1);
  EXPECT_TRUE(fresh.keyPressed(keycode::ENTER));
  EXPECT_TRUE(fresh.buttonPressed(2));
  EXPECT_FALSE(fresh.keyHeld(keycode::ESCAPE));
}

TEST_F(InputSampling, NoPadSilencesButtonsAndInactiveWindowSilencesKeys) {
  struct Case {
    int pads, active;
    bool keys, buttons;
  };
  const Case cases[] = {{1, 1, true, true},
                        {0, 1, true, false},
                        {1, 0, false, true},
                        {0, 0, false, false},
                        {2, 1, true, true}};
  for (const Case& c : cases) {
    rebuild();
    ScriptInput in = ScriptInput{}.key(keycode::W).button(1).button(BUTTON_UP);
    in.pads = c.pads;
    in.active = c.active;
    pass(in);
    SCOPED_TRACE(testing::Message() << "pads " << c.pads << " active " << c.active);
    EXPECT_EQ(input.keyHeld(keycode::W), c.keys);
    EXPECT_EQ(input.keyPressed(keycode::W), c.keys);
    EXPECT_EQ(input.buttonHeld(1), c.buttons);
    EXPECT_EQ(input.buttonPressed(BUTTON_UP), c.buttons);
  }
}

TEST_F(InputSampling, KeyboardIsRecordedWhileTheWindowIsInactive) {
  // A key pressed while another window was active is only held once the game is back.
  ScriptInput away = ScriptInput{}.key(keycode::ENTER);
  away.active = 0;
  pass(away);
  pass(ScriptInput{}.key(keycode::ENTER));
  EXPECT_TRUE(input.keyHeld(keycode::ENTER));
  EXPECT_FALSE(input.keyPressed(keycode::ENTER));
}

TEST_F(InputSampling, MaskBitsMapToButtonNumbers) {
  for (int bit = 0; bit < 32; ++bit) {
    constexpr int kDirections[4] = {BUTTON_DOWN, BUTTON_LEFT, BUTTON_RIGHT, BUTTON_UP};
    const int expected = bit < 4 ? kDirections[bit] : bit < 28 ? bit - 4 : -1;
    rebuild();
    ScriptInput in;
    in.buttonMask = static_cast<int>(1u << bit);
    pass(in);
    for (int b = 0; b < kButtonCount; ++b) {
      EXPECT_EQ(input.buttonHeld(b), b == expected) << "mask bit " << bit << " button " << b;
    }
  }
}

TEST_F(InputSampling, ButtonNumbersOutsideTheSnapshotAreNeverDown) {
  ScriptInput all;
  all.buttonMask = -1;  // every bit, the four unsampled ones too
  // Several passes, so each half in turn is the current one: the bytes just outside either
  // half are then down buttons of the other half.
  for (int i = 0; i < 3; ++i) {
    pass(all);
    EXPECT_TRUE(input.buttonHeld(0));
    EXPECT_TRUE(input.buttonHeld(kButtonCount - 1));
    for (const int32_t bad : {-1, -2, kButtonCount, 29, 56, 256, 100000, INT_MIN, INT_MAX}) {
      config.bindings[BIND_MENU] = bad;
      EXPECT_FALSE(input.buttonHeld(bad)) << bad;
      EXPECT_FALSE(input.buttonPressed(bad)) << bad;
      EXPECT_FALSE(input.bindingHeld(BIND_MENU)) << bad;
      EXPECT_FALSE(input.bindingPressed(BIND_MENU)) << bad;
    }
  }
}

TEST_F(InputSampling, StickReadings) {
  struct Case {
    const char* name;
    int pads, active;
    int lx, ly, rx, ry;
    std::vector<int> buttons, keys;
    int leftX, leftY, rightX, rightY;
  };
  using namespace keycode;
  const Case cases[] = {
      {"at rest", 1, 1, 0, 0, 0, 0, {}, {}, 0, 0, 0, 0},
      {"sticks as reported", 1, 1, 300, -200, -750, 250, {}, {}, 300, -200, -750, 250},
      {"d-pad up stands in", 1, 1, 0, 0, 0, 0, {BUTTON_UP}, {}, 0, -1000, 0, 0},
      {"d-pad left stands in", 1, 1, 0, 0, 0, 0, {BUTTON_LEFT}, {}, -1000, 0, 0, 0},
      {"down beats up", 1, 1, 0, 0, 0, 0, {BUTTON_UP, BUTTON_DOWN}, {}, 0, 1000, 0, 0},
      {"right beats left", 1, 1, 0, 0, 0, 0, {BUTTON_LEFT, BUTTON_RIGHT}, {}, 1000, 0, 0, 0},
      {"diagonal d-pad", 1, 1, 0, 0, 0, 0, {BUTTON_UP, BUTTON_RIGHT}, {}, 1000, -1000, 0, 0},
      {"slight x keeps d-pad out", 1, 1, 1, 0, 0, 0, {BUTTON_UP}, {}, 1, 0, 0, 0},
      {"slight y keeps d-pad out", 1, 1, 0, -1, 0, 0, {BUTTON_LEFT}, {}, 0, -1, 0, 0},
      {"right stick ignores d-pad", 1, 1, 0, 0, 0, 0, {BUTTON_DOWN}, {}, 0, 1000, 0, 0},
      {"no pad reads nothing", 0, 1, 500, 0, 0, 300, {BUTTON_UP}, {}, 0, 0, 0, 0},
      {"W", 1, 1, 0, 0, 0, 0, {}, {W}, 0, -1000, 0, 0},
      {"S", 1, 1, 0, 0, 0, 0, {}, {S}, 0, 1000, 0, 0},
      {"A", 1, 1, 0, 0, 0, 0, {}, {A}, -1000, 0, 0, 0},
      {"D", 1, 1, 0, 0, 0, 0, {}, {D}, 1000, 0, 0, 0},
      {"R", 1, 1, 0, 0, 0, 0, {}, {R}, 0, 0, 0, -1000},
      {"F", 1, 1, 0, 0, 0, 0, {}, {F}, 0, 0, 0, 1000},
      {"Q", 1, 1, 0, 0, 0, 0, {}, {Q}, 0, 0, -1000, 0},
      {"E", 1, 1, 0, 0, 0, 0, {}, {E}, 0, 0, 1000, 0},
      {"keys without a pad", 0, 1, 0, 0, 0, 0, {}, {W, D, F, Q}, 1000, -1000, -1000, 1000},
      {"key overrides its axis only", 1, 1, -300, 200, 40, -60, {}, {D, R}, 1000, 200, 40, -1000},
      {"W and S keep the pad's y", 1, 1, 0, 400, 0, -90, {}, {W, S, R, F}, 0, 400, 0, -90},
      {"A and D keep the d-pad", 1, 1, 0, 0, 0, 0, {BUTTON_LEFT}, {A, D}, -1000, 0, 0, 0},
      {"key beats the d-pad", 1, 1, 0, 0, 0, 0, {BUTTON_UP}, {S}, 0, 1000, 0, 0},
      {"keys ignored while inactive", 1, 0, 120, -5, 7, 8, {}, {A, W, E, R}, 120, -5, 7, 8},
  };
  for (const Case& c : cases) {
    rebuild();
    ScriptInput in;
    in.pads = c.pads;
    in.active = c.active;
    in.leftX = c.lx;
    in.leftY = c.ly;
    in.rightX = c.rx;
    in.rightY = c.ry;
    for (const int b : c.buttons) in.button(b);
    for (const int k : c.keys) in.key(k);
    pass(in);
    int x = 99, y = 99;
    input.readLeftStick(x, y);
    EXPECT_EQ(x, c.leftX) << c.name;
    EXPECT_EQ(y, c.leftY) << c.name;
    input.readRightStick(x, y);
    EXPECT_EQ(x, c.rightX) << c.name;
    EXPECT_EQ(y, c.rightY) << c.name;
  }
}

TEST_F(InputSampling, UpdateHandsThePassToTheSceneConsumer) {
  // The same input (Escape, down arrow, pad button 5) lands in three different places.
  const ScriptInput in = ScriptInput{}.key(keycode::ESCAPE).key(keycode::DOWN).button(5);

  config.scene = SCENE_PLAY;
  pass(in);
  EXPECT_EQ(config.scene, SCENE_PAUSE);  // flight controls: pause

  rebuild();
  config.scene = SCENE_KEYCONFIG;
  menus.keyConfigCursor = 4;
  menus.capturing = 1;
  menus.captureRow = 0;
  pass(in);
  EXPECT_EQ(menus.capturing, 0);  // key capture: button 5 taken, cursor and Escape ignored
  EXPECT_EQ(config.bindings[0], 5);
  EXPECT_EQ(config.bindings[5], 3);
  EXPECT_EQ(menus.keyConfigCursor, 4);
  EXPECT_EQ(config.scene, SCENE_KEYCONFIG);

  rebuild();
  config.scene = SCENE_KEYCONFIG;
  menus.keyConfigCursor = 4;
  menus.returnScene = SCENE_PAUSE;
  pass(in);
  EXPECT_EQ(config.scene, SCENE_PAUSE);  // menus: down, then back
  EXPECT_EQ(menus.keyConfigCursor, CMenuScreens::kBackItem);
  EXPECT_TRUE(
      std::equal(std::begin(kDefaultBindings), std::end(kDefaultBindings), config.bindings));

  // A capture flag left set outside the key-configuration screen does not capture there.
  rebuild();
  config.scene = SCENE_TITLE;
  menus.capturing = 1;
  menus.captureRow = 0;
  pass(in);
  EXPECT_EQ(menus.titleCursor, 1);
  EXPECT_EQ(menus.capturing, 1);
  EXPECT_TRUE(
      std::equal(std::begin(kDefaultBindings), std::end(kDefaultBindings), config.bindings));
}

TEST_F(InputSampling, PauseTakesOnePressOfTheMenuBindingOrEscape) {
  struct Case {
    const char* name;
    ScriptInput in;
    int32_t menuBinding;
    bool pauses;
  };
  ScriptInput escapeInactive = ScriptInput{}.key(keycode::ESCAPE);
  escapeInactive.active = 0;
  ScriptInput menuNoPad = ScriptInput{}.button(8);
  menuNoPad.pads = 0;
  ScriptInput allButtons;
  allButtons.buttonMask = -1;
  const Case cases[] = {
      {"menu binding", ScriptInput{}.button(8), 8, true},
      {"Escape", ScriptInput{}.key(keycode::ESCAPE), 8, true},
      {"rebound menu", ScriptInput{}.button(12), 12, true},
      {"old menu button after rebinding", ScriptInput{}.button(8), 12, false},
      {"Escape in an inactive window", escapeInactive, 8, false},
      {"menu button without a pad", menuNoPad, 8, false},
      {"menu binding out of range", allButtons, 40, false},
      {"other keys", ScriptInput{}.key(keycode::P).key(keycode::ENTER).button(9), 8, false},
  };
  for (const Case& c : cases) {
    rebuild();
    config.scene = SCENE_PLAY;
    config.bindings[BIND_MENU] = c.menuBinding;
    pass(c.in);
    EXPECT_EQ(config.scene, c.pauses ? SCENE_PAUSE : SCENE_PLAY) << c.name;
  }
}

TEST_F(InputSampling, PauseAndResumeTakeOnePressEach) {
  // The input that changed the scene is still held in the next pass and must not act again.
  const ScriptInput none;
  const ScriptInput escape = ScriptInput{}.key(keycode::ESCAPE);
  const ScriptInput menuButton = ScriptInput{}.button(8);
  const ScriptInput menuButtonAndEnter = ScriptInput{}.button(8).key(keycode::ENTER);
  const struct {
    const ScriptInput& in;
    int32_t scene;
  } passes[] = {
      {escape, SCENE_PAUSE},     {escape, SCENE_PAUSE},
      {none, SCENE_PAUSE},       {escape, SCENE_PLAY},
      {escape, SCENE_PLAY},      {none, SCENE_PLAY},
      {menuButton, SCENE_PAUSE}, {menuButtonAndEnter, SCENE_PLAY},
      {menuButton, SCENE_PLAY},  {none, SCENE_PLAY},
      {menuButton, SCENE_PAUSE},
  };
  config.scene = SCENE_PLAY;
  for (size_t i = 0; i < std::size(passes); ++i) {
    pass(passes[i].in);
    EXPECT_EQ(config.scene, passes[i].scene) << "pass " << i;
  }
}

}  // namespace
