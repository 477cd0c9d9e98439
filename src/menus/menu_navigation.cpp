// Cursor moves and choices on the four menu screens, and the scene changes they make.
#include "menus/menu_screens.h"
#include "settings/config.h"

namespace {

constexpr int kColumnItems = 3;  // title and pause menu
constexpr int kRowItems = 2;     // manual
constexpr int kLastAction = 10;  // alone on the last row of the key-configuration screen

// Moves through `count` items with wrap-around at both ends.
int wrapStep(int cursor, int step, int count) {
  return (cursor + step + count) % count;
}

// The cursor of a screen that is a plain list, or null for the key-configuration screen and
// for scenes that are not menus.
int* listCursor(CMenuScreens& menus, int& count) {
  switch (menus.config->scene) {
    case SCENE_TITLE:
      count = kColumnItems;
      return &menus.titleCursor;
    case SCENE_MANUAL:
      count = kRowItems;
      return &menus.manualCursor;
    case SCENE_PAUSE:
      count = kColumnItems;
      return &menus.pauseCursor;
    default:
      return nullptr;
  }
}

int keyConfigUp(int c) {
  if (c == 0 || c == 1) return CMenuScreens::kBackItem;
  if (c == CMenuScreens::kBackItem) return kLastAction;
  return c - 2;
}

int keyConfigDown(int c) {
  if (c == CMenuScreens::kBackItem) return 0;
  if (c == 9) return kLastAction;
  if (c == kLastAction) return CMenuScreens::kBackItem;
  return c + 2;
}

// Left and right swap the two actions of a row; the lone last action and the back item
// instead step along the bottom of the screen.
int keyConfigLeft(int c) {
  if (c == kLastAction) return 8;
  if (c == CMenuScreens::kBackItem) return kLastAction;
  return c % 2 == 0 ? c + 1 : c - 1;
}

int keyConfigRight(int c) {
  if (c == kLastAction) return CMenuScreens::kBackItem;
  if (c == CMenuScreens::kBackItem) return 0;
  return c % 2 == 0 ? c + 1 : c - 1;
}

// One cursor move on the screen of the current scene: a step through the list screens, or the
// key-configuration screen's own move.
void moveCursor(CMenuScreens& menus, int listStep, int (*keyConfigMove)(int)) {
  if (menus.config->scene == SCENE_KEYCONFIG) {
    menus.keyConfigCursor = keyConfigMove(menus.keyConfigCursor);
    return;
  }
  int count = 0;
  if (int* cursor = listCursor(menus, count)) *cursor = wrapStep(*cursor, listStep, count);
}

}  // namespace

void CMenuScreens::moveUp() {
  moveCursor(*this, -1, keyConfigUp);
}
void CMenuScreens::moveDown() {
  moveCursor(*this, 1, keyConfigDown);
}
void CMenuScreens::moveLeft() {
  moveCursor(*this, -1, keyConfigLeft);
}
void CMenuScreens::moveRight() {
  moveCursor(*this, 1, keyConfigRight);
}

void CMenuScreens::select() {
  int32_t& scene = config->scene;
  switch (scene) {
    case SCENE_TITLE:
      if (titleCursor == 0) {
        scene = SCENE_PLAY;  // play continues from wherever it was last reset
        titleCursor = 0;
      } else if (titleCursor == 1) {
        scene = SCENE_MANUAL;
        returnScene = SCENE_MANUAL;
      } else if (titleCursor == 2) {
        scene = SCENE_EXIT;
      }
      break;
    case SCENE_MANUAL:
      if (manualCursor == 0) {
        scene = SCENE_TITLE;
      } else if (manualCursor == 1) {
        returnScene = SCENE_MANUAL;
        scene = SCENE_KEYCONFIG;
      }
      break;
    case SCENE_KEYCONFIG:
      if (keyConfigCursor == kBackItem) {
        scene = returnScene;
      } else if (keyConfigCursor >= 0 && keyConfigCursor <= kLastAction) {
        // The capture starts with the next pass, so the choosing button is already held then.
        capturing = 1;
        captureRow = keyConfigCursor;
      }
      break;
    case SCENE_PAUSE:
      if (pauseCursor == 0) {
        scene = SCENE_PLAY;
      } else if (pauseCursor == 1) {
        returnScene = SCENE_PAUSE;
        scene = SCENE_KEYCONFIG;
      } else if (pauseCursor == 2) {
        returnToTitle();
        pauseCursor = 0;
      }
      break;
    default:
      break;
  }
}

void CMenuScreens::back() {
  int32_t& scene = config->scene;
  switch (scene) {
    case SCENE_MANUAL:
      scene = SCENE_TITLE;
      manualCursor = 0;
      break;
    case SCENE_KEYCONFIG:
      scene = returnScene;
      keyConfigCursor = kBackItem;
      break;
    case SCENE_PAUSE:
      scene = SCENE_PLAY;
      break;
    default:
      break;  // the title has nowhere to go back to
  }
}

void CMenuScreens::returnToTitle() {
  // The only place play is reset: starting from the title resumes whatever state is left.
  if (playReset) playReset();
  config->scene = SCENE_TITLE;
}
