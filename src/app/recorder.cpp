// Recording the real game's input as a replay script.
#include "app/recorder.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "platform/platform.h"
#include "replay/state_line.h"

namespace {

// The longest lag a script line may carry. A longer one (a game held for half an hour behind
// another window) is cut to it, and the game's clock simply does not count the rest.
constexpr int64_t kMaxLagMs = 1000000;
constexpr int kClockMask = 0x7FFFFFFF;
constexpr int kButtonNumbers = 28;
constexpr int kMaxPads = 16;

// Appends formatted text to a fixed line; past its end the text is cut (it cannot be: a line
// of every key and button down is under half the room).
[[gnu::format(printf, 3, 4)]] void append(std::array<char, 2048>& line, size_t& used,
                                          const char* format, ...) {
  if (used >= line.size()) return;
  std::va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line.data() + used, line.size() - used, format, args);
  va_end(args);
  if (n > 0) used = std::min(line.size() - 1, used + static_cast<size_t>(n));
}

}  // namespace

Recorder::Recorder(platform::Backend& real, std::FILE* out, uint32_t seed)
    : real_(real), out_(out), seed_(seed) {}

bool Recorder::open(const platform::WindowSetup& setup) {
  if (!real_.open(setup)) return false;
  startClock_ = real_.nowMs() & kClockMask;
  lastReal_ = startClock_;
  realTotal_ = 0;
  gameElapsed_ = 0;
  passes_ = 0;
  if (std::fprintf(out_, "# recorded by vantorel\nseed %u\nclock %d\n", seed_, startClock_) < 0)
    failed_ = true;
  return true;
}

void Recorder::close() {
  finish();
  real_.close();
}

int64_t Recorder::realElapsed() {
  const int now = real_.nowMs() & kClockMask;
  realTotal_ += (now - lastReal_) & kClockMask;
  lastReal_ = now;
  return realTotal_;
}

bool Recorder::pumpEvents() {
  if (!real_.pumpEvents()) return false;
  // The pass's input, read once: the game sees it unchanged until the next pass starts.
  real_.readKeys(input_.keys.data());
  input_.active = real_.windowActive();
  input_.pad = platform::PadState{};
  const bool pad = real_.readPad(input_.pad);
  // A pad that is counted but cannot be read reads as no pad at all, as a script can say.
  input_.pads = pad ? std::clamp(real_.padCount(), 1, kMaxPads) : 0;
  if (!pad) input_.pad = platform::PadState{};
  ++passes_;
  return true;
}

int Recorder::nowMs() {
  return static_cast<int>((startClock_ + gameElapsed_) & kClockMask);
}

void Recorder::sleepMs(int ms) {
  if (ms > 0) gameElapsed_ += ms;
  const int64_t ahead = gameElapsed_ - realElapsed();
  real_.sleepMs(static_cast<int>(std::clamp<int64_t>(ahead, 0, kMaxLagMs)));
}

void Recorder::readKeys(uint8_t keys[256]) {
  std::memcpy(keys, input_.keys.data(), input_.keys.size());
}

bool Recorder::readPad(platform::PadState& pad) {
  if (input_.pads == 0) return false;
  pad = input_.pad;
  return true;
}

void Recorder::endOfPassWork() {
  const int64_t behind = realElapsed() - gameElapsed_;
  input_.lagMs = static_cast<int>(std::clamp<int64_t>(behind, 0, kMaxLagMs));
  gameElapsed_ += input_.lagMs;
  // Real time the script cannot carry is forgotten, so the passes after it are not all late.
  if (behind > kMaxLagMs) realTotal_ -= behind - kMaxLagMs;
  describe(input_);
  if (pendingCount_ > 0 && std::strcmp(line_.data(), pending_.data()) == 0) {
    ++pendingCount_;
    return;
  }
  writePending();
  pending_ = line_;
  pendingCount_ = 1;
}

void Recorder::describe(const PassInput& input) {
  size_t used = 0;
  line_[0] = '\0';
  const char* separator = " key=";
  for (int code = 0; code < 256; ++code) {
    if (input.keys[static_cast<size_t>(code)] == 0) continue;
    append(line_, used, "%s0x%02X", separator, code);
    separator = ",";
  }
  separator = " button=";
  for (int number = 0; number < kButtonNumbers; ++number) {
    if ((input.pad.buttonMask & (1 << platform::padMaskBit(number))) == 0) continue;
    append(line_, used, "%s%d", separator, number);
    separator = ",";
  }
  if (input.pad.leftX != 0 || input.pad.leftY != 0)
    append(line_, used, " lstick=%d,%d", input.pad.leftX, input.pad.leftY);
  if (input.pad.rightX != 0 || input.pad.rightY != 0)
    append(line_, used, " rstick=%d,%d", input.pad.rightX, input.pad.rightY);
  if (input.pads != 1) append(line_, used, " pads=%d", input.pads);
  if (!input.active) append(line_, used, " active=0");
  if (input.lagMs != 0) append(line_, used, " lag=%d", input.lagMs);
}

void Recorder::writePending() {
  if (pendingCount_ == 0) return;
  const int written = pendingCount_ == 1
                          ? std::fprintf(out_, "pass%s\n", pending_.data())
                          : std::fprintf(out_, "pass %d%s\n", pendingCount_, pending_.data());
  if (written < 0) failed_ = true;
  pendingCount_ = 0;
}

bool Recorder::finish() {
  writePending();
  if (std::fflush(out_) != 0 || std::ferror(out_)) failed_ = true;
  return !failed_;
}

void PlayHooks::beforeFrameWait() {
  if (recorder_) recorder_->endOfPassWork();
}

void PlayHooks::afterFlip() {
  ++passes_;
  if (!states_) return;
  // Only for bug reports and tests: the state line is built as text every pass.
  const std::string line = replay::stateLine(passes_, GetNowCount());
  if (std::fprintf(states_, "%s\n", line.c_str()) < 0) statesLost_ = true;
}
