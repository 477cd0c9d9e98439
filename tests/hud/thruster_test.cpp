// The thruster overlay of the machine diagram: it fades in over 200 ms while the fighter
// thrusts and out over 200 ms once a frame passes without the signal.
#include <vector>

#include "hud_rig.h"

namespace {

class Thruster : public HudRig {
 protected:
  CStatusPanel& panel() { return *hud->statusPanel; }

  // The overlay's alpha after each frame: `thrusting[i]` says whether the fighter signalled in
  // the step before frame i; frames come every `frameMs`.
  std::vector<int> run(const std::vector<int>& thrusting, int frameMs = 16) {
    std::vector<int> alphas;
    for (const int thrust : thrusting) {
      if (thrust) hud->signalThrusters();
      panel().fadeStep();
      alphas.push_back(panel().thrusterAlpha);
      advance(frameMs);
    }
    return alphas;
  }
};

TEST_F(Thruster, FadesInOverTwoHundredMillisecondsAndHolds) {
  const std::vector<int> alphas = run(std::vector<int>(16, 1));
  // trunc(e / 200 * 0.8 * 255) at e = 0, 16, 32, ...; full 204 from 208 ms on.
  EXPECT_EQ(alphas[0], 0);
  EXPECT_EQ(alphas[1], 16);
  EXPECT_EQ(alphas[2], 32);
  EXPECT_EQ(alphas[12], 195);
  EXPECT_EQ(alphas[13], 204);
  EXPECT_EQ(alphas[15], 204);
  EXPECT_EQ(panel().fadeDirection, 0);
}

TEST_F(Thruster, FadesOutWhenTheSignalStops) {
  run(std::vector<int>(20, 1));
  const std::vector<int> alphas = run(std::vector<int>(15, 0));
  EXPECT_EQ(alphas[0], 204);
  EXPECT_EQ(alphas[1], 187);
  EXPECT_EQ(alphas[12], 8);
  EXPECT_EQ(alphas[13], 0);
  EXPECT_EQ(panel().fadeDirection, 0);
}

TEST_F(Thruster, SingleFrameOfThrustShowsZeroSixteenZero) {
  EXPECT_EQ(run({1, 0, 0, 0}), (std::vector<int>{0, 16, 0, 0}));
}

TEST_F(Thruster, ChangeMidFadeReversesFromTheAlphaReached) {
  const std::vector<int> alphas = run({1, 1, 1, 1, 1, 1, 0, 0, 0});
  // In over 0..96 ms; at 96 ms the signal is gone and the fade turns round from the alpha of
  // 96 ms, then runs back down the same way.
  EXPECT_EQ(alphas, (std::vector<int>{0, 16, 32, 48, 65, 81, 97, 81, 65}));
}

TEST_F(Thruster, FadesOutBehindThePauseMenuWithoutNewSignals) {
  // Play: the fighter thrusts each step; pause: the display is drawn, the simulation is not.
  run(std::vector<int>(20, 1));
  EXPECT_EQ(panel().thrusterAlpha, 204);
  const std::vector<int> paused = run(std::vector<int>(14, 0));
  EXPECT_EQ(paused.back(), 0);
}

TEST_F(Thruster, LateFrameAtAChangeOfThrustStaysInRange) {
  // The fade-in is still marked as running when a frame arrives 300 ms late and thrust has
  // stopped: the fade-out starts from full, not from beyond it.
  run({1});
  advance(300);
  const std::vector<int> alphas = run({0, 0});
  EXPECT_EQ(alphas[0], 204);
  EXPECT_EQ(alphas[1], 187);
  // And the other way round: a late frame during a fade-out with thrust back on.
  run(std::vector<int>(20, 0));
  run({1, 1, 1, 0});
  advance(400);
  EXPECT_EQ(run({1}), (std::vector<int>{0}));
}

TEST_F(Thruster, FadeAndItsReversalAcrossTheClockWrap) {
  backend.setClock(0x7FFFFFFF - 19);
  // In for 32 ms with the clock wrapping between the second and third frames, then back out.
  EXPECT_EQ(run({1, 1, 0, 0}), (std::vector<int>{0, 16, 32, 16}));
}

TEST_F(Thruster, OverlayIsDrawnOnlyWhileItsAlphaIsNotZero) {
  // A solid stand-in for the overlay, under an empty diagram.
  hud->statusPanel->thrusterImage = solidImage(4, 4, 0xFFFF0000u);
  hud->statusPanel->machineImage = -1;
  drawFrame();
  EXPECT_EQ(pixel(817, 39), 0xFF000000u);
  advance(16);
  hud->signalThrusters();
  drawFrame();
  advance(16);
  hud->signalThrusters();
  drawFrame();
  EXPECT_EQ(hud->statusPanel->thrusterAlpha, 16);
  EXPECT_EQ(platform::redOf(pixel(817, 39)), 16u);
}

}  // namespace
