// Any bytes as a config.ini and a replay script, run through the whole game: the menus, the key
// capture, the fighter, both arms and the cockpit display under whatever bindings, keys, pad
// buttons, sticks, lag and start clock they hold (the clock's wrap included). The input is the
// file's bytes, a line "%%", then the script; without that line it is all script and the game
// starts with no config.ini. The sanitizers watch every pass; the run must end normally, every
// state line must hold finite numbers only, and the first must show the bindings the file gave.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "replay/replay.h"
#include "replay/script.h"
#include "settings/config.h"

namespace {

// Passes a run may take in all, so that the fuzzer tries many scripts rather than a few long ones.
constexpr int kMaxPasses = 64;

void require(bool condition) {
  if (!condition) std::abort();
}

std::filesystem::path g_workDir;

void removeWorkDir() {
  std::error_code ignored;
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
  std::filesystem::remove_all(g_workDir, ignored);
}

// What stands between the bindings file and the script in an input.
constexpr std::string_view kSeparator = "\n%%\n";

// Puts the file's part of the input in place (or takes config.ini away) and returns the bindings
// the game should start with, as the state line shows them.
std::string placeConfig(std::string_view file, bool present) {
  std::remove("config.ini");
  CConfigIOBase holder;
  if (present) {
    std::ofstream("config.ini", std::ios::binary).write(file.data(), std::ssize(file));
    holder.readBytes(file.data(), std::min(file.size(), kMaxConfigBytes));
  }
  const auto config = parseConfig(holder);
  std::string shown = "\"bindings\":[";
  for (int i = 0; i < kBindingCount; ++i) {
    shown += (i ? "," : "") + std::to_string(config->bindings[i]);
  }
  return shown + "]";
}

}  // namespace

// The game reads img/ and writes config.ini where it runs: a folder of the fuzzer's own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantorel-fuzz-XXXXXX").string();
  require(mkdtemp(pattern.data()) != nullptr);
  g_workDir = pattern;
  std::filesystem::create_directory_symlink(std::filesystem::path(VANTOREL_SOURCE_DIR) / "img",
                                            g_workDir / "img");
  std::filesystem::current_path(g_workDir);
  std::atexit(removeWorkDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t separator = input.find(kSeparator);
  const bool hasConfig = separator != std::string_view::npos;
  const std::string_view file = hasConfig ? input.substr(0, separator) : std::string_view{};
  const std::string_view text = hasConfig ? input.substr(separator + kSeparator.size()) : input;
  std::istringstream in{std::string(text)};
  replay::Script script;
  std::string error;
  if (!replay::parseScript(in, script, error)) return 0;
  int left = kMaxPasses;
  for (replay::ScriptPass& pass : script.passes) {
    pass.count = std::min(pass.count, left);
    left -= pass.count;
  }
  const std::string bindings = placeConfig(file, hasConfig);
  std::ostringstream states;
  replay::Options options;
  options.state = &states;
  require(replay::run(script, options) == 0);
  const std::string lines = states.str();
  require(lines.find("nan") == std::string::npos && lines.find("inf") == std::string::npos);
  require(lines.empty() || lines.substr(0, lines.find('\n')).find(bindings) != std::string::npos);
  return 0;
}
