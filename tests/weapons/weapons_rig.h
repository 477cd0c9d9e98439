// Test support for the weapons: chosen random draws in place of the platform's, and a scripted
// clock the pools read through GetNowCount.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <initializer_list>

#include "platform/backend_script.h"
#include "platform/platform.h"
#include "weapons/random_source.h"

// Feeds the given values, in order, to every random draw of the weapons while alive. A draw
// beyond the list, or a value above the draw's maximum, fails the test.
class ChosenRandom {
 public:
  ChosenRandom(std::initializer_list<int> values) : values_(values) {
    active_ = this;
    weapons::useRandomSource(&draw);
  }
  ~ChosenRandom() {
    weapons::useRandomSource(nullptr);
    active_ = nullptr;
  }
  ChosenRandom(const ChosenRandom&) = delete;
  ChosenRandom& operator=(const ChosenRandom&) = delete;

  void add(std::initializer_list<int> values) { values_.insert(values_.end(), values); }
  size_t left() const { return values_.size(); }

 private:
  static int draw(int max) {
    if (active_->values_.empty()) {
      ADD_FAILURE() << "more random draws than chosen values";
      return 0;
    }
    const int value = active_->values_.front();
    active_->values_.pop_front();
    EXPECT_LE(value, max) << "chosen value out of the draw's range";
    return value;
  }
  static inline ChosenRandom* active_ = nullptr;
  std::deque<int> values_;
};

// The scripted back end installed for the clock only (no window is opened), counting how often
// the clock is read: the pools promise one reading a frame, whatever they hold.
class ScriptedClock final : public platform::Backend {
 public:
  explicit ScriptedClock(int start = 1000000) : backend_(start) { platform::useBackend(this); }
  ~ScriptedClock() override { platform::useBackend(nullptr); }
  ScriptedClock(const ScriptedClock&) = delete;
  ScriptedClock& operator=(const ScriptedClock&) = delete;

  void set(int ms) { backend_.setClock(ms); }
  void advance(int ms) { backend_.setClock(backend_.nowMs() + ms); }
  int reads() const { return reads_; }

  bool open(const platform::WindowSetup& setup) override { return backend_.open(setup); }
  void close() override { backend_.close(); }
  bool pumpEvents() override { return backend_.pumpEvents(); }
  void present(const platform::Frame& frame) override { backend_.present(frame); }
  int nowMs() override {
    ++reads_;
    return backend_.nowMs();
  }
  void sleepMs(int ms) override { backend_.sleepMs(ms); }
  bool windowActive() override { return backend_.windowActive(); }
  void readKeys(uint8_t keys[256]) override { backend_.readKeys(keys); }
  int padCount() override { return backend_.padCount(); }
  bool readPad(platform::PadState& pad) override { return backend_.readPad(pad); }

 private:
  platform::ScriptBackend backend_;
  int reads_ = 0;
};

inline void expectNear(VECTOR actual, VECTOR expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline bool isFinite(VECTOR v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
