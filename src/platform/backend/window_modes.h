// The game window's modes: a resizable window, maximised or not, and desktop full screen (F11 or
// Alt+Enter). The game always draws its own fixed-size frame; the SDL renderer scales it to the
// window with its aspect kept, bars on the sides that are left over.
#pragma once
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/window_placement.h"

namespace platform {

struct FrameRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool integerScale = false;  // each frame pixel is a whole square of output pixels
};

// Where a frame of frameWidth x frameHeight goes in an output of outWidth x outHeight: as large
// as fits with its aspect kept, centred. Where the output is a whole multiple of the frame, the
// scale is that whole number, so the pixels stay sharp squares.
FrameRect fitFrame(int outWidth, int outHeight, int frameWidth, int frameHeight);

// The window-mode half of the SDL back end: the keys that change the mode, the window's size
// and state as the player leaves them, and the scaled copy of the frame onto the window.
class WindowModes {
 public:
  void begin(const WindowPlacement& start, int frameWidth, int frameHeight);
  // What SDL_CreateWindow takes for this start.
  uint32_t createFlags() const;
  int createWidth() const { return placement_.width; }
  int createHeight() const { return placement_.height; }
  void attach(SDL_Window* window);
  void detach();

  // A key event; true when it was the mode key (F11, Alt+Enter), which the game never sees.
  bool onKey(const SDL_KeyboardEvent& key);
  void onWindowEvent(const SDL_WindowEvent& event);
  void toggleFullscreen();
  // Keys the game must not read: the Enter of an Alt+Enter until it is let go.
  void maskKeys(uint8_t keys[256]) const;

  // Clears the window and copies the texture holding the frame into its fitted place.
  void present(SDL_Renderer* renderer, SDL_Texture* texture);

  // The mode now (or, after detach, when the window closed).
  WindowPlacement placement() const;

 private:
  bool isDesktopSize(int width, int height) const;

  WindowPlacement placement_;
  SDL_Window* window_ = nullptr;
  int frameWidth_ = 1024;
  int frameHeight_ = 600;
  SDL_Scancode heldEnter_ = SDL_SCANCODE_UNKNOWN;
  int scaleMode_ = -1;  // the texture's last SDL_ScaleMode
};

}  // namespace platform
