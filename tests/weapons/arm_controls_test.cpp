// The arm controls during play: fire while held, one selection, reload or status switch per
// press, and the combinations that cancel each other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/hud.h"
#include "support/input_rig.h"
#include "weapons/arms.h"

namespace {

using platform::ScriptInput;

// Default bindings: UPDOWNC 0, ARMSRE 1, LSHOOT 4, RSHOOT 5, LARMSC 6, RARMSC 7, STATEC 10.
struct Case {
  const char* name;
  // Keyboard codes held during the pass. They are kept apart from the pad button numbers in
  // `buttons` because a row may use both at once.
  std::vector<int> keys;
  std::vector<int> buttons;
  // What the arms and the display show after the pass.
  int leftSelected, rightSelected;
  // Request flags as the pass leaves them, 1 when asked for. They are read before any arm update
  // could consume them, so no shot or refill is involved.
  int leftFire, rightFire;
  int leftReload, rightReload;
  // Starts at 0 and flips on each accepted press, so 1 means exactly one switch took place.
  int statusSide;
};

// Each row gives the selections, fire, reload and status side, left before right. Every row counts
// from slot 1, so a next step shows as 2, a previous step as 0, and a cancelled pair leaves 1.
const Case kCases[] = {
    {"nothing", {}, {}, 1, 1, 0, 0, 0, 0, 0},
    {"J fires left", {keycode::J}, {}, 1, 1, 1, 0, 0, 0, 0},
    {"K fires right", {keycode::K}, {}, 1, 1, 0, 1, 0, 0, 0},
    {"LSHOOT and RSHOOT", {}, {4, 5}, 1, 1, 1, 1, 0, 0, 0},
    {"M next left", {keycode::M}, {}, 2, 1, 0, 0, 0, 0, 0},
    {"U previous left", {keycode::U}, {}, 0, 1, 0, 0, 0, 0, 0},
    {"Y reloads left", {keycode::Y}, {}, 1, 1, 0, 0, 1, 0, 0},
    {"comma next right", {keycode::COMMA}, {}, 1, 2, 0, 0, 0, 0, 0},
    {"I previous right", {keycode::I}, {}, 1, 0, 0, 0, 0, 0, 0},
    {"O reloads right", {keycode::O}, {}, 1, 1, 0, 0, 0, 1, 0},
    {"M and U cancel", {keycode::M, keycode::U}, {}, 1, 1, 0, 0, 0, 0, 0},
    {"Y and M cancel", {keycode::Y, keycode::M}, {}, 1, 1, 0, 0, 0, 0, 0},
    {"comma with U: each arm alone", {keycode::COMMA, keycode::U}, {}, 0, 2, 0, 0, 0, 0, 0},
    {"LARMSC next left", {}, {6}, 2, 1, 0, 0, 0, 0, 0},
    {"UPDOWNC + LARMSC previous left", {}, {0, 6}, 0, 1, 0, 0, 0, 0, 0},
    {"ARMSRE + LARMSC reloads left", {}, {1, 6}, 1, 1, 0, 0, 1, 0, 0},
    {"UPDOWNC + ARMSRE + LARMSC: nothing", {}, {0, 1, 6}, 1, 1, 0, 0, 0, 0, 0},
    {"RARMSC next right", {}, {7}, 1, 2, 0, 0, 0, 0, 0},
    {"UPDOWNC + RARMSC previous right", {}, {0, 7}, 1, 0, 0, 0, 0, 0, 0},
    {"ARMSRE + RARMSC reloads right", {}, {1, 7}, 1, 1, 0, 0, 0, 1, 0},
    {"pad next and key previous cancel", {keycode::U}, {6}, 1, 1, 0, 0, 0, 0, 0},
    {"pad next and key reload cancel", {keycode::Y}, {6}, 1, 1, 0, 0, 0, 0, 0},
    {"pad and key agree: one step", {keycode::M}, {6}, 2, 1, 0, 0, 0, 0, 0},
    {"P switches the status window", {keycode::P}, {}, 1, 1, 0, 0, 0, 0, 1},
    {"STATEC switches it", {}, {10}, 1, 1, 0, 0, 0, 0, 1},
    {"P and STATEC switch it once", {keycode::P}, {10}, 1, 1, 0, 0, 0, 0, 1},
};

class ArmControls : public ::testing::Test {
 protected:
  void play(const ScriptInput& in) {
    rig.config.scene = SCENE_PLAY;
    rig.pass(in);
  }
  // Fields other than keys and buttons keep their defaults, so a test can alter `active` or `pads`
  // on the result before playing it.
  static ScriptInput inputOf(const std::vector<int>& keys, const std::vector<int>& buttons) {
    ScriptInput in;
    for (const int key : keys) in.key(key);
    for (const int button : buttons) in.button(button);
    return in;
  }
  InputRig rig;
  // These references are bound once, after `rig` is built, so `rig` must stay declared above them,
  // and `relink` must keep the same arm objects.
  CWeaponArm& left = *rig.arms.left;
  CWeaponArm& right = *rig.arms.right;
};

TEST_F(ArmControls, TableOfInputs) {
  for (const Case& c : kCases) {
    // Rows must not inherit a moved selection, a busy panel or a held key from the row before: "U
    // previous left" expects 0, which only a start from slot 1 gives.
    rig.relink();
    play(inputOf(c.keys, c.buttons));
    SCOPED_TRACE(c.name);
    EXPECT_EQ(left.selectedWeapon, c.leftSelected);
    EXPECT_EQ(right.selectedWeapon, c.rightSelected);
    EXPECT_EQ(left.fireRequest, c.leftFire);
    EXPECT_EQ(right.fireRequest, c.rightFire);
    EXPECT_EQ(left.reloadRequest, c.leftReload);
    EXPECT_EQ(right.reloadRequest, c.rightReload);
    EXPECT_EQ(rig.hud->statusSide, c.statusSide);
    EXPECT_EQ(rig.hud->leftPanel->showsStatus, c.statusSide);
    // A single step can't end on slot 1 again, so a selection other than 1 means the right panel
    // has begun its slide. A reload or a cancelled pair must leave it still.
    EXPECT_EQ(rig.hud->rightPanel->switching, c.rightSelected != 1 ? 1 : 0);
  }
}

TEST_F(ArmControls, FireActsWhileHeldTheOthersOncePerPress) {
  const ScriptInput held = inputOf({keycode::J, keycode::Y, keycode::P}, {});
  play(held);
  ASSERT_EQ(left.fireRequest, 1);
  ASSERT_EQ(left.reloadRequest, 1);
  // Cleared by hand, because no arm update runs here to consume them. Otherwise the flags from the
  // first pass would satisfy the fire check and spoil the reload check.
  left.fireRequest = left.reloadRequest = 0;
  play(held);
  EXPECT_EQ(left.fireRequest, 1);
  EXPECT_EQ(left.reloadRequest, 0);
  // Still 1 from the first pass. Had the held P counted again, the side would be back at 0.
  EXPECT_EQ(rig.hud->statusSide, 1);
  // Released and pressed again: acts again.
  play(ScriptInput{});
  play(held);
  EXPECT_EQ(left.reloadRequest, 1);
  EXPECT_EQ(rig.hud->statusSide, 0);
}

TEST_F(ArmControls, ASelectionDuringTheSlideIsDroppedNotQueued) {
  play(inputOf({keycode::M}, {}));
  // The release makes the next M a fresh press, so only the slide can be the reason it is refused.
  play(ScriptInput{});
  play(inputOf({keycode::M}, {}));  // still sliding: refused
  EXPECT_EQ(left.selectedWeapon, 2);
  rig.hud->leftPanel->switching = 0;  // the slide ends
  // A pass with no input gives a queued selection its chance to act. It would show as slot 3.
  play(ScriptInput{});
  EXPECT_EQ(left.selectedWeapon, 2);
}

TEST_F(ArmControls, KeysCountOnlyWhileTheWindowIsActiveAndButtonsOnlyWithAPad) {
  ScriptInput inactive = inputOf({keycode::J, keycode::M}, {});
  inactive.active = 0;
  play(inactive);
  EXPECT_EQ(left.fireRequest, 0);
  EXPECT_EQ(left.selectedWeapon, 1);
  // LSHOOT and LARMSC. The arms are still in their starting state because the inactive pass
  // changed nothing, so no relink is needed.
  ScriptInput noPad = inputOf({}, {4, 6});
  noPad.pads = 0;
  play(noPad);
  EXPECT_EQ(left.fireRequest, 0);
  EXPECT_EQ(left.selectedWeapon, 1);
}

}  // namespace
