// The machine behind the platform calls: a real SDL window for the game, a scripted one for
// replays, tests and benchmarks. Exactly one back end is installed before DxLib_Init.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/surface.h"

namespace platform {

struct WindowSetup {
  int width = 1024;
  int height = 600;
  std::string title;     // UTF-8
  std::string iconPath;  // PNG, may be missing
};

struct PadState {
  int buttonMask = 0;  // bit layout of GetJoypadInputState
  int leftX = 0, leftY = 0, rightX = 0, rightY = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Opens the window; false when no display can be had (the reason goes to stderr).
  virtual bool open(const WindowSetup& setup) = 0;
  virtual void close() = 0;

  // Handles pending events; false once the window was closed. While the window is not the
  // active one the real back end holds here until it is active again (or closed).
  virtual bool pumpEvents() = 0;
  virtual void present(const Surface& frame) = 0;

  virtual int nowMs() = 0;
  // Lets `ms` milliseconds pass while keeping the events flowing.
  virtual void sleepMs(int ms) = 0;

  virtual bool windowActive() = 0;
  // One byte per DirectInput key code: 1 down, 0 up.
  virtual void readKeys(uint8_t keys[256]) = 0;
  virtual int padCount() = 0;
  // The first pad; false when there is none.
  virtual bool readPad(PadState& pad) = 0;
};

// Installs the back end used by every later platform call (not owned).
void useBackend(Backend* backend);
Backend* currentBackend();

// Random numbers behind GetRand: the same seed gives the same sequence on every machine.
void seedRandom(uint32_t seed);

}  // namespace platform
