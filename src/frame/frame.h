// The game's frame: start-up, the main loop with its fixed per-pass order, the play reset,
// frame pacing with the frames-per-second meter, and shutdown.
#pragma once

struct CGameConfig;
class CMenuScreens;
class CInputState;
class CHud;
class CFighter;
class CArms;

// Paces each pass to 16 ms and draws the fps meter in the top-left corner.
class CFrameTimer {
 public:
  CFrameTimer();
  void tick();

  int frameMs = 16;
  int waitMs = 0;
  int lastStamp = 0;
  int nowStamp = 0;
  float frameCount = 0;
  float fps = 0;
  int windowMs = 800;
  int windowStart = 0;
  int meterX = 0;
  int meterY = 0;
  int meterColour = 0;
};

// The long-lived objects, one each, alive from start-up to shutdown.
extern CFrameTimer* g_frameTimer;
extern CHud* g_hud;
extern CFighter* g_fighter;
extern CArms* g_arms;
extern CGameConfig* g_config;
extern CMenuScreens* g_menus;
extern CInputState* g_input;

// Points in a pass where a scripted run looks in; the real game installs none.
class PassHooks {
 public:
  virtual ~PassHooks() = default;
  virtual void beforeFrameWait() {}  // after the pass's drawing, before the 16 ms wait
  virtual void beforeFlip() {}       // the pass's last drawing is done
  virtual void afterFlip() {}
};

// The whole game: start-up, the main loop and shutdown. Returns the exit code: -1 when the
// platform cannot be set up, else 0.
int runGame(PassHooks* hooks = nullptr);

void createGameObjects();
void destroyGameObjects();
// One main-loop pass, steps 1 to 7.
void runPass(PassHooks* hooks);
// Returns the cockpit display, the fighter and both arms to their start state.
void resetPlay();
