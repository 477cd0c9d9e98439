// The screen flash of weapon fire: how strongly it is added, frame by frame.
#include <vector>

#include "hud_rig.h"

namespace {

class Flash : public HudRig {
 protected:
  Flash() {
    // A white flash picture makes the added amount readable in the top-left pixel, which no
    // panel covers.
    hud->flashImage = solidImage(1, 1, 0xFFFFFFFFu);
  }

  // The amount the flash added in each of the next `frames` frames.
  std::vector<int> added(int frames) {
    std::vector<int> amounts;
    for (int i = 0; i < frames; ++i) {
      drawFrame();
      amounts.push_back(static_cast<int>(platform::redOf(pixel(0, 0))));
    }
    return amounts;
  }
};

TEST_F(Flash, ShortFlashRunsSixFramesAndStops) {
  hud->requestShortFlash();
  EXPECT_EQ(added(8), (std::vector<int>{14, 28, 42, 56, 70, 84, 0, 0}));
  EXPECT_EQ(hud->flashFlags, 0);
  EXPECT_EQ(hud->shortFlashFrame, 0);
}

TEST_F(Flash, ShortFlashRequestedWhileRunningChangesNothingThenRestartsAfter) {
  hud->requestShortFlash();
  EXPECT_EQ(added(3), (std::vector<int>{14, 28, 42}));
  hud->requestShortFlash();
  EXPECT_EQ(added(3), (std::vector<int>{56, 70, 84}));
  hud->requestShortFlash();
  EXPECT_EQ(added(2), (std::vector<int>{14, 28}));
}

TEST_F(Flash, LongFlashRisesHoldsAndFadesOverFourteenFrames) {
  hud->requestLongFlash();
  EXPECT_EQ(added(15),
            (std::vector<int>{36, 72, 108, 144, 144, 144, 144, 126, 108, 90, 72, 54, 36, 18, 0}));
  EXPECT_EQ(hud->flashFlags, 0);
  EXPECT_EQ(hud->longFlashFrame, 0);
}

TEST_F(Flash, LongFlashRequestedWhileRunningRestartsIt) {
  hud->requestLongFlash();
  EXPECT_EQ(added(5), (std::vector<int>{36, 72, 108, 144, 144}));
  hud->requestLongFlash();
  EXPECT_EQ(added(3), (std::vector<int>{36, 72, 108}));
  EXPECT_EQ(hud->flashFlags, CHud::kLongFlashStep);
}

TEST_F(Flash, TwoLongRequestsInOneFrame) {
  // Nothing running: the pair starts one flash.
  hud->leftPanel->selectedSlot = 2;
  hud->rightPanel->selectedSlot = 2;
  hud->reportShot(-1, 5);
  hud->reportShot(+1, 5);
  EXPECT_EQ(added(3), (std::vector<int>{36, 72, 108}));

  // One running: it restarts in this frame and once more in the next.
  hud->reportShot(-1, 4);
  hud->reportShot(+1, 4);
  EXPECT_EQ(added(3), (std::vector<int>{36, 36, 72}));
}

TEST_F(Flash, ShortAndLongShowTogetherAndAdd) {
  hud->requestShortFlash();
  hud->requestLongFlash();
  EXPECT_EQ(added(2), (std::vector<int>{14 + 36, 28 + 72}));
}

TEST_F(Flash, ShotPicksTheFlashByTheSelectedSlotEvenWhileSwitching) {
  struct Case {
    int slot;
    uint16_t flags;
  };
  for (const Case c :
       {Case{0, 0}, Case{1, CHud::kShortFlashBit}, Case{2, CHud::kLongFlashStep}, Case{3, 0}}) {
    hud->flashFlags = 0;
    hud->rightPanel->selectedSlot = c.slot;
    hud->rightPanel->switching = 1;
    hud->reportShot(+1, 10);
    EXPECT_EQ(hud->flashFlags, c.flags) << "slot " << c.slot;
  }
}

TEST_F(Flash, ResetStopsARunningFlash) {
  hud->requestShortFlash();
  hud->requestLongFlash();
  added(2);
  hud->reset();
  EXPECT_EQ(added(1), (std::vector<int>{0}));
}

}  // namespace
