// The machine behind the platform calls: a real SDL window for the game, a scripted one for
// replays, tests and benchmarks. Exactly one back end is installed before DxLib_Init.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform {

// A finished frame as a back end is shown it: width x height pixels, 0xAARRGGBB words (not
// premultiplied) row after row without padding. Only a view: the pixels belong to the renderer
// and stay as they are until the next drawing call.
struct Frame {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;

  const uint32_t* row(int y) const { return pixels + static_cast<size_t>(y) * width; }
  uint32_t at(int x, int y) const { return row(y)[x]; }
};

// A pixel of a frame (or of any picture) put together and taken apart.
constexpr uint32_t packArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr uint32_t alphaOf(uint32_t p) {
  return p >> 24;
}
constexpr uint32_t redOf(uint32_t p) {
  return (p >> 16) & 0xFF;
}
constexpr uint32_t greenOf(uint32_t p) {
  return (p >> 8) & 0xFF;
}
constexpr uint32_t blueOf(uint32_t p) {
  return p & 0xFF;
}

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
  virtual void present(const Frame& frame) = 0;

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

// The back buffer as ScreenFlip would show it now, queued effects drawn; no pixels (0 x 0)
// outside DxLib_Init .. DxLib_End.
Frame screenFrame();
// Writes that frame as an 8-bit RGBA PNG (the replay's frames); false when it cannot be written.
bool saveScreenPng(const std::string& path);

// Random numbers behind GetRand: the same seed gives the same sequence on every machine.
void seedRandom(uint32_t seed);

}  // namespace platform
