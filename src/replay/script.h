// The replay script: one directive a line (clock, seed, pass, close), read into a list of passes.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "platform/backend_script.h"

namespace replay {

struct ScriptPass {
  platform::ScriptInput input;
  int count = 1;
};

struct Script {
  int startClock = platform::ScriptBackend::kDefaultClock;
  std::vector<ScriptPass> passes;
  bool closed = false;   // a `close` line: passes after it never run
  bool hasSeed = false;  // a `seed` line: the random seed the run was recorded with
  uint32_t seed = 1;
};

// Reads a whole script. On a line it does not understand it returns false with `error` naming
// the line ("line 3: unknown item 'foo=1'").
bool parseScript(std::istream& in, Script& script, std::string& error);

// Key code of a key name of the script (ESCAPE, Q, ... RIGHT) or of a hex code ("0x39");
// -1 for anything else.
int parseKey(const std::string& word);

}  // namespace replay
