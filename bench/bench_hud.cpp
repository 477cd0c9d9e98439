// Cost of the cockpit display: its draw alone, and a whole play pass with it (input, the
// fighter's step, the world, the display, the meter and the flip) on the scripted back end.
#include <benchmark/benchmark.h>

#include "game_session.h"

#include "frame/frame.h"
#include "hud/hud.h"
#include "platform/platform.h"
#include "settings/config.h"

namespace {

class PlayGame : public GameSession {
 public:
  PlayGame() : GameSession(SCENE_PLAY) {}
};

// A climbing bank: every gauge away from its rest, thrust on, both weapon panels drawn.
void feedClimbingBank(CHud& hud) {
  hud.setHeadingReading(0.6f);
  hud.setSpeedReading(262.0f);
  hud.setAltitudeReading(25.5f);
  hud.setRollReading(-0.3f);
  hud.setPitchReading(27.0f);
  hud.signalThrusters();
}

void BM_CockpitDraw(benchmark::State& state) {
  PlayGame game;
  for (auto _ : state) {
    feedClimbingBank(*g_hud);
    ClearDrawScreen();
    g_hud->draw();
    game.backend().sleepMs(16);
  }
}
BENCHMARK(BM_CockpitDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_PlayPass(benchmark::State& state) {
  PlayGame game;
  // Flying forward and banked: jets held, stick ahead and right, turning and looking up.
  platform::ScriptInput input;
  input.key(0x39);  // space: the jets
  input.leftX = 900;
  input.leftY = -1000;
  input.rightX = 400;
  input.rightY = -300;
  game.backend().setInput(input);
  for (auto _ : state) runPass(nullptr);
  state.counters["roll"] = g_hud->gauges->ladder->rollShown;
}
BENCHMARK(BM_PlayPass)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
