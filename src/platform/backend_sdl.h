// The real machine: an SDL window, keyboard by scancode, the first game controller, the
// monotonic clock.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/window_placement.h"

namespace platform {

struct SdlOptions {
  WindowPlacement placement;     // how the window opens
  std::string screenshotFolder;  // where F12 saves pictures; empty: nowhere
};

class SdlBackendControls : public Backend {
 public:
  // The window's mode now, or as it was when the window closed.
  virtual WindowPlacement placement() const = 0;
};

std::unique_ptr<SdlBackendControls> makeSdlBackend(const SdlOptions& options = {});

}  // namespace platform
