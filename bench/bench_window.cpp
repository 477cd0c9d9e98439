// The window's own costs: what F12 takes from the main loop (copying the frame shown into the
// storage set aside for it) beside what the worker thread then spends encoding and writing it,
// and a present into a letterboxed window beside one of the frame's own size (SDL's dummy driver
// and software renderer, so it runs without a display; a desktop's GPU renderer scales for less).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "platform/backend/screenshot.h"
#include "platform/backend_sdl.h"
#include "platform/render/surface.h"

namespace {

namespace fs = std::filesystem;

platform::Surface gameFrame() {
  platform::Surface frame;
  if (!platform::decodePng(VANTOREL_SOURCE_DIR "/docs/screenshots/flight.png", frame)) {
    frame.width = 1024;
    frame.height = 600;
    frame.pixels.assign(1024 * 600, 0xFF204060u);
  }
  return frame;
}

void BM_ScreenshotCapture(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "vantorel_bench_shots";
  const platform::Surface frame = gameFrame();
  platform::ScreenshotWriter writer;
  for (auto _ : state) {
    state.PauseTiming();
    writer.start(folder.string(), frame.width, frame.height);
    writer.request();
    state.ResumeTiming();
    writer.capture(platform::frameOf(frame));
    state.PauseTiming();
    writer.stop();
    fs::remove_all(folder);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ScreenshotCapture)->Unit(benchmark::kMicrosecond)->Iterations(40);

void BM_ScreenshotEncode(benchmark::State& state) {
  const std::string path = (fs::temp_directory_path() / "vantorel_bench_shot.png").string();
  const platform::Surface frame = gameFrame();
  for (auto _ : state) benchmark::DoNotOptimize(platform::encodePng(path, frame));
  fs::remove(path);
}
BENCHMARK(BM_ScreenshotEncode)->Unit(benchmark::kMillisecond);

void BM_Present(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  platform::SdlOptions options;
  options.placement.width = static_cast<int>(state.range(0));
  options.placement.height = static_cast<int>(state.range(1));
  auto backend = platform::makeSdlBackend(options);
  if (!backend->open(platform::WindowSetup{})) {
    state.SkipWithError("no offscreen SDL window");
    return;
  }
  const platform::Surface frame = gameFrame();
  for (auto _ : state) backend->present(platform::frameOf(frame));
  backend->close();
}
BENCHMARK(BM_Present)->Args({1024, 600})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
