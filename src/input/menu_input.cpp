// The menu step and the key-capture step of a pass outside play. The menus answer to fixed
// buttons and keys, never to the bindings, so a bad binding cannot lock the player out.
#include "input/input_state.h"

#include "menus/menu_screens.h"
#include "settings/config.h"

namespace {

bool menuUpPressed(const CInputState& in) {
  return in.buttonPressed(BUTTON_UP) || in.keyPressed(keycode::UP);
}
bool menuDownPressed(const CInputState& in) {
  return in.buttonPressed(BUTTON_DOWN) || in.keyPressed(keycode::DOWN);
}
bool menuLeftPressed(const CInputState& in) {
  return in.buttonPressed(BUTTON_LEFT) || in.keyPressed(keycode::LEFT);
}
bool menuRightPressed(const CInputState& in) {
  return in.buttonPressed(BUTTON_RIGHT) || in.keyPressed(keycode::RIGHT);
}
bool menuSelectPressed(const CInputState& in) {
  return in.buttonPressed(1) || in.buttonPressed(2) || in.keyPressed(keycode::ENTER);
}
bool menuBackPressed(const CInputState& in) {
  return in.buttonPressed(0) || in.buttonPressed(3) || in.keyPressed(keycode::ESCAPE);
}

}  // namespace

void navigateMenus(CInputState& input) {
  // Fixed order; every handler looks at the scene as the one before it left it.
  CMenuScreens& menus = *input.menus;
  if (menuUpPressed(input)) menus.moveUp();
  if (menuDownPressed(input)) menus.moveDown();
  if (menuLeftPressed(input)) menus.moveLeft();
  if (menuRightPressed(input)) menus.moveRight();
  if (menuSelectPressed(input)) menus.select();
  if (menuBackPressed(input)) menus.back();
}

void captureKey(CInputState& input) {
  CMenuScreens& menus = *input.menus;
  const int button = firstPressedButton(input);
  if (button != -1) {
    assignBinding(input.bindings, button, menus.captureRow);
    menus.capturing = 0;
  } else if (input.keyPressed(keycode::ESCAPE)) {
    menus.capturing = 0;  // cancelled: the binding keeps its value
  }
  // Otherwise the capture waits, with no time limit and the cursor keys ignored.
}

int firstPressedButton(const CInputState& input) {
  // The pad count is not consulted: without a pad the platform reports no button down.
  const int now = input.current;
  const int before = now ^ 1;
  for (int button = 0; button < kCapturableButtons; ++button) {
    if (input.buttons[now][button] != 0 && input.buttons[before][button] == 0) return button;
  }
  return -1;
}

void assignBinding(int32_t* bindings, int button, int row) {
  if (row < 0 || row >= kBindingCount) return;
  for (int j = 0; j < kBindingCount; ++j) {
    if (bindings[j] == button) {
      // Swap, so the button never ends up on two actions; j == row leaves everything alone.
      bindings[j] = bindings[row];
      bindings[row] = button;
      return;
    }
  }
  bindings[row] = button;
}
