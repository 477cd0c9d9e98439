// Keyboard and first-joypad snapshots, the held/pressed tests built on them, the two stick
// readings and the per-pass hand-over. Reads the machine only through the platform calls.
#include "input/input_state.h"

#include "menus/menu_screens.h"
#include "platform/platform.h"
#include "settings/config.h"

namespace {

constexpr int kStickFull = 1000;

bool validButton(int button) {
  return button >= 0 && button < kButtonCount;
}
bool validKey(int key) {
  return key >= 0 && key < 256;
}

// One axis of a stick taken over by a pair of keys: only one key of the pair down moves it.
void keyAxis(const CInputState& input, int negativeKey, int positiveKey, int& axis) {
  const bool negative = input.keyHeld(negativeKey);
  const bool positive = input.keyHeld(positiveKey);
  if (negative && !positive) axis = -kStickFull;
  if (positive && !negative) axis = kStickFull;
}

}  // namespace

void CInputState::create() {
  current = 0;
  windowActive = 0;
  hud = nullptr;
  fighter = nullptr;
  arms = nullptr;
  // Half 0 all up, so anything already down in the first pass counts as a fresh press.
  for (uint8_t& key : keys[0]) key = 0;
  for (uint8_t& button : buttons[0]) button = 0;
  padCount = GetJoypadNum();
}

void CInputState::update() {
  windowActive = GetWindowActiveFlag();
  padCount = GetJoypadNum();
  current = (current + 1) % 2;
  // Both devices are read even when they do not count; the tests look at the flags instead.
  GetHitKeyStateAll(reinterpret_cast<char*>(keys[current]));
  readButtons(current);

  if (config->scene == SCENE_PLAY) {
    flightControls(*this);
  } else if (config->scene == SCENE_KEYCONFIG && menus->capturing) {
    captureKey(*this);
  } else {
    navigateMenus(*this);
  }
}

void CInputState::readButtons(int half) {
  const unsigned mask = static_cast<unsigned>(GetJoypadInputState(DX_INPUT_PAD1));
  for (int button = 0; button < kButtonCount; ++button) {
    buttons[half][button] = static_cast<uint8_t>((mask >> platform::padMaskBit(button)) & 1u);
  }
}

void CInputState::readLeftStick(int& x, int& y) const {
  x = 0;
  y = 0;
  if (padCount != 0) {
    const int result = GetJoypadAnalogInput(&x, &y, DX_INPUT_PAD1);
    // A stick at rest lets the direction pad steer; the later test wins when both are held.
    if (result != -1 && x == 0 && y == 0) {
      if (buttonHeld(BUTTON_UP)) y = -kStickFull;
      if (buttonHeld(BUTTON_DOWN)) y = kStickFull;
      if (buttonHeld(BUTTON_LEFT)) x = -kStickFull;
      if (buttonHeld(BUTTON_RIGHT)) x = kStickFull;
    }
  }
  if (windowActive != 0) {
    keyAxis(*this, keycode::W, keycode::S, y);
    keyAxis(*this, keycode::A, keycode::D, x);
  }
}

void CInputState::readRightStick(int& x, int& y) const {
  x = 0;
  y = 0;
  if (padCount != 0) GetJoypadAnalogInputRight(&x, &y, DX_INPUT_PAD1);
  if (windowActive != 0) {
    keyAxis(*this, keycode::R, keycode::F, y);
    keyAxis(*this, keycode::Q, keycode::E, x);
  }
}

bool CInputState::buttonHeld(int button) const {
  return validButton(button) && padCount != 0 && buttons[current][button] != 0;
}

bool CInputState::buttonPressed(int button) const {
  return buttonHeld(button) && buttons[previous()][button] == 0;
}

bool CInputState::keyHeld(int key) const {
  return validKey(key) && windowActive != 0 && keys[current][key] != 0;
}

bool CInputState::keyPressed(int key) const {
  return keyHeld(key) && keys[previous()][key] == 0;
}
