// Random play for a long stretch: whatever the stick does, the machine's record stays sound.
#include <cmath>
#include <random>
#include <string>

#include "fighter_rig.h"

namespace {

using Invariants = FighterRig;

std::string brokenInvariant(const CFighter& f) {
  const float values[] = {f.position.x,
                          f.position.y,
                          f.position.z,
                          f.velocity.x,
                          f.velocity.y,
                          f.velocity.z,
                          f.planarVelocity.x,
                          f.planarVelocity.z,
                          f.verticalVelocity.y,
                          f.heading,
                          f.roll,
                          f.pitch,
                          f.viewPitch,
                          f.boostSpeed,
                          f.currentSpeed};
  for (float v : values) {
    if (!std::isfinite(v)) return "a value is not finite";
  }
  if (f.position.y < 0) return "below the ground";
  if (f.airborne == 0 && (f.position.y != 0 || f.verticalVelocity.y != 0)) {
    return "on the ground but off it or moving vertically";
  }
  if (f.verticalVelocity.x != 0 || f.verticalVelocity.z != 0) return "vertical motion sideways";
  if (f.forward.y != 0) return "forward axis tilted";
  if (std::fabs(f.heading) > kPiF) return "heading outside [-pi, pi]";
  if (std::fabs(f.position.x) > 100000 || std::fabs(f.position.z) > 100000) return "left the arena";
  if (f.position.y > 200000) return "above the ceiling";
  if (f.boostSpeed < 0 || f.boostSpeed > 850) return "boost allowance out of range";
  if (std::fabs(f.lookPitch) > 30 || std::fabs(f.climbTilt) > 3) return "view pitch out of range";
  if (f.jumpRequest != 0) return "jump request outlived its step";
  if (f.airborne == 1 && f.boostMode != 0) return "air boost outlived its step";
  if (f.cameraPos.y != f.position.y + kEyeHeight) return "camera off the eye point";
  return "";
}

// A stick that mostly holds its position, sometimes jumps to a new one.
int drift(std::mt19937& rng, int current) {
  std::uniform_int_distribution<int> roll(0, 99);
  const int r = roll(rng);
  if (r < 85) return current;
  if (r < 92) return 0;
  if (r < 97) return r % 2 ? 1000 : -1000;
  return std::uniform_int_distribution<int>(-1000, 1000)(rng);
}

TEST_F(Invariants, HoldAfterEveryStepOfRandomPlay) {
  std::mt19937 rng(20261213);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> rarely(0, 199);
  std::uniform_real_distribution<float> anywhere(-99000, 99000);
  Commands c;
  int jumpHeldFor = 0;
  for (int i = 0; i < 100000; ++i) {
    c.forward = drift(rng, c.forward);
    c.strafe = drift(rng, c.strafe);
    c.turn = drift(rng, c.turn);
    c.look = drift(rng, c.look);
    // Jumps held for a while, as a player does; the controls' landing lock is honoured.
    if (jumpHeldFor == 0 && rarely(rng) == 0) jumpHeldFor = 1 + percent(rng);
    c.jump = jumpHeldFor > 0 && fighter.landingTime == 0;
    if (jumpHeldFor > 0) --jumpHeldFor;
    c.boost = -1;
    // Dash toggles come often just after touch-down, when the landing's motion still points down.
    const int toggleChance = fighter.landingTime != 0 ? 15 : 2;
    if (fighter.airborne == 0 && percent(rng) < toggleChance) c.boost = fighter.boostMode ^ 1;
    if (fighter.airborne == 1 && percent(rng) < 30) c.boost = 1;
    c.level = percent(rng) < 1;
    // Now and then carry the machine close to an edge or the ceiling to exercise the limits.
    if (i % 5000 == 4999) {
      fighter.position.x = percent(rng) < 50 ? 99995 : anywhere(rng);
      fighter.position.z = percent(rng) < 50 ? -99995 : anywhere(rng);
      if (fighter.airborne == 1) {  // climbing through the ceiling
        fighter.position.y = 199990;
        fighter.verticalVelocity.y = 10;
      }
    }
    step(c, 16);
    const std::string broken = brokenInvariant(fighter);
    ASSERT_EQ(broken, "") << "after step " << i;
  }
}

}  // namespace
