// vantorel-replay: runs the game headless from a script, printing its state after every pass.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <istream>
#include <string>

#include "replay/replay.h"
#include "replay/script.h"
#include "replay/script_file.h"

namespace {

// Also the exit code when the script cannot be opened or the state file cannot be written, since
// both of those end through usage().
constexpr int kUsageError = 2;

int usage(const char* why) {
  std::fprintf(stderr,
               "vantorel-replay: %s\nusage: vantorel-replay [--state FILE] [--frames DIR] "
               "[--every N] [--seed N] [--quiet] SCRIPT\n",
               why);
  return kUsageError;
}

// Zero passes despite the name, so --every tests for it separately while --seed accepts it. A
// leading minus is refused up front because strtoull would negate and wrap it instead of failing.
bool parsePositive(const char* text, unsigned long long max, unsigned long long& value) {
  char* end = nullptr;
  if (!text || !*text || *text == '-') return false;
  value = std::strtoull(text, &end, 10);
  // Text left over fails the first test: "12x" stops at the x. Too many digits make strtoull
  // return its largest value, which is above both limits used here.
  return *end == '\0' && value <= max;
}

void reportScriptError(const replay::ScriptReader& reader, const replay::ScriptFile& file,
                       const std::string& shownPath) {
  if (file.failed()) {
    std::fprintf(stderr, "vantorel-replay: cannot read script '%s'\n", shownPath.c_str());
  } else {
    std::fprintf(stderr, "vantorel-replay: %s: %s\n", shownPath.c_str(), reader.error().c_str());
  }
}

// Reads the whole script once for its errors; false (reported) at the first.
bool scriptReadable(replay::ScriptReader& check, const replay::ScriptFile& file,
                    const std::string& shownPath) {
  // The passes are thrown away; reading them is what brings errors out, and checkRest() must come
  // after the last one.
  for (replay::ScriptPass pass; check.next(pass);) {
  }
  if (check.checkRest() && !file.failed()) return true;
  reportScriptError(check, file, shownPath);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string statePath = "-";
  std::string scriptPath;
  replay::Options options;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Null after the last argument, so an option missing its value matches no branch and is
    // reported as a bad argument. So is "--every 0".
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    unsigned long long number = 0;
    if (arg == "--quiet") {
      quiet = true;
    } else if (arg == "--state" && value) {
      statePath = value;
      ++i;
    } else if (arg == "--frames" && value) {
      options.framesDir = value;
      ++i;
    } else if (arg == "--every" && parsePositive(value, 1000000, number) && number > 0) {
      options.every = static_cast<int>(number);
      ++i;
    } else if (arg == "--seed" && parsePositive(value, 0xFFFFFFFFull, number)) {
      options.seed = static_cast<uint32_t>(number);
      options.seedChosen = true;
      // Steps over the value, which would otherwise be taken for the script path or a bad
      // argument.
      ++i;
    } else if (scriptPath.empty() && (arg == "-" || arg[0] != '-')) {
      scriptPath = arg;
    } else {
      return usage(("bad argument '" + replay::printable(arg) + "'").c_str());
    }
  }
  if (scriptPath.empty()) return usage("no script given");

  replay::ScriptFile file;
  std::string why;
  const std::string shownPath = replay::printable(scriptPath);
  if (!file.open(scriptPath, why)) {
    return usage(("cannot read script '" + shownPath + "': " + why).c_str());
  }
  std::istream in(&file);
  // A script that can be read twice is checked whole first, so a line it does not understand
  // stops it before the game starts; one from a pipe is checked as its passes run.
  if (file.rewind()) {
    replay::ScriptReader check(in);
    if (!scriptReadable(check, file, shownPath)) return replay::kScriptError;
    // The check has used up the input; the reader that drives the game needs it from the start
    // again.
    file.rewind();
  }

  // Declared out here because options.state keeps a pointer to it throughout the run.
  std::ofstream stateFile;
  if (!quiet && statePath != "-") {
    stateFile.open(statePath, std::ios::binary);
    if (!stateFile) {
      return usage(("cannot write state file '" + replay::printable(statePath) + "'").c_str());
    }
  }
  if (!quiet) options.state = statePath == "-" ? &std::cout : &stateFile;
  replay::ScriptReader reader(in);
  const int code = replay::run(reader, options);
  // Script errors met during the run are printed only here, and they replace whatever code the
  // game returned.
  if (!reader.error().empty() || file.failed()) {
    reportScriptError(reader, file, shownPath);
    return replay::kScriptError;
  }
  return code;
}
