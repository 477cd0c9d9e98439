// The title, manual, key-configuration and pause screens: their pictures, cursors and the
// key-capture fields, drawn from whole pictures and 200 x 50 sprite-sheet cells.
#pragma once

struct CGameConfig;

class CMenuScreens {
 public:
  static constexpr int kCellWidth = 200;
  static constexpr int kCellHeight = 50;
  static constexpr int kBackItem = 11;    // key-configuration cursor on "back"
  static constexpr int kWaitingRow = 24;  // button-number row shown during a capture

  // Loads the seven pictures and sets the start values.
  void create();
  // Draws the screen of the current scene (nothing outside 0..3).
  void draw() const;
  void drawTitle() const;
  void drawManual() const;
  void drawKeyConfig() const;
  void drawPause() const;

  // The six menu handlers, each acting on the screen of the current scene.
  void moveUp();
  void moveDown();
  void moveLeft();
  void moveRight();
  void select();
  void back();
  // Resets the play state and shows the title.
  void returnToTitle();

  int backgroundImage = -1;
  int titleImage = -1;
  int manualImage = -1;
  int configImage = -1;
  int itemImage = -1;
  int actionNameImage = -1;
  int buttonNumberImage = -1;
  int titleCursor = 0;
  int manualCursor = 0;
  int keyConfigCursor = kBackItem;
  int pauseCursor = 0;
  int returnScene = 1;
  int capturing = 0;
  int captureRow = -1;
  CGameConfig* config = nullptr;
  // The frame's play reset, set at start-up: the menus sit below the frame and cannot call it.
  void (*playReset)() = nullptr;

 private:
  void drawCell(int x, int y, int sheet, int row, bool highlighted) const;
};
