// Running scripts through the whole game and reading the state lines back.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "replay/script.h"

struct ReplayResult {
  int exitCode = 0;
  std::vector<std::string> lines;
};

inline ReplayResult runScript(const std::string& text, replay::Options options = {}) {
  std::istringstream in(text);
  replay::Script script;
  std::string error;
  ReplayResult result;
  if (!replay::parseScript(in, script, error)) {
    result.exitCode = 2;
    return result;
  }
  std::ostringstream state;
  options.state = &state;
  result.exitCode = replay::run(script, options);
  std::istringstream lines(state.str());
  for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
  return result;
}

// The number after "key": in a state line (the first such key).
inline double numberField(const std::string& line, const std::string& key) {
  const std::string needle = "\"" + key + "\":";
  const size_t at = line.find(needle);
  if (at == std::string::npos) return -12345;
  return std::strtod(line.c_str() + at + needle.size(), nullptr);
}

inline int intField(const std::string& line, const std::string& key) {
  return static_cast<int>(numberField(line, key));
}

// The text of the array after "key": ("[3,2,0]").
inline std::string arrayField(const std::string& line, const std::string& key) {
  const std::string needle = "\"" + key + "\":";
  const size_t at = line.find(needle);
  if (at == std::string::npos) return "";
  const size_t start = at + needle.size();
  return line.substr(start, line.find(']', start) - start + 1);
}
