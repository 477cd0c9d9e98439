// The arm step of play: fire, weapon selection, reload and the status window. Only sets the arms'
// requests and calls their selection; the arms act on it in this pass's simulation step.
#include "hud/hud.h"
#include "input/input_state.h"
#include "settings/config.h"
#include "weapons/arms.h"

namespace {

// One arm's inputs: its fire binding and key, the binding that picks it for a pad selection,
// and its three selection keys.
struct ArmInputs {
  int fireBinding;
  int fireKey;
  int selectBinding;
  int previousKey;
  int nextKey;
  int reloadKey;
};

constexpr ArmInputs kLeftArm{BIND_LSHOOT, keycode::J, BIND_LARMSC,
                             keycode::U,  keycode::M, keycode::Y};
constexpr ArmInputs kRightArm{BIND_RSHOOT, keycode::K,     BIND_RARMSC,
                              keycode::I,  keycode::COMMA, keycode::O};

// The three selection tests of one arm; an arm acts only when exactly one of them holds.
struct SelectionTests {
  bool previous;
  bool next;
  bool reload;

  bool onlyPrevious() const { return previous && !next && !reload; }
  bool onlyNext() const { return next && !previous && !reload; }
  bool onlyReload() const { return reload && !previous && !next; }
};

// On the pad the arm's button chooses the arm, UPDOWNC held reverses the direction and ARMSRE
// held makes it a reload (both held: nothing). On the keyboard a key counts only while the
// arm's other two keys are up.
SelectionTests selectionTests(const CInputState& input, const ArmInputs& arm) {
  const bool reloadHeld = input.bindingHeld(BIND_ARMSRE);
  const bool reverseHeld = input.bindingHeld(BIND_UPDOWNC);
  const bool armPressed = input.bindingPressed(arm.selectBinding);
  const auto keyAlone = [&input](int key, int other1, int other2) {
    return input.keyUp(other1) && input.keyUp(other2) && input.keyPressed(key);
  };
  SelectionTests tests;
  tests.previous = (!reloadHeld && reverseHeld && armPressed) ||
                   keyAlone(arm.previousKey, arm.reloadKey, arm.nextKey);
  tests.next = (!reloadHeld && !reverseHeld && armPressed) ||
               keyAlone(arm.nextKey, arm.reloadKey, arm.previousKey);
  tests.reload = (reloadHeld && !reverseHeld && armPressed) ||
                 keyAlone(arm.reloadKey, arm.previousKey, arm.nextKey);
  return tests;
}

bool fireHeld(const CInputState& input, const ArmInputs& arm) {
  return input.bindingHeld(arm.fireBinding) || input.keyHeld(arm.fireKey);
}

}  // namespace

void armControls(CInputState& input) {
  CWeaponArm& left = *input.arms->left;
  CWeaponArm& right = *input.arms->right;
  // Fire acts while held; the arm limits the rate.
  if (fireHeld(input, kLeftArm)) left.fireRequest = 1;
  if (fireHeld(input, kRightArm)) right.fireRequest = 1;

  const SelectionTests leftTests = selectionTests(input, kLeftArm);
  const SelectionTests rightTests = selectionTests(input, kRightArm);
  if (leftTests.onlyPrevious()) left.selectPreviousWeapon();
  if (rightTests.onlyPrevious()) right.selectPreviousWeapon();
  if (leftTests.onlyNext()) left.selectNextWeapon();
  if (rightTests.onlyNext()) right.selectNextWeapon();
  if (leftTests.onlyReload()) left.reloadRequest = 1;
  if (rightTests.onlyReload()) right.reloadRequest = 1;

  if (input.bindingPressed(BIND_STATEC) || input.keyPressed(keycode::P)) {
    input.hud->toggleStatusSide();
  }
}
