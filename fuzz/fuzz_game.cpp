// Any bytes as a replay script, run through the whole game: the menus, the key capture, the
// fighter, both arms and the cockpit display under whatever keys, pad buttons, sticks, lag and
// start clock the script holds (the clock's wrap included). The sanitizers watch every pass; the
// run must end normally and every state line must hold finite numbers only.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "replay/replay.h"
#include "replay/script.h"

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
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  replay::Script script;
  std::string error;
  if (!replay::parseScript(in, script, error)) return 0;
  int left = kMaxPasses;
  for (replay::ScriptPass& pass : script.passes) {
    pass.count = std::min(pass.count, left);
    left -= pass.count;
  }
  std::remove("config.ini");  // every run starts from the default bindings
  std::ostringstream states;
  replay::Options options;
  options.state = &states;
  require(replay::run(script, options) == 0);
  const std::string lines = states.str();
  require(lines.find("nan") == std::string::npos && lines.find("inf") == std::string::npos);
  return 0;
}
