// Keyboard and first-joypad sampling, one snapshot per pass with one pass of history, and the
// hand-over of each pass to the scene's consumer.
#pragma once

#include <cstdint>

struct CGameConfig;
class CMenuScreens;
class CHud;
class CFighter;
class CArms;

// DirectInput key codes of the keys the game reads.
namespace keycode {
constexpr int ESCAPE = 0x01;
constexpr int Q = 0x10, W = 0x11, E = 0x12, R = 0x13;
constexpr int Y = 0x15, U = 0x16, I = 0x17, O = 0x18, P = 0x19;
constexpr int ENTER = 0x1C;
constexpr int A = 0x1E, S = 0x1F, D = 0x20, F = 0x21, G = 0x22;
constexpr int J = 0x24, K = 0x25;
constexpr int LSHIFT = 0x2A;
constexpr int M = 0x32, COMMA = 0x33;
constexpr int SPACE = 0x39;
constexpr int UP = 0xC8, DOWN = 0xD0, LEFT = 0xCB, RIGHT = 0xCD;
}  // namespace keycode

// Button numbers 0..23 are pad buttons 1..24; 24..27 the direction pad.
constexpr int kButtonCount = 28;
constexpr int kCapturableButtons = 24;
constexpr int BUTTON_UP = 24, BUTTON_DOWN = 25, BUTTON_LEFT = 26, BUTTON_RIGHT = 27;

class CInputState {
 public:
  // Zeroes half 0 of both snapshots and takes the first joypad count.
  void create();
  // Samples this pass and hands it to the flight controls, the key capture or the menus.
  void update();
  void readButtons(int half);
  void readLeftStick(int& x, int& y) const;
  void readRightStick(int& x, int& y) const;

  // The held and pressed tests. A button number outside 0..27 (only a hand-edited config.ini
  // gives one) is a button that is never down.
  bool buttonHeld(int button) const;
  bool buttonPressed(int button) const;
  bool keyHeld(int key) const;
  bool keyPressed(int key) const;
  bool keyUp(int key) const { return !keyHeld(key); }
  bool bindingHeld(int index) const { return buttonHeld(bindings[index]); }
  bool bindingPressed(int index) const { return buttonPressed(bindings[index]); }

  uint8_t keys[2][256] = {};
  uint8_t buttons[2][kButtonCount] = {};
  int current = 0;
  int padCount = 0;
  int32_t* bindings = nullptr;
  int windowActive = 0;
  CHud* hud = nullptr;
  CFighter* fighter = nullptr;
  CArms* arms = nullptr;
  CMenuScreens* menus = nullptr;
  CGameConfig* config = nullptr;

 private:
  int previous() const { return current ^ 1; }
};

// Menu step of a pass outside play (no capture pending).
void navigateMenus(CInputState& input);
// Capture step of a pass on the key-configuration screen while a capture is pending.
void captureKey(CInputState& input);
// The lowest button 0..23 pressed this pass (down now, up before), or -1.
int firstPressedButton(const CInputState& input);
// Puts `button` into binding `row`, swapping with the binding that held it before.
void assignBinding(int32_t* bindings, int button, int row);
// The play step of a pass.
void flightControls(CInputState& input);
// Step of the flight controls that commands the two arm weapons and the status window.
void armControls(CInputState& input);
