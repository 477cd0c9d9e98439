// Start-up, the main loop, the play reset and shutdown.
#include "frame/frame.h"

#include <initializer_list>

#include "fighter/fighter.h"
#include "hud/clock_age.h"
#include "hud/hud.h"
#include "input/input_state.h"
#include "menus/menu_screens.h"
#include "platform/platform.h"
#include "settings/config.h"
#include "settings/config_location.h"
#include "view/world_view.h"
#include "weapons/arms.h"

CFrameTimer* g_frameTimer = nullptr;
CHud* g_hud = nullptr;
CFighter* g_fighter = nullptr;
CArms* g_arms = nullptr;
CGameConfig* g_config = nullptr;
CMenuScreens* g_menus = nullptr;
CInputState* g_input = nullptr;

namespace {

constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 600;
constexpr int kWindowIcon = 100;
constexpr const char* kWindowTitle = "Vantorel(仮) Ver:副産物？";

CGameConfig* loadConfig() {
  CConfigIOBase holder;
  holder.readFile(configFilePath(kConfigFileName));
  return parseConfig(holder).release();
}

void saveConfig(const CGameConfig& config) {
  CConfigIOBase holder;
  holder.buildText(config);
  // A directory we cannot write to (or make) leaves the old file as it was; the game still ends
  // normally.
  if (makeConfigFolder()) holder.writeFile(configFilePath(kConfigFileName));
}

}  // namespace

CFrameTimer::CFrameTimer() : meterColour(GetColor(255, 255, 255)) {}

// Both spans are ages on the 31-bit clock, taken across its wrap like every other age in the
// game: a plain difference there would come out near -2^31 or +2^31, freezing the meter, or
// asking for a wait of 24.8 days when the wrap falls within a pass.
void CFrameTimer::tick() {
  frameCount += 1;
  const int window = clockAge(lastStamp, windowStart);
  if (window > windowMs) {
    fps = frameCount / static_cast<float>(window) * 1000.0f;
    windowStart = lastStamp;
    frameCount = 0;
  }
  nowStamp = GetNowCount();
  waitMs = frameMs - clockAge(nowStamp, lastStamp);
  if (waitMs > 0) WaitTimer(waitMs);
  lastStamp = GetNowCount();  // after the wait: 16 ms from the end of one wait to the next

  SetDrawBlendMode(DX_BLENDMODE_ALPHA, 255);
  SetFontSize(18);
  SetFontThickness(0);
  DrawFormatString(meterX, meterY, meterColour, "fps:%0.1f", static_cast<double>(fps));
}

void createGameObjects() {
  g_frameTimer = new CFrameTimer();
  g_hud = CHud::create();
  g_fighter = CFighter::create();
  g_fighter->hud = g_hud;
  g_arms = new CArms();
  g_arms->create();
  for (CWeaponArm* arm : {g_arms->left, g_arms->right}) {
    arm->hud = g_hud;
    arm->fighter = g_fighter;
  }
  g_config = loadConfig();
  g_config->hud = g_hud;
  g_config->fighter = g_fighter;
  g_config->arms = g_arms;
  g_menus = new CMenuScreens();
  g_menus->create();
  g_menus->config = g_config;
  g_menus->playReset = resetPlay;
  g_input = new CInputState();
  g_input->create();
  g_input->hud = g_hud;
  g_input->fighter = g_fighter;
  g_input->arms = g_arms;
  g_input->menus = g_menus;
  g_input->config = g_config;
  g_input->bindings = g_config->bindings;
}

void destroyGameObjects() {
  saveConfig(*g_config);
  delete g_input;
  g_input = nullptr;
  delete g_menus;
  g_menus = nullptr;
  delete g_config;
  g_config = nullptr;
  delete g_arms;  // the left arm's pools first, then the right's
  g_arms = nullptr;
  delete g_fighter;
  g_fighter = nullptr;
  g_hud->destroy();
  delete g_hud;
  g_hud = nullptr;
  delete g_frameTimer;
  g_frameTimer = nullptr;
}

void resetPlay() {
  // The cockpit display first, then the fighter and both arms.
  g_config->hud->reset();
  g_config->fighter->reset();
  g_config->arms->left->reset();
  g_config->arms->right->reset();
}

void runPass(PassHooks* hooks) {
  ClearDrawScreen();
  g_input->update();
  // The scene is read afresh at each test: a pause in this pass's input already holds the
  // simulation but still draws the frozen view.
  if (g_config->scene > SCENE_PAUSE) {
    g_fighter->update();
    g_arms->left->update();
    g_arms->right->update();
  }
  if (g_config->scene > SCENE_KEYCONFIG) {
    drawWorld(*g_fighter);
    g_arms->draw();
    g_hud->draw();
  }
  g_menus->draw();
  if (hooks) hooks->beforeFrameWait();
  g_frameTimer->tick();
  if (hooks) hooks->beforeFlip();
  ScreenFlip();
  if (hooks) hooks->afterFlip();
}

int runGame(PassHooks* hooks) {
  if (ChangeWindowMode(TRUE) != 0) return -1;
  SetGraphMode(kWindowWidth, kWindowHeight, 32, 60);
  SetMainWindowText(kWindowTitle);
  SetWindowIconID(kWindowIcon);
  if (DxLib_Init() == -1) return -1;
  // Asked to quit while the window was opening: nothing has been read yet, so config.ini is left
  // as it is. From here on the message pump ends the loop and the bindings read are saved.
  if (platform::quitSignalled()) {
    DxLib_End();
    return 0;
  }
  SetDXArchiveKeyString(VANTOREL_ARCHIVE_KEY);

  createGameObjects();
  SetUseZBuffer3D(TRUE);
  SetWriteZBuffer3D(TRUE);
  SetDrawScreen(DX_SCREEN_BACK);

  while (ProcessMessage() == 0 && g_config->scene != SCENE_EXIT) runPass(hooks);

  destroyGameObjects();
  DxLib_End();
  return 0;
}
