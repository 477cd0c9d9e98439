// The scripted back end: no window, a simulated clock, input handed in pass by pass.
// Used by vantorel-replay, the tests and the benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "platform/backend.h"

namespace platform {

struct ScriptInput {
  std::array<uint8_t, 256> keys{};  // by DirectInput code
  int buttonMask = 0;               // see padMaskBit
  int leftX = 0, leftY = 0, rightX = 0, rightY = 0;
  int pads = 1;
  int active = 1;
  int lagMs = 0;

  ScriptInput& key(int code) {
    keys[static_cast<size_t>(code & 0xFF)] = 1;
    return *this;
  }
  ScriptInput& button(int number) {
    buttonMask |= 1 << padMaskBit(number);
    return *this;
  }
};

// Where passes come from once the queue runs dry: a script read while its passes run.
class PassSource {
 public:
  virtual ~PassSource() = default;
  // The next input and how many passes it lasts; false when there are no more.
  virtual bool next(ScriptInput& input, int& count) = 0;
};

class ScriptBackend final : public Backend {
 public:
  static constexpr int kDefaultClock = 1000000;
  explicit ScriptBackend(int startClock = kDefaultClock) : clock_(startClock) {}

  // Passes to run: each ProcessMessage takes the next queued input; when the queue is empty,
  // or the window was closed, ProcessMessage reports the window closed.
  void queue(const ScriptInput& input, int count = 1);
  // Asked for more passes whenever the queue is empty (not owned; null: none).
  void setSource(PassSource* source) { source_ = source; }
  void closeWindow() { closed_ = true; }
  // Replaces the input of the current pass (unit tests that drive one step by hand).
  void setInput(const ScriptInput& input) { current_ = input; }
  const ScriptInput& input() const { return current_; }
  // Passes begun so far; 64 bits, so that a run of any length counts right.
  int64_t passNumber() const { return passNumber_; }
  // Runs the queued `lag` of the current pass: called once per pass before the frame wait.
  void applyLag() { sleepMs(current_.lagMs); }
  void setClock(int ms) { clock_ = ms; }

  bool open(const WindowSetup& setup) override;
  void close() override {}
  bool pumpEvents() override;
  void present(const Frame&) override {}
  int nowMs() override { return clock_; }
  void sleepMs(int ms) override;
  bool windowActive() override { return current_.active != 0; }
  void readKeys(uint8_t keys[256]) override;
  int padCount() override { return current_.pads; }
  bool readPad(PadState& pad) override;

 private:
  struct Batch {
    ScriptInput input;
    int remaining;
  };
  std::deque<Batch> batches_;
  ScriptInput current_;
  int clock_;
  PassSource* source_ = nullptr;
  int64_t passNumber_ = 0;
  bool closed_ = false;
};

}  // namespace platform
