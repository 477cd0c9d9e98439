// The key capture of the key-configuration screen: which button is taken, how the bindings
// swap, and how a pending capture ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "input/input_state.h"
#include "menus/menu_screens.h"
#include "platform/backend_script.h"
#include "settings/config.h"
#include "support/input_rig.h"

namespace {

using platform::ScriptInput;
using Bindings = std::array<int32_t, kBindingCount>;

// The table the fixture's config has to start with, since the tests compare against it: the index
// is the action's row, the value its pad button. No button appears twice, so a swap has at most
// one other holder; 9 is in no row.
constexpr Bindings kBindings = {3, 2, 0, 1, 4, 5, 6, 7, 10, 11, 8};

// The key-configuration screen, entered from the pause menu, with the cursor on `row`.
class KeyCapture : public ::testing::Test, public InputRig {
 protected:
  // The scene routes each pass to this screen, and returnScene is where a back press leads once no
  // capture is pending.
  KeyCapture() {
    config.scene = SCENE_KEYCONFIG;
    menus.returnScene = SCENE_PAUSE;
  }

  // Starts a capture the way the player does: a pass with the choosing button, then its release.
  void startCapture(int row) {
    menus.keyConfigCursor = row;
    pass(ScriptInput{}.button(1));
    ASSERT_EQ(menus.capturing, 1);
    ASSERT_EQ(menus.captureRow, row);
    // Leaves the last snapshot empty, so any button in the test's next pass counts as freshly
    // pressed. The ASSERTs above leave only this helper, not the calling test.
    pass(ScriptInput{});
  }
  Bindings bindings() const {
    Bindings b;
    std::copy(std::begin(config.bindings), std::end(config.bindings), b.begin());
    return b;
  }
};

TEST(AssignBinding, SwapsWithThePreviousHolder) {
  struct Case {
    const char* name;
    Bindings start;
    int button, row;
    Bindings expected;
  };
  // The row takes the button, and the button's former row takes what the row had. In the duplicate
  // case row 9 held 11 and button 6 sits on rows 2 and 6: row 2 gets 11, while row 6 keeps 6. A
  // value such as 99 is moved along like any other.
  const Case cases[] = {
      {"held by another action", kBindings, 5, 0, {5, 2, 0, 1, 4, 3, 6, 7, 10, 11, 8}},
      {"already on this action", kBindings, 3, 0, kBindings},
      {"unused button", kBindings, 20, 4, {3, 2, 0, 1, 20, 5, 6, 7, 10, 11, 8}},
      {"last row", kBindings, 3, 10, {8, 2, 0, 1, 4, 5, 6, 7, 10, 11, 3}},
      {"file gave it twice: first holder swaps",
       {3, 2, 6, 1, 4, 5, 6, 7, 10, 11, 8},
       6,
       9,
       {3, 2, 11, 1, 4, 5, 6, 7, 10, 6, 8}},
      {"hand-edited value moves on",
       {3, 2, 0, 99, 4, 5, 6, 7, 10, 11, 8},
       4,
       3,
       {3, 2, 0, 4, 99, 5, 6, 7, 10, 11, 8}},
  };
  for (const Case& c : cases) {
    Bindings b = c.start;
    assignBinding(b.data(), c.button, c.row);
    EXPECT_EQ(b, c.expected) << c.name;
  }
}

TEST_F(KeyCapture, FirstPressedButtonIsTheLowestFreshPadButton) {
  struct Case {
    const char* name;
    std::vector<int> before, now;
    int expected;
  };
  const Case cases[] = {
      {"nothing", {}, {}, -1},
      {"lowest of two", {}, {7, 3}, 3},
      {"a held button is skipped", {2}, {2, 9}, 9},
      {"only held", {4}, {4}, -1},
      {"first and last capturable", {}, {0, 23}, 0},
      {"last capturable", {}, {23}, 23},
      {"direction buttons", {}, {BUTTON_UP, BUTTON_DOWN, BUTTON_LEFT, BUTTON_RIGHT}, -1},
  };
  for (const Case& c : cases) {
    // Half 1 is the current pass and half 0 the one before, so a button set in both is held, not
    // pressed. Both halves are cleared because the cases share one input object.
    input.current = 1;
    std::fill(std::begin(input.buttons[0]), std::end(input.buttons[0]), 0);
    std::fill(std::begin(input.buttons[1]), std::end(input.buttons[1]), 0);
    for (const int b : c.before) input.buttons[0][b] = 1;
    for (const int b : c.now) input.buttons[1][b] = 1;
    input.padCount = 0;  // not consulted: the snapshot alone decides
    EXPECT_EQ(firstPressedButton(input), c.expected) << c.name;
  }
}

TEST_F(KeyCapture, ChoosingButtonStillHeldIsNotCaptured) {
  menus.keyConfigCursor = 0;
  pass(ScriptInput{}.button(1));  // select: the capture starts with the next pass
  EXPECT_EQ(menus.capturing, 1);
  EXPECT_EQ(menus.captureRow, 0);
  EXPECT_EQ(bindings(), kBindings);

  pass(ScriptInput{}.button(1));
  EXPECT_EQ(menus.capturing, 1);
  EXPECT_EQ(bindings(), kBindings);

  // Button 1 has been down since the choosing pass, so only 7 is fresh. Row 0 gives up 3, which
  // goes to row 7, the former holder of 7.
  pass(ScriptInput{}.button(1).button(7));
  EXPECT_EQ(menus.capturing, 0);
  EXPECT_EQ(bindings(), (Bindings{7, 2, 0, 1, 4, 5, 6, 3, 10, 11, 8}));
  EXPECT_EQ(config.scene, SCENE_KEYCONFIG);
  EXPECT_EQ(menus.keyConfigCursor, 0);
}

TEST_F(KeyCapture, CapturingTheActionsOwnButtonChangesNothing) {
  startCapture(BIND_BOOST);
  // Button 2 is already on this row, so the table stays as it was, yet the capture still ends.
  pass(ScriptInput{}.button(2));
  EXPECT_EQ(menus.capturing, 0);
  EXPECT_EQ(bindings(), kBindings);
}

TEST_F(KeyCapture, MenuInputsAreIgnoredWhileWaiting) {
  startCapture(6);
  ScriptInput menuInputs = ScriptInput{}.key(keycode::UP).key(keycode::LEFT).key(keycode::ENTER);
  for (const int b : {BUTTON_UP, BUTTON_DOWN, BUTTON_LEFT, BUTTON_RIGHT}) menuInputs.button(b);
  pass(menuInputs);
  // The release makes the second round fresh presses again rather than held input.
  pass(ScriptInput{});
  pass(menuInputs);
  EXPECT_EQ(menus.capturing, 1);
  EXPECT_EQ(menus.keyConfigCursor, 6);
  EXPECT_EQ(config.scene, SCENE_KEYCONFIG);
  EXPECT_EQ(bindings(), kBindings);
}

TEST_F(KeyCapture, EscapeCancelsAndIsNotSeenAgainAsBack) {
  startCapture(3);
  ScriptInput escapeInactive = ScriptInput{}.key(keycode::ESCAPE);
  escapeInactive.active = 0;
  pass(escapeInactive);  // the keyboard does not count while another window is active
  EXPECT_EQ(menus.capturing, 1);
  pass(ScriptInput{}.key(keycode::ESCAPE));  // already down before: held, not pressed
  EXPECT_EQ(menus.capturing, 1);
  // Escape was recorded even while the window was inactive, so it needs a release before it can
  // count as a press.
  pass(ScriptInput{});
  EXPECT_EQ(menus.capturing, 1);

  pass(ScriptInput{}.key(keycode::ESCAPE));
  EXPECT_EQ(menus.capturing, 0);
  EXPECT_EQ(bindings(), kBindings);
  EXPECT_EQ(config.scene, SCENE_KEYCONFIG);

  pass(ScriptInput{}.key(keycode::ESCAPE));  // still held: no back
  EXPECT_EQ(config.scene, SCENE_KEYCONFIG);
  pass(ScriptInput{});
  pass(ScriptInput{}.key(keycode::ESCAPE));
  EXPECT_EQ(config.scene, SCENE_PAUSE);
  EXPECT_EQ(menus.keyConfigCursor, CMenuScreens::kBackItem);
}

TEST_F(KeyCapture, ButtonWinsOverEscapeInTheSamePass) {
  startCapture(8);
  // Row 8 held 10 and button 0 was on row 2, so the two trade places. Escape neither undoes the
  // swap nor leaves the screen.
  pass(ScriptInput{}.key(keycode::ESCAPE).button(0));
  EXPECT_EQ(menus.capturing, 0);
  EXPECT_EQ(bindings(), (Bindings{3, 2, 10, 1, 4, 5, 6, 7, 0, 11, 8}));
  EXPECT_EQ(config.scene, SCENE_KEYCONFIG);
}

TEST_F(KeyCapture, PadUnpluggedDuringCaptureOnlyEscapeEndsIt) {
  startCapture(0);
  ScriptInput unplugged = ScriptInput{}.button(5).button(9);
  // Without a pad the buttons read as up, so 5 and 9 cannot be taken. The keyboard is still
  // sampled, which leaves Escape as the way out.
  unplugged.pads = 0;
  pass(unplugged);
  EXPECT_EQ(menus.capturing, 1);
  EXPECT_EQ(bindings(), kBindings);

  unplugged.key(keycode::ESCAPE);
  pass(unplugged);
  EXPECT_EQ(menus.capturing, 0);
  EXPECT_EQ(bindings(), kBindings);
}

}  // namespace
