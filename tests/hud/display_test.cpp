// The display as one frame: where it leaves the drawing target, what it allocates once warm,
// and what it still shows when its pictures are missing.
#include "hud_rig.h"
#include "support/alloc_counter.h"

namespace {

class Display : public HudRig {
 protected:
  // A busy frame: thrust, a weapon switch under way, both flashes.
  void busyFrame(int i) {
    hud->signalThrusters();
    hud->setSpeedReading(static_cast<float>(i % 50));
    hud->setAltitudeReading(static_cast<float>(i % 30) - 10.0f);
    hud->setPitchReading(static_cast<float>(i % 40) - 20.0f);
    hud->setRollReading(0.01f * static_cast<float>(i % 60));
    hud->setHeadingReading(0.1f * static_cast<float>(i));
    if (i % 25 == 0 && hud->rightPanel->switching == 0) {
      hud->rightPanel->selectedSlot = (hud->rightPanel->selectedSlot + 1) % 4;
      hud->rightPanel->startSwitch();
    }
    if (i % 10 == 0) hud->reportShot(-1, 1000 - i);
    if (i % 30 == 0) hud->requestLongFlash();
    drawFrame();
    advance(16);
  }
};

TEST_F(Display, LeavesTheBackBufferAsTheTargetAndNoTemporaries) {
  busyFrame(0);
  EXPECT_EQ(platform::drawTarget(), platform::surfaceOf(DX_SCREEN_BACK));
  EXPECT_EQ(hud->gauges->ladder->tempWhole, -1);
  EXPECT_EQ(hud->gauges->ladder->tempWindow, -1);
  EXPECT_EQ(hud->gauges->altitude->temp, -1);
  EXPECT_EQ(platform::blendState().mode, DX_BLENDMODE_ALPHA);
  EXPECT_EQ(platform::blendState().param, 204);
}

TEST_F(Display, WarmFramesAllocateNothing) {
  // The temporaries of every frame reuse the storage of the last one's: a table that grew, or
  // a fresh screen-sized image per frame, would show up here.
  // Warm: every digit has been drawn once at each size (the glyph cache fills on first use).
  for (int i = 0; i < 100; ++i) busyFrame(i);
  size_t allocations = 0;
  {
    AllocationCount count;
    for (int i = 100; i < 220; ++i) busyFrame(i);
    allocations = count.count();
  }
  EXPECT_EQ(allocations, 0u);
}

TEST(DisplayWithoutPictures, GaugeMarksStillShow) {
  GameDir empty(VANTOREL_SOURCE_DIR, false);
  platform::ScriptBackend backend;
  platform::useBackend(&backend);
  platform::startRenderer(1024, 600);
  CHud* hud = CHud::create();
  EXPECT_EQ(hud->flashImage, -1);
  EXPECT_EQ(hud->rightPanel->armsImage, -1);
  hud->requestShortFlash();
  SetDrawScreen(DX_SCREEN_BACK);
  ClearDrawScreen();
  hud->draw();
  EXPECT_EQ(platform::surfaceOf(DX_SCREEN_BACK)->row(268)[450], 0xFF64F0F0u);
  EXPECT_EQ(hud->shortFlashFrame, 1);
  hud->destroy();
  delete hud;
  platform::stopRenderer();
  platform::useBackend(nullptr);
}

}  // namespace
