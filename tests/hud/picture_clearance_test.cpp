// The cockpit pictures leave room for what the game draws with or over them: the frame picture
// keeps off every place the altitude brackets and the speed scale can reach, the heading lubber
// line off the compass strip's letters, and the selection marks off every place a weapon strip
// can rest or slide through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "hud/arm_panel.h"
#include "hud/gauges.h"
#include "hud_rig.h"

namespace {

// Alpha from which a pixel counts as ink: the faint outer glow of a stroke may touch, its line
// and inner glow may not.
constexpr uint32_t kInk = 32;

constexpr int kFrameX = 307;
constexpr int kFrameY = 75;

struct Mask {
  int width = 1024, height = 600;
  std::vector<char> on = std::vector<char>(1024 * 600, 0);
  void set(int x, int y, bool value = true) { on[static_cast<size_t>(y) * width + x] = value; }
  bool at(int x, int y) const { return on[static_cast<size_t>(y) * width + x] != 0; }
};

class PictureClearance : public HudRig {
 protected:
  // Adds every pixel that `draw` leaves non-black inside the rectangle to `mask`.
  template <typename Draw>
  void collect(Mask& mask, int x0, int y0, int x1, int y1, Draw draw) {
    SetDrawScreen(DX_SCREEN_BACK);
    ClearDrawScreen();
    SetDrawBlendMode(DX_BLENDMODE_ALPHA, 255);
    draw();
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if ((pixel(x, y) & 0x00FFFFFFu) != 0) mask.set(x, y);
      }
    }
  }

  // Inked pixels of the picture `handle`, drawn at (px, py), that lie on the mask.
  static int inkOnMask(int handle, int px, int py, const Mask& mask) {
    const platform::Surface& picture = *platform::surfaceOf(handle);
    int hits = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const int sx = px + x, sy = py + y;
        if (sx < 0 || sy < 0 || sx >= mask.width || sy >= mask.height) continue;
        if (platform::alphaOf(picture.row(y)[x]) >= kInk && mask.at(sx, sy)) ++hits;
      }
    }
    return hits;
  }
};

TEST_F(PictureClearance, FrameKeepsOffTheAltitudeBracketsAndTheSpeedScale) {
  CGaugeCluster& g = *hud->gauges;
  Mask tapes;
  // Every sub-row offset, cyan and red rows, three- and four-figure labels.
  for (int k = -200; k < 200; ++k) {
    g.altitude->shown = static_cast<float>(k * 0.05);
    collect(tapes, 300, 70, 700, 470, [&] { g.altitude->draw(); });
  }
  for (int k = 0; k < 40; ++k) {
    g.altitude->shown = static_cast<float>(995 + k * 0.25);
    collect(tapes, 300, 70, 700, 470, [&] { g.altitude->draw(); });
  }
  // The scale's ticks, not the read-out's box and number.
  const int box = g.speed->image;
  g.speed->image = -1;
  for (int k = 0; k < 600; ++k) {
    g.speed->shown = static_cast<float>(k * 0.05);
    collect(tapes, 300, 70, 340, 470, [&] { g.speed->draw(); });
  }
  g.speed->image = box;
  // The compass strip lies over the brackets' lowest labels at its ends (the display's own
  // layout); its outline on the strip's edge goes with it.
  for (int y = 440; y <= 461; ++y) {
    for (int x = 380; x <= 622; ++x) tapes.set(x, y, false);
  }
  EXPECT_EQ(inkOnMask(g.frameImage, kFrameX, kFrameY, tapes), 0);
}

// The strip scrolls every letter and number through every column, so no frame mark may lie on
// the rows that hold them.
TEST_F(PictureClearance, HeadingLubberLineLeavesTheCompassLettersClear) {
  const platform::Surface& strip = *platform::surfaceOf(hud->gauges->heading->image);
  // The rows of the N under heading 0 (strip x 1029): its light ink, unlike the cyan and teal
  // of the ticks and the base line.
  int top = strip.height, bottom = -1;
  for (int y = 0; y < strip.height; ++y) {
    for (int x = 1022; x <= 1037; ++x) {
      const uint32_t p = strip.row(y)[x];
      if (platform::redOf(p) > 150 && platform::alphaOf(p) > 128) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  ASSERT_LE(top, bottom) << "no letter N under heading 0";
  EXPECT_LT(bottom, 12);  // the letters stand above the ticks
  Mask letters;
  for (int y = top - 1; y <= bottom + 1; ++y) {
    for (int x = 382; x < 381 + 240; ++x) letters.set(x, 441 + y);
  }
  EXPECT_EQ(inkOnMask(hud->gauges->frameImage, kFrameX, kFrameY, letters), 0);
}

// At rest and in every frame of a switch either way, no strip of either panel covers an inked
// pixel of its side's selection picture.
TEST_F(PictureClearance, SelectionMarksKeepOffEveryPlaceAStripPasses) {
  for (CArmPanel* panel : {hud->leftPanel, hud->rightPanel}) {
    const platform::Surface& arms = *platform::surfaceOf(panel->armsImage);
    // The strips' cells on top of each other: any kind, ready or empty, may be anywhere.
    std::vector<uint32_t> cell(CArmSlot::kStripWidth * CArmSlot::kStripHeight, 0);
    for (int cy = 0; cy < 4; ++cy) {
      for (int cx = 0; cx < 2; ++cx) {
        for (int y = 0; y < CArmSlot::kStripHeight; ++y) {
          const uint32_t* src =
              arms.row(cy * CArmSlot::kStripHeight + y) + cx * CArmSlot::kStripWidth;
          for (int x = 0; x < CArmSlot::kStripWidth; ++x) {
            uint32_t& a = cell[static_cast<size_t>(y) * CArmSlot::kStripWidth + x];
            a = std::max(a, platform::alphaOf(src[x]));
          }
        }
      }
    }
    Mask strips;
    const auto cover = [&](const CArmSlot& slot) {
      const int x0 = panel->firstX() + slot.offsetX;
      const int y0 = CArmPanel::kTopY + slot.offsetY;
      for (int y = 0; y < CArmSlot::kStripHeight; ++y) {
        for (int x = 0; x < CArmSlot::kStripWidth; ++x) {
          const int sx = x0 + x, sy = y0 + y;
          if (sx < 0 || sy < 0 || sx >= strips.width || sy >= strips.height) continue;
          if (cell[static_cast<size_t>(y) * CArmSlot::kStripWidth + x] >= kInk) strips.set(sx, sy);
        }
      }
    };
    CArmSlot slot;
    slot.side = panel->side;
    for (int from = 0; from < 4; ++from) {
      slot.row = slot.fromRow = from;
      slot.restLayout();
      cover(slot);
      for (const int step : {-1, 1}) {  // the next and the previous weapon
        slot.fromRow = from;
        slot.row = (from + step + 4) % 4;
        for (slot.elapsed = 0; slot.elapsed < CArmPanel::kSwitchMs; ++slot.elapsed) {
          slot.switchLayout();
          cover(slot);
        }
      }
    }
    const int selectionX = panel->side < 0 ? 212 : 698;
    EXPECT_EQ(inkOnMask(panel->selectionImage, selectionX, 458, strips), 0)
        << "side " << panel->side;
  }
}

}  // namespace
