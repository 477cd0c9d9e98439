// Running a script through the game's own main loop on the scripted back end.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "replay/script.h"

namespace replay {

struct Options {
  std::ostream* state = nullptr;  // null: no state lines
  std::string framesDir;          // empty: no frames saved
  int every = 1;
  uint32_t seed = 1;
};

// Runs the game on `script`; returns the game's exit code (0, or -1 when start-up fails).
int run(const Script& script, const Options& options);

}  // namespace replay
