// The replay script: one directive a line (clock, seed, pass, close), read into a list of passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <string_view>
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

// Reads a script a line at a time, handing out its passes one `pass` line at a time, so a script
// of any length runs in the same memory. A line longer than kMaxLineBytes is an error.
class ScriptReader {
 public:
  static constexpr size_t kMaxLineBytes = 64 * 1024;

  explicit ScriptReader(std::istream& in) : in_(in) {}

  // The passes of the next `pass` line; false at the end of the script, at `close`, or at a line
  // it does not understand (then error() names the line: "line 3: bad item 'foo=1'").
  bool next(ScriptPass& pass);
  // Reads the rest of the script, after a `close` too, only to find its errors; false at one.
  bool checkRest();

  // The `clock` reading and the `seed`; final once the first pass is out.
  int startClock() const { return startClock_; }
  bool hasSeed() const { return hasSeed_; }
  uint32_t seed() const { return seed_; }
  bool closed() const { return closed_; }
  const std::string& error() const { return error_; }

 private:
  // The next line, without its line feed; false at the end or on a line that is too long.
  bool readLine(std::string& line);
  // One line: false on an error; `got` tells whether it was a `pass` line.
  bool parseLine(const std::string& line, ScriptPass& pass, bool& got);
  // The number of a `seed` line; false unless it is one number from 0 to 2^32 - 1.
  bool readSeed(std::istringstream& words);
  bool fail(const std::string& what);

  std::istream& in_;
  std::string line_;
  int64_t lineNumber_ = 0;
  int startClock_ = platform::ScriptBackend::kDefaultClock;
  bool hasSeed_ = false;
  uint32_t seed_ = 1;
  bool passSeen_ = false;
  bool closed_ = false;
  std::string error_;
};

// Reads a whole script. On a line it does not understand it returns false with `error` naming
// the line ("line 3: unknown item 'foo=1'").
bool parseScript(std::istream& in, Script& script, std::string& error);

// `text` as it may be shown on a terminal: bytes outside printable ASCII (escape sequences, line
// ends, anything else a script or argument may hold) as \xNN, a backslash as \\, and at most
// kShownBytes of it.
std::string printable(std::string_view text);
inline constexpr size_t kShownBytes = 80;

// Key code of a key name of the script (ESCAPE, Q, ... RIGHT) or of a hex code ("0x39");
// -1 for anything else.
int parseKey(const std::string& word);

}  // namespace replay
