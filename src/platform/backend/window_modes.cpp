// Window modes: resizing, maximising, desktop full screen, and the letterboxed frame.
#include "platform/backend/window_modes.h"

#include <algorithm>

namespace platform {
namespace {

// Smallest window the player can drag it to: a quarter of the frame each way still shows the
// menus legibly enough to find the way out.
constexpr int kMinimumDivisor = 4;

bool isEnter(SDL_Scancode code) {
  return code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
}

// The DirectInput code the key table gives each Enter key.
int enterCode(SDL_Scancode code) {
  return code == SDL_SCANCODE_KP_ENTER ? 0x9C : 0x1C;
}

}  // namespace

FrameRect fitFrame(int outWidth, int outHeight, int frameWidth, int frameHeight) {
  FrameRect rect;
  if (outWidth <= 0 || outHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) return rect;
  // Compared as cross products so no rounding decides which side the bars go on.
  const bool widthBound = int64_t{outWidth} * frameHeight <= int64_t{outHeight} * frameWidth;
  if (widthBound) {
    rect.width = outWidth;
    rect.height = static_cast<int>((int64_t{outWidth} * frameHeight + frameWidth / 2) / frameWidth);
  } else {
    rect.height = outHeight;
    rect.width =
        static_cast<int>((int64_t{outHeight} * frameWidth + frameHeight / 2) / frameHeight);
  }
  rect.width = std::max(rect.width, 1);
  rect.height = std::max(rect.height, 1);
  rect.integerScale = rect.width % frameWidth == 0 && rect.height % frameHeight == 0 &&
                      rect.width / frameWidth == rect.height / frameHeight;
  rect.x = (outWidth - rect.width) / 2;
  rect.y = (outHeight - rect.height) / 2;
  return rect;
}

void WindowModes::begin(const WindowPlacement& start, int frameWidth, int frameHeight) {
  frameWidth_ = frameWidth;
  frameHeight_ = frameHeight;
  placement_ = start;
  const int minWidth = frameWidth / kMinimumDivisor;
  const int minHeight = frameHeight / kMinimumDivisor;
  if (placement_.width < minWidth || placement_.height < minHeight) {
    placement_.width = frameWidth;
    placement_.height = frameHeight;
  }
  heldEnter_ = SDL_SCANCODE_UNKNOWN;
  scaleMode_ = -1;
}

uint32_t WindowModes::createFlags() const {
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (placement_.maximized) flags |= SDL_WINDOW_MAXIMIZED;
  if (placement_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  return flags;
}

void WindowModes::attach(SDL_Window* window) {
  window_ = window;
  if (window_) {
    SDL_SetWindowMinimumSize(window_, frameWidth_ / kMinimumDivisor,
                             frameHeight_ / kMinimumDivisor);
  }
}

void WindowModes::detach() {
  placement_ = placement();
  window_ = nullptr;
}

bool WindowModes::onKey(const SDL_KeyboardEvent& key) {
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  const bool modeKey =
      key.keysym.scancode == SDL_SCANCODE_F11 || (alt && isEnter(key.keysym.scancode));
  if (key.type == SDL_KEYUP) {
    if (key.keysym.scancode == heldEnter_) heldEnter_ = SDL_SCANCODE_UNKNOWN;
    return modeKey;
  }
  if (!modeKey) return false;
  if (isEnter(key.keysym.scancode)) heldEnter_ = key.keysym.scancode;
  if (key.repeat == 0) toggleFullscreen();  // holding the keys toggles once
  return true;
}

void WindowModes::onWindowEvent(const SDL_WindowEvent& event) {
  if (!window_) return;
  const uint32_t flags = SDL_GetWindowFlags(window_);
  switch (event.event) {
    case SDL_WINDOWEVENT_MAXIMIZED:
      placement_.maximized = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
      placement_.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // Only the plain window's size is the player's choice; a full-screen or maximised one
      // has the desktop's. Without a window manager SDL also reports the desktop's size as the
      // window's just after full screen ends, though the window never had it.
      if ((flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) == 0 &&
          !isDesktopSize(event.data1, event.data2)) {
        placement_.width = event.data1;
        placement_.height = event.data2;
      }
      break;
    default:
      break;
  }
}

bool WindowModes::isDesktopSize(int width, int height) const {
  SDL_Rect desktop{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  return display >= 0 && SDL_GetDisplayBounds(display, &desktop) == 0 && desktop.w == width &&
         desktop.h == height;
}

void WindowModes::toggleFullscreen() {
  if (!window_) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
    placement_.fullscreen = !full;
  }
}

void WindowModes::maskKeys(uint8_t keys[256]) const {
  if (heldEnter_ != SDL_SCANCODE_UNKNOWN) keys[enterCode(heldEnter_)] = 0;
}

void WindowModes::present(SDL_Renderer* renderer, SDL_Texture* texture) {
  int outWidth = 0;
  int outHeight = 0;
  if (SDL_GetRendererOutputSize(renderer, &outWidth, &outHeight) != 0) {
    outWidth = frameWidth_;
    outHeight = frameHeight_;
  }
  const FrameRect fit = fitFrame(outWidth, outHeight, frameWidth_, frameHeight_);
  // Whole-number scales stay sharp; any other is filtered so the pixels do not shimmer unevenly.
  const int mode = fit.integerScale ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
  if (mode != scaleMode_ && SDL_SetTextureScaleMode(texture, static_cast<SDL_ScaleMode>(mode)) == 0)
    scaleMode_ = mode;
  const SDL_Rect dest{fit.x, fit.y, fit.width, fit.height};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &dest);
  SDL_RenderPresent(renderer);
}

WindowPlacement WindowModes::placement() const {
  WindowPlacement now = placement_;
  if (window_) {
    const uint32_t flags = SDL_GetWindowFlags(window_);
    now.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    now.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
  }
  return now;
}

}  // namespace platform
