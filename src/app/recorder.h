// Recorded play: the real game's input written pass by pass as a replay script, so that
// vantorel-replay runs the same passes again with the same state and the same frames.
//
// The game is made to see time the way a replay does: the clock stands still through a pass and
// moves only when the game waits (by the time it asked for) and once a pass, after the pass's
// drawing, by the time the pass really took (the script's lag). Input is read once, when a pass
// starts. What the game sees is then exactly what the script says, and the frame pacing still
// follows the real clock: the waits last until real time catches up with the game's clock.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "frame/frame.h"
#include "platform/backend.h"

class Recorder final : public platform::Backend {
 public:
  // `out` is written as the run goes (buffered) and flushed when the window closes; not owned.
  Recorder(platform::Backend& real, std::FILE* out, uint32_t seed);

  // Called once a pass after its drawing: works out the pass's lag and writes its line.
  void endOfPassWork();
  // Flushes the last line; false when some of the script could not be written.
  bool finish();
  int passNumber() const { return passes_; }

  bool open(const platform::WindowSetup& setup) override;
  void close() override;
  bool pumpEvents() override;
  void present(const platform::Frame& frame) override { real_.present(frame); }
  int nowMs() override;
  void sleepMs(int ms) override;
  bool windowActive() override { return input_.active; }
  void readKeys(uint8_t keys[256]) override;
  int padCount() override { return input_.pads; }
  bool readPad(platform::PadState& pad) override;

 private:
  struct PassInput {
    std::array<uint8_t, 256> keys{};
    platform::PadState pad;
    int pads = 0;
    bool active = true;
    int lagMs = 0;
  };
  // Milliseconds of real time since open, the 31-bit clock's wrap taken into account.
  int64_t realElapsed();
  // The script's text for one pass's input into line_, without the count.
  void describe(const PassInput& input);
  void writePending();

  platform::Backend& real_;
  std::FILE* out_;
  uint32_t seed_;
  int startClock_ = 0;
  int lastReal_ = 0;
  int64_t realTotal_ = 0;
  int64_t gameElapsed_ = 0;  // how far the game's clock has moved since open
  PassInput input_;
  int passes_ = 0;
  // The line of the passes that ran with the same input, not yet written.
  std::array<char, 2048> pending_{};
  int pendingCount_ = 0;
  std::array<char, 2048> line_{};
  bool failed_ = false;
};

// Hooks of a played run: the recorder's end of each pass, and the state lines of --state.
class PlayHooks final : public PassHooks {
 public:
  PlayHooks(Recorder* recorder, std::FILE* states) : recorder_(recorder), states_(states) {}
  void beforeFrameWait() override;
  void afterFlip() override;
  bool statesLost() const { return statesLost_; }

 private:
  Recorder* recorder_;
  std::FILE* states_;
  int passes_ = 0;
  bool statesLost_ = false;
};
