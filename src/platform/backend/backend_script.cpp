// The scripted back end: passes come from a queue, time only moves when the game waits.
#include "platform/backend_script.h"

#include <cstdint>
#include <cstring>

namespace platform {

void ScriptBackend::queue(const ScriptInput& input, int count) {
  if (count > 0) batches_.push_back({input, count});
}

bool ScriptBackend::open(const WindowSetup&) {
  passNumber_ = 0;
  return true;
}

bool ScriptBackend::pumpEvents() {
  for (ScriptInput input; !closed_ && batches_.empty() && source_;) {
    int count = 0;
    if (!source_->next(input, count)) break;
    queue(input, count);
  }
  if (closed_ || batches_.empty()) {
    closed_ = true;
    current_ = ScriptInput{};
    return false;
  }
  Batch& batch = batches_.front();
  current_ = batch.input;
  if (--batch.remaining == 0) batches_.pop_front();
  ++passNumber_;
  return true;
}

// The clock wraps at 2^31 like the real one; the sum is taken in 64 bits so that it may pass
// INT_MAX on the way.
void ScriptBackend::sleepMs(int ms) {
  if (ms > 0) clock_ = static_cast<int>((int64_t{clock_} + ms) & 0x7FFFFFFF);
}

void ScriptBackend::readKeys(uint8_t keys[256]) {
  std::memcpy(keys, current_.keys.data(), current_.keys.size());
}

bool ScriptBackend::readPad(PadState& pad) {
  if (current_.pads <= 0) return false;
  pad.buttonMask = current_.buttonMask;
  pad.leftX = current_.leftX;
  pad.leftY = current_.leftY;
  pad.rightX = current_.rightX;
  pad.rightY = current_.rightY;
  return true;
}

}  // namespace platform
