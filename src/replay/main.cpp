// vantorel-replay: runs the game headless from a script, printing its state after every pass.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "replay/replay.h"
#include "replay/script.h"

namespace {

constexpr int kUsageError = 2;

int usage(const char* why) {
  std::fprintf(stderr,
               "vantorel-replay: %s\nusage: vantorel-replay [--state FILE] [--frames DIR] "
               "[--every N] [--seed N] [--quiet] SCRIPT\n",
               why);
  return kUsageError;
}

bool parsePositive(const char* text, unsigned long long max, unsigned long long& value) {
  char* end = nullptr;
  if (!text || !*text || *text == '-') return false;
  value = std::strtoull(text, &end, 10);
  return *end == '\0' && value <= max;
}

}  // namespace

int main(int argc, char** argv) {
  std::string statePath = "-";
  std::string scriptPath;
  replay::Options options;
  bool quiet = false;
  bool seedGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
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
      seedGiven = true;
      ++i;
    } else if (scriptPath.empty() && (arg == "-" || arg[0] != '-')) {
      scriptPath = arg;
    } else {
      return usage(("bad argument '" + arg + "'").c_str());
    }
  }
  if (scriptPath.empty()) return usage("no script given");

  replay::Script script;
  std::string error;
  std::ifstream file;
  if (scriptPath != "-") {
    file.open(scriptPath);
    if (!file) return usage(("cannot read script '" + scriptPath + "'").c_str());
  }
  std::istream& in = scriptPath == "-" ? std::cin : file;
  if (!replay::parseScript(in, script, error)) {
    std::fprintf(stderr, "vantorel-replay: %s: %s\n", scriptPath.c_str(), error.c_str());
    return kUsageError;
  }

  // A recorded run names its seed; --seed still chooses another.
  if (script.hasSeed && !seedGiven) options.seed = script.seed;

  std::ofstream stateFile;
  if (!quiet && statePath != "-") {
    stateFile.open(statePath, std::ios::binary);
    if (!stateFile) return usage(("cannot write state file '" + statePath + "'").c_str());
  }
  if (!quiet) options.state = statePath == "-" ? &std::cout : &stateFile;
  return replay::run(script, options);
}
