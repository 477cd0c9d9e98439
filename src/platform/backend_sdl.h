// The real machine: an SDL window, keyboard by scancode, the first game controller, the
// monotonic clock.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform {

std::unique_ptr<Backend> makeSdlBackend();

}  // namespace platform
