// Cost of a play pass on the scripted back end (its waits cost no real time): the whole pass
// (clear, input, the fighter's step, the 3D world, the fps meter and the flip) and the 3D world
// alone (camera, 802 grid lines and the marker), at the start position and airborne and banked.
#include <benchmark/benchmark.h>

#include "game_session.h"

#include "fighter/fighter.h"
#include "frame/frame.h"
#include "input/input_state.h"
#include "platform/platform.h"
#include "settings/config.h"
#include "view/world_view.h"

namespace {

class PlayGame : public GameSession {
 public:
  explicit PlayGame(bool airborneAndBanked) : GameSession(SCENE_PLAY) {
    platform::ScriptInput input;
    if (airborneAndBanked) {
      // Climb on the jets with the stick pushed right until the bank is full, then keep
      // flying that way: every pass stays airborne and banked.
      input.key(keycode::SPACE).key(keycode::D);
      for (int i = 0; i < 30; ++i) pass(input);
    }
    backend().setInput(input);
  }
};

void BM_PlayPass(benchmark::State& state) {
  PlayGame game(state.range(0) != 0);
  // Every pass starts from the same record, so a long run neither climbs out of sight of the
  // grid nor walks anywhere else.
  const CFighter start = *g_fighter;
  for (auto _ : state) {
    *g_fighter = start;
    runPass(nullptr);
  }
  state.counters["airborne"] = g_fighter->airborne;
}
BENCHMARK(BM_PlayPass)->Arg(0)->Arg(1)->ArgName("airborneBanked")->Unit(benchmark::kMicrosecond);

void BM_World(benchmark::State& state) {
  PlayGame game(state.range(0) != 0);
  for (auto _ : state) drawWorld(*g_fighter);
}
BENCHMARK(BM_World)->Arg(0)->Arg(1)->ArgName("airborneBanked")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
