// A fighter on a scripted clock, stepped by hand with the commands a pass of the controls gives.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "fighter/fighter.h"
#include "platform/backend_script.h"

constexpr float kPiF = 3.14159265f;
constexpr float kDeg = 0.017453292f;
// Clock readings whose walking jitter is 0 (760 k + 380) and, dashing or flying, 0 too.
constexpr int kNoJitterClock = 760 * 2000 + 380;

struct Commands {
  int forward = 0;
  int strafe = 0;
  int turn = 0;
  int look = 0;
  int jump = 0;
  int boost = -1;  // -1 leaves boostMode as it is
  int level = 0;
};

class FighterRig : public ::testing::Test {
 protected:
  FighterRig() {
    platform::useBackend(&backend);
    backend.setClock(kNoJitterClock);
    fighter.reset();
  }
  ~FighterRig() override { platform::useBackend(nullptr); }

  // One update with these commands; the clock then moves on by `ms`.
  void step(const Commands& c = {}, int ms = 0) {
    fighter.forwardInput = c.forward;
    fighter.strafeInput = c.strafe;
    fighter.turnInput = c.turn;
    fighter.lookInput = c.look;
    if (c.jump) fighter.jumpRequest = 1;
    if (c.boost >= 0) fighter.boostMode = c.boost;
    if (c.level) fighter.levelRequest = 1;
    fighter.update();
    backend.setClock(backend.nowMs() + ms);
  }
  void steps(int count, const Commands& c = {}) {
    for (int i = 0; i < count; ++i) step(c);
  }
  // Airborne at height `y`, moving horizontally along +z at `speed` units per second.
  void flyAt(float y, float speed, float verticalPerSecond = 0.0f) {
    fighter.airborne = 1;
    fighter.position = VGet(0, y, 0);
    fighter.planarVelocity = VGet(0, 0, speed / 60.0f);
    fighter.verticalVelocity = VGet(0, verticalPerSecond / 60.0f, 0);
  }
  float planarSpeed() const {
    return 60.0f * std::sqrt(VDot(fighter.planarVelocity, fighter.planarVelocity));
  }
  float speedPerSecond(VECTOR v) const { return 60.0f * std::sqrt(VDot(v, v)); }

  platform::ScriptBackend backend;
  CFighter fighter;
};
