// How the game window was left (full screen, maximised, its size), so the next run opens the
// same way.
#pragma once

namespace platform {

struct WindowPlacement {
  bool fullscreen = false;
  bool maximized = false;
  int width = 1024;  // of the window when neither full screen nor maximised
  int height = 600;
};

}  // namespace platform
