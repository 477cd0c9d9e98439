// Recorded play: a run on a machine whose clock runs on by itself is written as a script, and the
// script replayed gives the same state after every pass and the same frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/recorder.h"
#include "input/input_state.h"
#include "platform/backend_script.h"
#include "platform/render/surface.h"
#include "replay/replay.h"
#include "replay/script.h"
#include "support/game_dir.h"

namespace {

uint64_t fingerprint(const platform::Frame& frame) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a over the pixels
  const size_t count = static_cast<size_t>(frame.width) * frame.height;
  for (size_t i = 0; i < count; ++i) hash = (hash ^ frame.pixels[i]) * 1099511628211ull;
  return hash;
}

// A stand-in for the real machine: its clock runs while a pass works (by each pass's own amount)
// and oversleeps every wait by a millisecond, as a busy desktop does.
class RunningClockMachine final : public platform::Backend {
 public:
  struct Pass {
    platform::ScriptInput input;
    int workMs;
  };
  // Near the 31-bit wrap, so the recording crosses it.
  static constexpr int64_t kStart = 0x7FFFFFFF - 700;
  explicit RunningClockMachine(std::vector<Pass> passes) : passes_(std::move(passes)) {}

  bool open(const platform::WindowSetup&) override { return true; }
  void close() override {}
  bool pumpEvents() override {
    if (next_ >= passes_.size()) return false;
    current_ = passes_[next_++];
    clock_ += current_.workMs;
    return true;
  }
  // A fingerprint of every frame shown, by pass.
  void present(const platform::Frame& frame) override { shown_.push_back(fingerprint(frame)); }
  const std::vector<uint64_t>& shown() const { return shown_; }
  int nowMs() override { return clock_ & 0x7FFFFFFF; }
  int64_t elapsed() const { return clock_ - kStart; }
  void sleepMs(int ms) override { clock_ += ms + 1; }
  bool windowActive() override { return current_.input.active != 0; }
  void readKeys(uint8_t keys[256]) override {
    for (int i = 0; i < 256; ++i) keys[i] = current_.input.keys[static_cast<size_t>(i)];
  }
  int padCount() override { return current_.input.pads; }
  bool readPad(platform::PadState& pad) override {
    if (current_.input.pads == 0) return false;
    pad.buttonMask = current_.input.buttonMask;
    pad.leftX = current_.input.leftX;
    pad.leftY = current_.input.leftY;
    return true;
  }

 private:
  std::vector<Pass> passes_;
  std::vector<uint64_t> shown_;
  size_t next_ = 0;
  Pass current_{};
  int64_t clock_ = kStart;
};

// Text written to a FILE*, read back as a string.
class MemoryFile {
 public:
  MemoryFile() : file_(open_memstream(&data_, &size_)) {}
  ~MemoryFile() {
    if (file_) std::fclose(file_);
    std::free(data_);
  }
  std::FILE* get() const { return file_; }
  std::string text() {
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};

std::vector<RunningClockMachine::Pass> playedPasses() {
  using platform::ScriptInput;
  std::vector<RunningClockMachine::Pass> passes;
  auto add = [&](int count, ScriptInput input, int workMs) {
    for (int i = 0; i < count; ++i) passes.push_back({input, workMs + i % 3});
  };
  add(3, ScriptInput{}, 2);
  add(2, ScriptInput{}.key(keycode::ENTER), 4);  // start play
  add(20, ScriptInput{}.key(keycode::W), 3);
  add(4, ScriptInput{}.key(keycode::W).key(keycode::SPACE), 25);  // late passes while jumping
  ScriptInput pad;
  pad.pads = 2;
  pad.button(5);  // right shoulder: the right arm fires
  pad.leftX = -300;
  pad.leftY = 1000;
  add(30, pad, 5);
  ScriptInput away;
  away.active = 0;
  away.pads = 0;
  add(2, away, 200);
  add(10, ScriptInput{}.key(keycode::J), 1);
  return passes;
}

TEST(Recorder, ARecordedRunReplaysToTheSameStateLines) {
  GameDir dir(VANTOREL_SOURCE_DIR);
  RunningClockMachine machine(playedPasses());
  MemoryFile recording;
  MemoryFile played;
  Recorder recorder(machine, recording.get(), 77);
  PlayHooks hooks(&recorder, played.get());
  platform::useBackend(&recorder);
  platform::seedRandom(77);
  ASSERT_EQ(runGame(&hooks), 0);
  platform::useBackend(nullptr);
  ASSERT_TRUE(recorder.finish());

  const std::string script = recording.text();
  EXPECT_NE(script.find("seed 77\n"), std::string::npos) << script;
  EXPECT_NE(script.find(" lag="), std::string::npos) << script;
  EXPECT_NE(script.find(" active=0"), std::string::npos) << script;
  EXPECT_NE(script.find(" pads=2"), std::string::npos) << script;

  std::istringstream in(script);
  replay::Script parsed;
  std::string error;
  ASSERT_TRUE(replay::parseScript(in, parsed, error)) << error << "\n" << script;
  ASSERT_TRUE(parsed.hasSeed);
  replay::Options options;
  options.seed = parsed.seed;
  std::ostringstream replayed;
  options.state = &replayed;
  options.framesDir = (dir.path() / "frames").string();
  options.every = 7;
  ASSERT_EQ(replay::run(parsed, options), 0);
  // The same frames: every seventh pass's, saved by the replay, against what the run showed.
  for (size_t pass = 7; pass <= machine.shown().size(); pass += 7) {
    char name[16];
    std::snprintf(name, sizeof name, "%06zu.png", pass);
    platform::Surface frame;
    ASSERT_TRUE(platform::decodePng((dir.path() / "frames" / name).string(), frame)) << name;
    EXPECT_EQ(fingerprint(platform::frameOf(frame)), machine.shown()[pass - 1])
        << "frame of pass " << pass;
  }

  const std::string original = played.text();
  EXPECT_EQ(std::count(original.begin(), original.end(), '\n'), 71);
  EXPECT_EQ(replayed.str(), original);
  // The run did what the input asked: it went into play.
  EXPECT_NE(original.find("\"scene\":4"), std::string::npos);
  // The game's clock kept up with the machine's through the late passes: it ends within a
  // pass's wait of it (the last pass's oversleep and the closing pump's check aside).
  const std::string last = original.substr(original.rfind("{\"pass\""));
  const int64_t gameClock = std::atoll(last.c_str() + last.find("\"clock\":") + 8);
  const int64_t gameElapsed = (gameClock - RunningClockMachine::kStart) & 0x7FFFFFFF;
  EXPECT_LE(machine.elapsed() - gameElapsed, 16) << last.substr(0, 40);
  EXPECT_GE(machine.elapsed() - gameElapsed, 0);
}

}  // namespace
