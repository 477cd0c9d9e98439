// Drawing of the four menu screens from whole pictures and 200 x 50 sprite-sheet cells.
#include "menus/menu_screens.h"

#include "platform/platform.h"
#include "settings/config.h"

namespace {

// Rows of the item-label sheet.
enum ItemRow {
  // The first three values double as title cursor positions: drawTitle passes its loop index
  // straight in as the row, so they must keep the order in which select() reads titleCursor.
  ITEM_START = 0,
  ITEM_MANUAL = 1,
  ITEM_EXIT = 2,
  ITEM_BACK = 3,
  ITEM_KEYCONFIG = 4,
  ITEM_RESUME = 5,
  ITEM_TITLE = 6,
};
// Indexed by pauseCursor, so the order must match the choices in select(): 0 resumes, 1 opens the
// key configuration, 2 returns to the title.
constexpr int kPauseRows[3] = {ITEM_RESUME, ITEM_KEYCONFIG, ITEM_TITLE};
constexpr int kHalfStrength = 127;
constexpr int kFullStrength = 255;

}  // namespace

void CMenuScreens::create() {
  backgroundImage = LoadGraph("img\\allbg.png", FALSE);
  titleImage = LoadGraph("img\\title.png", FALSE);
  manualImage = LoadGraph("img\\manual.png", FALSE);
  configImage = LoadGraph("img\\config.png", FALSE);
  itemImage = LoadGraph("img\\string.png", FALSE);
  actionNameImage = LoadGraph("img\\constr.png", FALSE);
  buttonNumberImage = LoadGraph("img\\connum.png", FALSE);
  titleCursor = 0;
  manualCursor = 0;
  // Starting on the back item means a first select on the key-configuration screen leaves it
  // instead of starting a capture.
  keyConfigCursor = kBackItem;
  pauseCursor = 0;
  returnScene = SCENE_MANUAL;
  capturing = 0;
  captureRow = -1;
}

void CMenuScreens::draw() const {
  switch (config->scene) {
    case SCENE_TITLE:
      drawTitle();
      break;
    case SCENE_MANUAL:
      drawManual();
      break;
    case SCENE_KEYCONFIG:
      drawKeyConfig();
      break;
    case SCENE_PAUSE:
      drawPause();
      break;
    default:
      break;
  }
}

// The highlighted picture of a cell sits one cell to the right of the plain one: row 4 highlighted
// is cut from x 200, y 200 of the sheet.
void CMenuScreens::drawCell(int x, int y, int sheet, int row, bool highlighted) const {
  DrawRectGraph(x, y, highlighted ? kCellWidth : 0, kCellHeight * row, kCellWidth, kCellHeight,
                sheet, TRUE, FALSE);
}

void CMenuScreens::drawTitle() const {
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, kFullStrength);
  DrawGraph(0, 0, backgroundImage, TRUE);
  DrawGraph(512, 0, titleImage, TRUE);
  for (int i = 0; i < 3; ++i) drawCell(661, 400 + 50 * i, itemImage, i, i == titleCursor);
}

void CMenuScreens::drawManual() const {
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, kHalfStrength);
  DrawGraph(0, 0, backgroundImage, TRUE);
  // The blend mode stays in force until it is set again, so without this call the manual picture
  // and both labels would also be drawn at half strength.
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, kFullStrength);
  DrawGraph(0, 0, manualImage, TRUE);
  drawCell(100, 500, itemImage, ITEM_BACK, manualCursor == 0);
  drawCell(723, 500, itemImage, ITEM_KEYCONFIG, manualCursor == 1);
}

void CMenuScreens::drawKeyConfig() const {
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, kHalfStrength);
  DrawGraph(0, 0, backgroundImage, TRUE);
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, kFullStrength);
  DrawGraph(0, 0, configImage, TRUE);
  for (int i = 0; i < kBindingCount; ++i) {
    // Two actions share a row, matching the cursor steps of 2 in keyConfigUp and keyConfigDown: i
    // = 7 lands at x 566, y 130 + 50 * 3 = 280.
    const int y = 130 + 50 * (i / 2);
    const int nameX = i % 2 == 0 ? 66 : 566;
    drawCell(nameX, y, actionNameImage, i, i == keyConfigCursor);
    // A hand-edited binding the sheet has no row for leaves the number cell empty.
    const int row = capturing && i == captureRow ? kWaitingRow : config->bindings[i];
    // The upper bound includes kWaitingRow because the row being captured arrives here as 24.
    if (row >= 0 && row <= kWaitingRow)
      drawCell(nameX + kCellWidth, y, buttonNumberImage, row, false);
  }
  drawCell(100, 500, itemImage, ITEM_BACK, keyConfigCursor == kBackItem);
}

void CMenuScreens::drawPause() const {
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, kHalfStrength);
  DrawGraph(0, 0, backgroundImage, TRUE);
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, kFullStrength);
  for (int i = 0; i < 3; ++i)
    drawCell(411, 200 + 50 * i, itemImage, kPauseRows[i], i == pauseCursor);
}
