// The weapon panels: resting layout, the switch animation on the simulated clock, counts and
// their warnings, and which arm's status window shows.
#include <array>

#include "hud_rig.h"

namespace {

struct Place {
  int x, y, stripAlpha, statusAlpha;
  bool operator==(const Place&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Place& p) {
  return out << "(" << p.x << ", " << p.y << ") strip " << p.stripAlpha << " status "
             << p.statusAlpha;
}

class ArmPanel : public HudRig {
 protected:
  CArmPanel& left() { return *hud->leftPanel; }
  CArmPanel& right() { return *hud->rightPanel; }

  static Place placeOf(const CArmPanel& panel, int slot) {
    const CArmSlot& s = *panel.slots[slot];
    return {panel.firstX() + s.offsetX, CArmPanel::kTopY + s.offsetY, s.stripAlpha, s.statusAlpha};
  }
  static std::array<int, 4> rows(const CArmPanel& panel) {
    std::array<int, 4> r{};
    for (int i = 0; i < 4; ++i) r[static_cast<size_t>(i)] = panel.slots[i]->row;
    return r;
  }
  // The arm's weapon selection: it sets the new slot, then starts the slide.
  void select(CArmPanel& panel, int slot) {
    panel.selectedSlot = slot;
    panel.startSwitch();
  }
  // Draws the panel `ms` after now.
  void drawAfter(CArmPanel& panel, int ms) {
    advance(ms);
    panel.draw();
  }
};

TEST_F(ArmPanel, StartsWithSlotOneSelectedAndTheListRunningDownAndOutward) {
  const Place leftPlaces[] = {
      {52, 451, 102, 0}, {41, 484, 204, 204}, {30, 517, 102, 0}, {19, 550, 102, 0}};
  const Place rightPlaces[] = {
      {781, 451, 102, 0}, {792, 484, 204, 204}, {803, 517, 102, 0}, {814, 550, 102, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(placeOf(left(), i), leftPlaces[i]) << "left slot " << i;
    EXPECT_EQ(placeOf(right(), i), rightPlaces[i]) << "right slot " << i;
  }
  // Counts sit 125 pixels right of a left strip, 130 of a right one.
  EXPECT_EQ(placeOf(left(), 0).x + left().countDx(), 177);
  EXPECT_EQ(placeOf(left(), 3).x + left().countDx(), 144);
  EXPECT_EQ(placeOf(right(), 0).x + right().countDx(), 911);
  const std::array<int, 4> counts = {-1, 2000, 6, -1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(left().slots[i]->count, counts[static_cast<size_t>(i)]);
  EXPECT_EQ(left().selectedSlot, 1);
  EXPECT_EQ(left().showsStatus, 0);
  EXPECT_EQ(right().showsStatus, 1);
}

TEST_F(ArmPanel, NextWeaponSlidesTheListUpOnePlace) {
  select(right(), 2);
  EXPECT_EQ(rows(right()), (std::array<int, 4>{3, 0, 1, 2}));
  EXPECT_EQ(right().switching, 1);

  // First drawn in the frame it starts: nothing has moved, the old window still shows.
  drawAfter(right(), 0);
  EXPECT_EQ(placeOf(right(), 1), (Place{792, 484, 204, 204}));
  EXPECT_EQ(placeOf(right(), 2), (Place{803, 517, 102, 0}));

  // 25 ms: the old window fades out as the new one fades in; the strips wait.
  drawAfter(right(), 25);
  EXPECT_EQ(placeOf(right(), 1), (Place{792, 484, 204, 153}));
  EXPECT_EQ(placeOf(right(), 2), (Place{803, 517, 102, 51}));

  // 50 ms: the two status windows cross at half strength.
  drawAfter(right(), 25);
  EXPECT_EQ(placeOf(right(), 1), (Place{792, 484, 204, 102}));
  EXPECT_EQ(placeOf(right(), 2), (Place{803, 517, 102, 102}));
  EXPECT_EQ(placeOf(right(), 0).statusAlpha, 0);

  // 100 ms: the new window is up, the slide begins.
  drawAfter(right(), 50);
  EXPECT_EQ(placeOf(right(), 2), (Place{803, 517, 102, 204}));
  EXPECT_EQ(placeOf(right(), 1), (Place{792, 484, 102, 0}));

  // 150 ms: a quarter of the way, the entering strip brightening.
  drawAfter(right(), 50);
  EXPECT_EQ(placeOf(right(), 2), (Place{800, 508, 153, 204}));
  EXPECT_EQ(placeOf(right(), 1).stripAlpha, 102);  // the leaving strip dims at once

  // 200 ms: halfway, the entering strip at full selected strength.
  drawAfter(right(), 50);
  EXPECT_EQ(placeOf(right(), 2), (Place{797, 500, 204, 204}));
  EXPECT_EQ(placeOf(right(), 0), (Place{797, 500, 102, 0}));  // slot 0 slides down to row 3

  // 250 ms: the entering strip brightens to 255.
  drawAfter(right(), 50);
  EXPECT_EQ(placeOf(right(), 2).stripAlpha, 255);

  // 300 ms: at rest in the new rows.
  drawAfter(right(), 50);
  EXPECT_EQ(right().switching, 0);
  EXPECT_EQ(placeOf(right(), 2), (Place{792, 484, 204, 204}));
  EXPECT_EQ(placeOf(right(), 1), (Place{781, 451, 102, 0}));
  EXPECT_EQ(placeOf(right(), 0), (Place{814, 550, 102, 0}));
  for (const CArmSlot* slot : right().slots) {
    EXPECT_EQ(slot->moving, 0);
    EXPECT_EQ(slot->fromRow, slot->row);
  }
}

TEST_F(ArmPanel, PreviousWeaponFromSlotZeroWrapsToSlotThree) {
  select(left(), 0);
  drawAfter(left(), 400);
  select(left(), 3);
  EXPECT_EQ(rows(left()), (std::array<int, 4>{2, 3, 0, 1}));
}

TEST_F(ArmPanel, FrameArrivingLateEndsTheSwitchAtRest) {
  select(left(), 2);
  drawAfter(left(), 20);
  drawAfter(left(), 290);
  EXPECT_EQ(left().switching, 0);
  EXPECT_EQ(placeOf(left(), 2), (Place{41, 484, 204, 204}));
  EXPECT_EQ(placeOf(left(), 1), (Place{52, 451, 102, 0}));
}

TEST_F(ArmPanel, SwitchTimesAcrossTheClockWrap) {
  backend.setClock(0x7FFFFFFF - 100);
  select(right(), 2);
  drawAfter(right(), 200);  // the clock now reads 99
  EXPECT_EQ(right().switching, 1);
  EXPECT_EQ(right().switchElapsed, 200);
  EXPECT_EQ(placeOf(right(), 2), (Place{797, 500, 204, 204}));
}

TEST_F(ArmPanel, CountUpdatesWaitForTheSwitchToEnd) {
  right().showCount(1999);
  EXPECT_EQ(right().slots[1]->count, 1999);
  select(right(), 2);
  right().showCount(5);
  EXPECT_EQ(right().slots[2]->count, 6);
  drawAfter(right(), 300);
  right().showCount(5);
  EXPECT_EQ(right().slots[2]->count, 5);
}

TEST_F(ArmPanel, WarningsStepTowardEmptyAndReloadClearsThem) {
  struct Step {
    int count, warning;
    bool yellow;
  };
  const uint32_t yellow = static_cast<uint32_t>(GetColor(240, 240, 0));
  const auto run = [&](CArmSlot& slot, std::initializer_list<Step> steps) {
    for (const Step& s : steps) {
      slot.count = s.count;
      slot.refreshWarning();
      EXPECT_EQ(slot.warning, s.warning) << "kind " << slot.kind << " count " << s.count;
      EXPECT_EQ(static_cast<uint32_t>(slot.textColour) == yellow, s.yellow) << s.count;
    }
  };
  CArmSlot& gun = *left().slots[1];
  run(gun, {{401, 0, false}, {400, 1, true}, {1, 1, true}, {0, 2, true}, {2000, 0, false}});
  // A count that drops straight to nothing moves one step a call.
  // Back to the low mark is still low; one above it is normal again.
  run(gun, {{0, 1, true}, {0, 2, true}, {400, 2, true}, {401, 0, false}});
  CArmSlot& smoke = *left().slots[2];
  run(smoke, {{3, 0, false}, {2, 1, true}, {0, 2, true}, {6, 0, false}});
}

TEST_F(ArmPanel, ShotsReachTheirSidesPanel) {
  hud->reportShot(-1, 1500);
  hud->reportShot(+1, 400);
  EXPECT_EQ(left().slots[1]->count, 1500);
  EXPECT_EQ(right().slots[1]->count, 400);
  EXPECT_EQ(right().slots[1]->warning, 1);
  EXPECT_EQ(left().slots[1]->warning, 0);
}

class StatusWindow : public ArmPanel {
 protected:
  static constexpr uint32_t kLeftColour = 0xFFFF0000u;
  static constexpr uint32_t kRightColour = 0xFF0000FFu;

  StatusWindow() {
    paint(left(), kLeftColour);
    paint(right(), kRightColour);
  }
  static void paint(CArmPanel& panel, uint32_t colour) {
    panel.statusImage = solidImage(660, 400, colour);
    for (CArmSlot* slot : panel.slots) slot->statusImage = panel.statusImage;
  }
  // The window's colour at full strength: which arm's window is showing.
  uint32_t shown() {
    SetDrawScreen(DX_SCREEN_BACK);
    ClearDrawScreen();
    left().draw();
    right().draw();
    return pixel(900, 400);
  }
  static uint32_t at204(uint32_t colour) {
    const auto part = [](uint32_t c) { return (c * 204 + 127) / 255; };
    return 0xFF000000u | (part(platform::redOf(colour)) << 16) | part(platform::blueOf(colour));
  }
};

TEST_F(StatusWindow, ShowsTheRightArmUntilToggledAndAgainAfterReset) {
  EXPECT_EQ(shown(), at204(kRightColour));
  hud->toggleStatusSide();
  EXPECT_EQ(hud->statusSide, 1);
  EXPECT_EQ(shown(), at204(kLeftColour));
  hud->toggleStatusSide();
  EXPECT_EQ(shown(), at204(kRightColour));
  hud->toggleStatusSide();
  hud->reset();
  EXPECT_EQ(hud->statusSide, 0);
  EXPECT_EQ(shown(), at204(kRightColour));
  hud->toggleStatusSide();
  EXPECT_EQ(shown(), at204(kLeftColour));
}

TEST_F(ArmPanel, ResetMidSwitchReturnsToRestWithFullCounts) {
  hud->reportShot(+1, 0);
  select(right(), 2);
  drawAfter(right(), 150);
  hud->reset();
  EXPECT_EQ(right().switching, 0);
  EXPECT_EQ(right().selectedSlot, 1);
  EXPECT_EQ(rows(right()), (std::array<int, 4>{0, 1, 2, 3}));
  EXPECT_EQ(placeOf(right(), 1), (Place{792, 484, 204, 204}));
  EXPECT_EQ(right().slots[1]->count, 2000);
  EXPECT_EQ(right().slots[1]->warning, 0);
}

}  // namespace
