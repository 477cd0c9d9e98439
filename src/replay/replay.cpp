// The scripted run: the game's main loop with hooks that apply lag, save frames and print state.
#include "replay/replay.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "frame/frame.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "replay/state_line.h"

namespace replay {
namespace {

std::ostream& errorsOf(const Options& options) {
  return options.errors ? *options.errors : std::cerr;
}

// The frames folder, made if missing (with its parents); false where it cannot be had.
bool prepareFramesDir(const std::string& dir) {
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  return std::filesystem::is_directory(dir, ignored);
}

class ReplayHooks final : public PassHooks {
 public:
  ReplayHooks(platform::ScriptBackend& backend, const Options& options)
      : backend_(backend), options_(options) {}

  void beforeFrameWait() override { backend_.applyLag(); }

  void beforeFlip() override {
    const int64_t pass = backend_.passNumber();
    if (options_.framesDir.empty() || pass % options_.every != 0) return;
    char name[32];
    std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(pass));
    const std::string path = (std::filesystem::path(options_.framesDir) / name).string();
    if (platform::saveScreenPng(path)) return;
    // The first loss is named; the count of all of them comes at the end.
    if (framesLost_++ == 0)
      errorsOf(options_) << "vantorel-replay: cannot write frame '" << printable(path) << "'\n";
  }

  void afterFlip() override {
    if (options_.state) *options_.state << stateLine(backend_.passNumber(), GetNowCount()) << '\n';
  }

  int framesLost() const { return framesLost_; }

 private:
  platform::ScriptBackend& backend_;
  const Options& options_;
  int framesLost_ = 0;
};

// Hands the backend the passes of the script's lines as they are read.
class ReaderSource final : public platform::PassSource {
 public:
  explicit ReaderSource(ScriptReader& reader) : reader_(reader) {}
  bool next(platform::ScriptInput& input, int& count) override {
    ScriptPass pass;
    if (!reader_.next(pass)) return false;
    input = pass.input;
    count = pass.count;
    return true;
  }

 private:
  ScriptReader& reader_;
};

// The game's run on a backend with its passes set up.
int runOn(platform::ScriptBackend& backend, const Options& options) {
  platform::useBackend(&backend);
  platform::seedRandom(options.seed);
  ReplayHooks hooks(backend, options);
  const int code = runGame(&hooks);
  platform::useBackend(nullptr);
  bool lost = false;
  if (hooks.framesLost() > 0) {
    errorsOf(options) << "vantorel-replay: " << hooks.framesLost() << " frame(s) not written\n";
    lost = true;
  }
  if (options.state && !options.state->flush()) {
    errorsOf(options) << "vantorel-replay: cannot write the state lines\n";
    lost = true;
  }
  return code == 0 && lost ? kOutputLost : code;
}

// A recorded run names the seed it was played with; a seed chosen for the replay still wins.
Options withScriptSeed(const Options& options, bool hasSeed, uint32_t seed) {
  Options chosen = options;
  if (hasSeed && !options.seedChosen) chosen.seed = seed;
  return chosen;
}

bool framesDirReady(const Options& options) {
  if (options.framesDir.empty() || prepareFramesDir(options.framesDir)) return true;
  errorsOf(options) << "vantorel-replay: cannot make frames folder '"
                    << printable(options.framesDir) << "'\n";
  return false;
}

}  // namespace

int run(const Script& script, const Options& options) {
  if (!framesDirReady(options)) return kOutputLost;
  platform::ScriptBackend backend(script.startClock);
  for (const ScriptPass& pass : script.passes) backend.queue(pass.input, pass.count);
  return runOn(backend, withScriptSeed(options, script.hasSeed, script.seed));
}

int run(ScriptReader& reader, const Options& options) {
  ScriptPass first;
  const bool any = reader.next(first);  // reads the clock, if there is one
  if (!reader.error().empty()) return kScriptError;
  if (!framesDirReady(options)) return kOutputLost;
  platform::ScriptBackend backend(reader.startClock());
  if (any) backend.queue(first.input, first.count);
  ReaderSource source(reader);
  backend.setSource(&source);
  const int code = runOn(backend, withScriptSeed(options, reader.hasSeed(), reader.seed()));
  return reader.error().empty() ? code : kScriptError;
}

}  // namespace replay
