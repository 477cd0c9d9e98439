// The whole game started on the scripted back end in a chosen scene, as the benchmarks drive it:
// the same start-up as the real game (objects, depth buffer on, drawing to the back buffer) in
// the source tree's game directory, and the same shutdown, with the random numbers seeded afresh.
#pragma once

#include "frame/frame.h"
#include "platform/backend_script.h"
#include "platform/platform.h"
#include "settings/config.h"
#include "support/game_dir.h"

class GameSession {
 public:
  explicit GameSession(int scene) : dir_(VANTOREL_SOURCE_DIR) {
    // The replay runner's default seed: every benchmark throws the same smoke whichever ones ran
    // before it in the process.
    platform::seedRandom(1);
    platform::useBackend(&backend_);
    SetGraphMode(1024, 600, 32, 60);
    DxLib_Init();
    createGameObjects();
    SetUseZBuffer3D(TRUE);
    SetWriteZBuffer3D(TRUE);
    SetDrawScreen(DX_SCREEN_BACK);
    g_config->scene = scene;
    backend_.setInput(platform::ScriptInput{});
  }
  ~GameSession() {
    destroyGameObjects();
    DxLib_End();
    platform::useBackend(nullptr);
  }
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  platform::ScriptBackend& backend() { return backend_; }
  // One main-loop pass with this input.
  void pass(const platform::ScriptInput& input) {
    backend_.setInput(input);
    runPass(nullptr);
  }

 private:
  GameDir dir_;
  platform::ScriptBackend backend_;
};
