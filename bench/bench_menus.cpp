// Cost of one whole main-loop pass on the menu screens: clear, input, the screen's drawing,
// the fps meter and the flip, on the scripted back end (its waits cost no real time).
#include <benchmark/benchmark.h>

#include "game_session.h"

#include "frame/frame.h"
#include "input/input_state.h"
#include "menus/menu_screens.h"
#include "platform/platform.h"
#include "settings/config.h"

namespace {

class MenuGame : public GameSession {
 public:
  explicit MenuGame(int scene) : GameSession(scene) {}
};

void BM_TitlePass(benchmark::State& state) {
  MenuGame game(SCENE_TITLE);
  for (auto _ : state) runPass(nullptr);
}
BENCHMARK(BM_TitlePass)->Unit(benchmark::kMicrosecond);

void BM_KeyConfigPass(benchmark::State& state) {
  MenuGame game(SCENE_KEYCONFIG);
  for (auto _ : state) runPass(nullptr);
}
BENCHMARK(BM_KeyConfigPass)->Unit(benchmark::kMicrosecond);

void BM_KeyConfigCapturePass(benchmark::State& state) {
  MenuGame game(SCENE_KEYCONFIG);
  g_menus->capturing = 1;
  g_menus->captureRow = 4;
  for (auto _ : state) runPass(nullptr);
}
BENCHMARK(BM_KeyConfigCapturePass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
