// Start-up and shutdown of the frame: the exit codes and what is left on disk.
#include <gtest/gtest.h>

#include <csignal>

#include "frame/frame.h"
#include "platform/backend_script.h"
#include "platform/platform.h"
#include "platform/quit_signals.h"
#include "settings/config.h"
#include "support/alloc_counter.h"
#include "support/game_dir.h"

namespace {

// A machine with no display.
class NoDisplayBackend final : public platform::Backend {
 public:
  bool open(const platform::WindowSetup&) override { return false; }
  void close() override {}
  bool pumpEvents() override { return false; }
  void present(const platform::Frame&) override {}
  int nowMs() override { return 0; }
  void sleepMs(int) override {}
  bool windowActive() override { return false; }
  void readKeys(uint8_t keys[256]) override { std::fill(keys, keys + 256, uint8_t{0}); }
  int padCount() override { return 0; }
  bool readPad(platform::PadState&) override { return false; }
};

class Frame : public ::testing::Test {
 protected:
  ~Frame() override { platform::useBackend(nullptr); }
  int run(platform::Backend& backend) {
    platform::useBackend(&backend);
    return runGame();
  }
  GameDir dir{VANTOREL_SOURCE_DIR};
};

TEST_F(Frame, NoDisplayEndsWithMinusOneAndWritesNothing) {
  NoDisplayBackend backend;
  EXPECT_EQ(run(backend), -1);
  EXPECT_FALSE(dir.exists("config.ini"));
  EXPECT_EQ(g_config, nullptr);
}

TEST_F(Frame, ClosingTheWindowWritesTheDefaultBindings) {
  platform::ScriptBackend backend;
  backend.queue(platform::ScriptInput{}, 3);
  EXPECT_EQ(run(backend), 0);
  EXPECT_EQ(backend.passNumber(), 3);
  EXPECT_EQ(dir.read("config.ini").size(), 109u);
  // Every object is gone after shutdown.
  EXPECT_EQ(g_config, nullptr);
  EXPECT_EQ(g_menus, nullptr);
  EXPECT_EQ(g_input, nullptr);
  EXPECT_EQ(g_frameTimer, nullptr);
}

TEST_F(Frame, ConfigThatCannotBeWrittenStillEndsNormally) {
  // A directory where the file should be: it can be neither read nor replaced.
  std::filesystem::create_directory(dir.path() / "config.ini");
  platform::ScriptBackend backend;
  backend.queue(platform::ScriptInput{}, 2);
  EXPECT_EQ(run(backend), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "config.ini"));
}

TEST_F(Frame, MissingPicturesShowNothingButTheGameRuns) {
  GameDir bare(VANTOREL_SOURCE_DIR, /*withPictures=*/false);
  platform::ScriptBackend backend;
  backend.queue(platform::ScriptInput{}.key(0xD0), 1);  // down arrow on the title
  backend.queue(platform::ScriptInput{}, 2);
  EXPECT_EQ(run(backend), 0);
  EXPECT_EQ(bare.read("config.ini").size(), 109u);
}

// A quit signal while the window opens ends the game before the bindings are read: no pass runs
// and config.ini is left as it was.
TEST_F(Frame, QuitSignalDuringStartUpEndsNormally) {
  platform::catchQuitSignals();
  std::raise(SIGTERM);
  dir.write("config.ini", "JAMP=7");
  platform::ScriptBackend backend;
  backend.queue(platform::ScriptInput{}, 3);
  EXPECT_EQ(run(backend), 0);
  platform::releaseQuitSignals();
  EXPECT_EQ(backend.passNumber(), 0);
  EXPECT_EQ(dir.read("config.ini"), "JAMP=7");
  EXPECT_EQ(g_config, nullptr);
}

TEST_F(Frame, MenuPassesAllocateNothingOnceWarm) {
  platform::ScriptBackend backend;
  platform::useBackend(&backend);
  SetGraphMode(1024, 600, 32, 60);
  ASSERT_EQ(DxLib_Init(), 0);
  createGameObjects();
  SetDrawScreen(DX_SCREEN_BACK);
  const auto press = [&](int key) {
    backend.setInput(platform::ScriptInput{}.key(key));
    runPass(nullptr);
    backend.setInput(platform::ScriptInput{});
    runPass(nullptr);
  };
  // Warm up: every screen drawn once, the meter past its first real reading.
  for (int scene = SCENE_TITLE; scene <= SCENE_PAUSE; ++scene) {
    g_config->scene = scene;
    for (int i = 0; i < 60; ++i) runPass(nullptr);
  }
  size_t allocations = 0;
  {
    AllocationCount count;
    for (int scene = SCENE_TITLE; scene <= SCENE_PAUSE; ++scene) {
      g_config->scene = scene;
      press(0xD0);  // down arrow moves each screen's cursor
      for (int i = 0; i < 30; ++i) runPass(nullptr);
    }
    allocations = count.count();
  }
  EXPECT_EQ(allocations, 0u);
  destroyGameObjects();
  DxLib_End();
}

}  // namespace
