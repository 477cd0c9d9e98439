// The scripted run: the game's main loop with hooks that apply lag, save frames and print state.
#include "replay/replay.h"

#include <cstdio>
#include <filesystem>

#include "frame/frame.h"
#include "platform/platform.h"
#include "platform/surface.h"
#include "replay/state_line.h"

namespace replay {
namespace {

class ReplayHooks final : public PassHooks {
 public:
  ReplayHooks(platform::ScriptBackend& backend, const Options& options)
      : backend_(backend), options_(options) {}

  void beforeFrameWait() override { backend_.applyLag(); }

  void beforeFlip() override {
    const int pass = backend_.passNumber();
    if (options_.framesDir.empty() || pass % options_.every != 0) return;
    char name[32];
    std::snprintf(name, sizeof name, "%06d.png", pass);
    platform::encodePng((std::filesystem::path(options_.framesDir) / name).string(),
                        platform::backBuffer());
  }

  void afterFlip() override {
    if (options_.state) *options_.state << stateLine(backend_.passNumber(), GetNowCount()) << '\n';
  }

 private:
  platform::ScriptBackend& backend_;
  const Options& options_;
};

}  // namespace

int run(const Script& script, const Options& options) {
  if (!options.framesDir.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(options.framesDir, ignored);
  }
  platform::ScriptBackend backend(script.startClock);
  for (const ScriptPass& pass : script.passes) backend.queue(pass.input, pass.count);

  platform::useBackend(&backend);
  platform::seedRandom(options.seed);
  ReplayHooks hooks(backend, options);
  const int code = runGame(&hooks);
  platform::useBackend(nullptr);
  if (options.state) options.state->flush();
  return code;
}

}  // namespace replay
