// The two weapon panels at the bottom of the cockpit: four slot strips stacked diagonally with
// their ammunition counts, the 300 ms switch animation, and the weapon-status window.
#pragma once

class CHud;

// Weapon kinds as they pick the picture rows: gun, smoke discharger, and the two empty slots.
enum CArmKind : int { kKindGun = 0, kKindSmoke = 1, kKindEmptyA = 2, kKindEmptyB = 3 };

class CArmSlot {
 public:
  static constexpr int kStripWidth = 188;
  static constexpr int kStripHeight = 39;
  static constexpr int kStatusWidth = 220;
  static constexpr int kStatusHeight = 100;

  // Low and empty states for the gun and the smoke discharger; one call moves at most one step
  // toward empty, and a count back above the low mark returns to normal at once.
  void refreshWarning();
  // Rows at rest: offsets by row, the selected row bright.
  void restLayout();
  // Offsets and alphas at `elapsed` into a switch from `fromRow` to `row`.
  void switchLayout();
  // Strip, count and, when asked, the status window.
  void draw(int x0, int countDx, bool drawStatus) const;

  int kind = 0;
  int count = -1;   // -1: no count, shown as "----"
  int warning = 0;  // 0 normal, 1 low, 2 empty
  int armsImage = -1;
  int statusImage = -1;
  int side = 1;
  int row = 0;
  int fromRow = 0;
  int moving = 0;
  int offsetX = 0;
  int offsetY = 0;
  int textColour = 0;
  int elapsed = 0;
  int stripAlpha = 0;
  int statusAlpha = 0;
};

class CArmPanel {
 public:
  static constexpr int kSlotCount = 4;
  static constexpr int kSwitchMs = 300;
  static constexpr int kTopY = 451;

  // Loads the panel's pictures and builds its four slots at rest, slot 1 selected.
  static CArmPanel* create(int side);
  // Back to rest with slot 1 selected and full counts (the status side is the display's).
  void reset();
  // Starts the slide to the slot the arm has put in `selectedSlot`; the panel is busy meanwhile.
  void startSwitch();
  // New count of the selected slot; dropped while the panel is busy.
  void showCount(int count);
  void draw();
  // Frees the slots.
  void destroy();

  // First place of the strip list on this side.
  int firstX() const { return side < 0 ? 52 : 781; }
  // The count sits this far right of its strip.
  int countDx() const { return side < 0 ? 125 : 130; }

  int slotCount = kSlotCount;
  int selectedSlot = 1;
  CArmSlot* slots[kSlotCount] = {};
  int armsImage = -1;
  int selectionImage = -1;
  int statusImage = -1;
  int side = 1;
  unsigned char showsStatus = 0;
  int switching = 0;
  int switchStart = 0;
  int switchElapsed = 0;

 private:
  void switchTick();
};
