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
  bool seedChosen = false;         // set: `seed` wins over the script's seed line
  std::ostream* errors = nullptr;  // where lost output is reported; null: standard error
};

// The exit code of a run that could not write all it was asked to: a frames folder that cannot
// be made stops it before the game starts; a frame or state line lost later lets the game run on
// to its normal end (config.ini is still saved), then reports it.
inline constexpr int kOutputLost = 2;

// The exit code of a script that cannot be read or has a line the reader does not understand.
inline constexpr int kScriptError = 2;

// Runs the game on `script`; returns the game's exit code (0, or -1 when start-up fails), or
// kOutputLost.
int run(const Script& script, const Options& options);
// The same, reading the script as its passes run: the lines up to the first `pass` before the
// game starts, each later one when its passes are due. A line it does not understand before the
// first pass stops the run before the game starts; a later one ends the game there as the end of
// the script would. Either way the result is kScriptError and reader.error() says why.
int run(ScriptReader& reader, const Options& options);

}  // namespace replay
