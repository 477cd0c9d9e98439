// The cockpit display on a running renderer and a scripted clock, with the game's pictures.
#pragma once

#include <gtest/gtest.h>

#include "hud/hud.h"
#include "platform/backend_script.h"
#include "platform/platform.h"
#include "platform/render/render_state.h"
#include "platform/render/surface.h"
#include "support/game_dir.h"

class HudRig : public ::testing::Test {
 protected:
  static constexpr int kStartClock = 5000000;

  HudRig() {
    platform::useBackend(&backend);
    backend.setClock(kStartClock);
    platform::startRenderer(1024, 600);
    hud = CHud::create();
  }
  ~HudRig() override {
    hud->destroy();
    delete hud;
    platform::stopRenderer();
    platform::useBackend(nullptr);
  }

  int now() { return backend.nowMs(); }
  // Moves the clock on, wrapping as the platform's 31-bit clock does.
  void advance(int ms) {
    backend.setClock(static_cast<int>((static_cast<int64_t>(backend.nowMs()) + ms) & 0x7FFFFFFF));
  }

  // One frame of the display over a black back buffer.
  void drawFrame() {
    SetDrawScreen(DX_SCREEN_BACK);
    ClearDrawScreen();
    hud->draw();
  }

  static const platform::Surface& back() { return *platform::surfaceOf(DX_SCREEN_BACK); }
  static uint32_t pixel(int x, int y) { return back().row(y)[x]; }

  // An opaque single-colour image, to stand in for a picture whose effect a test measures.
  static int solidImage(int width, int height, uint32_t argb) {
    const int handle = MakeGraph(width, height);
    platform::Surface* s = platform::surfaceOf(handle);
    std::fill(s->pixels.begin(), s->pixels.end(), argb);
    s->markAllDrawn();  // written behind the renderer's back
    return handle;
  }

  GameDir dir{VANTOREL_SOURCE_DIR};
  platform::ScriptBackend backend;
  CHud* hud = nullptr;
};
