// Any bytes as a replay script: it is read or refused with a message naming a line, and what is
// read stays within the ranges the runner relies on.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "replay/script.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool within(int value, int low, int high) {
  return value >= low && value <= high;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  replay::Script script;
  std::string error;
  if (!replay::parseScript(in, script, error)) {
    require(error.rfind("line ", 0) == 0);
    return 0;
  }
  require(error.empty());
  require(within(script.startClock, 0, 0x7FFFFFFF));
  for (const replay::ScriptPass& pass : script.passes) {
    require(within(pass.count, 0, 100000000));
    const platform::ScriptInput& input = pass.input;
    for (const int axis : {input.leftX, input.leftY, input.rightX, input.rightY}) {
      require(within(axis, -1000, 1000));
    }
    require(within(input.pads, 0, 16) && within(input.active, 0, 1));
    require(within(input.lagMs, 0, 1000000));
  }
  return 0;
}
