// The gauge cluster: easing of the readings, where the tapes scroll, the compass cell and the
// speed scale, and what the cut-out windows show on the screen.
#include <cmath>
#include <string>
#include <vector>

#include "hud_rig.h"

namespace {

constexpr float kPiF = 3.14159265358979f;
constexpr uint32_t kCyan = 0xFF64F0F0u;
constexpr uint32_t kYellow = 0xFFF0F000u;
constexpr uint32_t kRed = 0xFFFA6464u;
constexpr uint32_t kBlack = 0xFF000000u;

// n hundredths as the display stores them: n times the single-precision 0.01.
float hundredths(int n) {
  return static_cast<float>(n * static_cast<double>(0.01f));
}

bool wholeHundredths(float v) {
  const double h = static_cast<double>(v) * 100;
  return std::fabs(h - std::round(h)) < 1e-3;
}

TEST(Ease, MovesThirtyPercentAndCutsToHundredths) {
  EXPECT_EQ(ease(0.0f, 10.0f), hundredths(300));
  EXPECT_EQ(ease(0.0f, 1.0f), hundredths(30));
  EXPECT_EQ(ease(3.0f, 10.0f), hundredths(510));
  // The cut rounds down, also below zero: -30.0000012 stored as a float is -30.0000019.
  EXPECT_EQ(ease(0.0f, -1.0f), hundredths(-31));
  EXPECT_EQ(ease(0.0f, -0.01f), hundredths(-1));
  EXPECT_EQ(ease(0.0f, 0.01f), 0.0f);
}

TEST(Ease, ProductIsCutInSinglePrecision) {
  // 0.3 x 103.433327 x 100 is 3102.99992 in double, 3103 once stored as a float.
  EXPECT_EQ(ease(0.0f, 103.433327f), hundredths(3103));
}

TEST(Ease, ComesToRestAtOrJustBelowTheReading) {
  float up = 0;
  float down = 20;
  for (int i = 0; i < 200; ++i) {
    up = ease(up, 10.0f);
    down = ease(down, 10.0f);
    ASSERT_TRUE(wholeHundredths(up)) << up;
    ASSERT_TRUE(wholeHundredths(down)) << down;
  }
  EXPECT_LE(up, 10.0f);
  EXPECT_GT(up, 10.0f - 1.0f / 30);
  EXPECT_LE(down, 10.0f);
  EXPECT_GT(down, 10.0f - 0.01f);
}

TEST(TapeScroll, PositiveAndNegativeValuesOnBothTapes) {
  struct Case {
    float shown;
    int base, altitudeD, ladderD;
  };
  const Case cases[] = {
      {0.0f, 0, 0, 0},       {10.0f, 10, 0, 0},        {12.34f, 10, 31, 31},
      {9.99f, 0, 133, 133},  {-5.0f, -10, 67, 66},     {-0.01f, -10, 134, 0},
      {-10.0f, -10, 134, 0}, {-10.01f, -20, 134, 133}, {-999.5f, -1000, 7, 6},
  };
  for (const Case& c : cases) {
    const CTapeScroll altitude = altitudeScroll(c.shown);
    const CTapeScroll ladder = ladderScroll(c.shown);
    EXPECT_EQ(altitude.base, c.base) << c.shown;
    EXPECT_EQ(ladder.base, c.base) << c.shown;
    EXPECT_EQ(altitude.d, c.altitudeD) << c.shown;
    EXPECT_EQ(ladder.d, c.ladderD) << c.shown;
  }
}

TEST(AltitudeLabels, FormatAndPlaceFollowTheRowValue) {
  EXPECT_EQ(std::string(altitudeLabelFormat(990)), "%03d");
  EXPECT_EQ(altitudeLabelRightX(990), 281);
  EXPECT_EQ(std::string(altitudeLabelFormat(999)), "%03d");
  EXPECT_EQ(std::string(altitudeLabelFormat(0)), "%03d");
  EXPECT_EQ(std::string(altitudeLabelFormat(1000)), "%04d");
  EXPECT_EQ(altitudeLabelRightX(1000), 274);
  EXPECT_EQ(std::string(altitudeLabelFormat(-10)), "%04d");
  EXPECT_EQ(altitudeLabelRightX(-10), 274);
}

TEST(SpeedScale, RowsComeIntoUseAtTenAndTwenty) {
  EXPECT_EQ(speedRowCount(0.0f), 3);
  EXPECT_EQ(speedRowCount(9.99f), 3);
  EXPECT_EQ(speedRowCount(10.0f), 4);
  EXPECT_EQ(speedRowCount(19.99f), 4);
  EXPECT_EQ(speedRowCount(20.0f), 5);
  EXPECT_EQ(speedScaleOffset(0.0f), 0);
  EXPECT_EQ(speedScaleOffset(5.0f), 70);
  EXPECT_EQ(speedScaleOffset(12.5f), 35);
}

TEST(HeadingStrip, CellMoves824PixelsPerHalfTurn) {
  EXPECT_EQ(headingCellX(0.0f), 909);
  EXPECT_EQ(headingCellX(kPiF), 1733);
  EXPECT_EQ(headingCellX(-kPiF), 85);
  EXPECT_EQ(headingCellX(kPiF / 2), 1321);
  EXPECT_EQ(headingCellX(-kPiF / 2), 497);
}

class Gauges : public HudRig {
 protected:
  Gauges() {
    // Only the moving marks: no frame picture or read-out box over them.
    hud->gauges->frameImage = -1;
    hud->gauges->speed->image = -1;
  }
  CGaugeCluster& gauges() { return *hud->gauges; }
  void drawGauges() {
    SetDrawScreen(DX_SCREEN_BACK);
    ClearDrawScreen();
    gauges().draw();
  }
};

TEST_F(Gauges, HeadingReadingWrapsIntoHalfTurns) {
  struct Case {
    float in, out;
  };
  const float twoPi = 6.28318530717959f;
  for (const Case c :
       {Case{kPiF, kPiF}, Case{-kPiF, -kPiF}, Case{3 * kPiF / 2, 3 * kPiF / 2 - twoPi},
        Case{-3 * kPiF / 2, -3 * kPiF / 2 + twoPi}, Case{0.5f, 0.5f}}) {
    hud->setHeadingReading(c.in);
    EXPECT_EQ(gauges().heading->heading, c.out) << c.in;
  }
  hud->setHeadingReading(7 * kPiF);
  EXPECT_LE(std::fabs(gauges().heading->heading), kPiF);
}

TEST_F(Gauges, ReadingsStoreTheirTargetsAndEaseTheShownValues) {
  hud->setSpeedReading(10.0f);
  hud->setAltitudeReading(-1.0f);
  hud->setPitchReading(1.0f);
  hud->setRollReading(1.0f);
  EXPECT_EQ(gauges().speed->target, 10.0f);
  EXPECT_EQ(gauges().speed->shown, hundredths(300));
  EXPECT_EQ(gauges().altitude->target, -1.0f);
  EXPECT_EQ(gauges().altitude->shown, hundredths(-31));
  EXPECT_EQ(gauges().ladder->target, 1.0f);
  EXPECT_EQ(gauges().ladder->shown, hundredths(30));
  // The roll is eased without the cut to hundredths.
  EXPECT_FLOAT_EQ(gauges().ladder->rollShown, 0.3f);
  hud->setRollReading(1.0f);
  EXPECT_FLOAT_EQ(gauges().ladder->rollShown, 0.51f);
  hud->setRollReading(0.001f);
  EXPECT_FLOAT_EQ(gauges().ladder->rollShown, 0.51f + (0.001f - 0.51f) * 0.3f);
}

TEST_F(Gauges, AltitudeBracketsSitOnTheReadingLine) {
  // At 10.00 the tick labelled 010 is on the reading line (window y 269), 015 five units up.
  gauges().altitude->shown = 10.0f;
  drawGauges();
  EXPECT_EQ(pixel(350, 269), kCyan);
  EXPECT_EQ(pixel(350, 269 - 67), kCyan);
  EXPECT_EQ(pixel(653, 269), kCyan);  // the right-hand bracket
  EXPECT_EQ(pixel(350, 268), kBlack);

  // At -5.00 the row for -10 is red: its top tick (-5) on the line, its bottom (-10) below.
  gauges().altitude->shown = -5.0f;
  drawGauges();
  EXPECT_EQ(pixel(350, 269), kRed);
  EXPECT_EQ(pixel(350, 269 + 67), kRed);
  EXPECT_EQ(pixel(350, 269 - 67), kCyan);  // the row for 0, its bottom tick labelled 000
}

TEST_F(Gauges, AltitudeScaleStaysInsideItsWindow) {
  gauges().altitude->shown = 10.0f;
  drawGauges();
  // The band cut from the off-screen covers window rows 75 to 463 and nothing else.
  for (int y : {74, 464, 500}) EXPECT_EQ(pixel(344, y), kBlack) << y;
}

TEST_F(Gauges, PitchLadderScrollsWithPitchAndClipsToItsWindow) {
  gauges().ladder->shown = 0.0f;
  drawGauges();
  EXPECT_EQ(pixel(450, 268), kCyan);    // the bar of 0 on the reading line
  EXPECT_EQ(pixel(450, 134), kCyan);    // 10 above it
  EXPECT_EQ(pixel(450, 402), kYellow);  // -10 below, yellow
  EXPECT_EQ(pixel(450, 0), kBlack);     // 20 lies above the window

  gauges().ladder->shown = -5.0f;
  drawGauges();
  EXPECT_EQ(pixel(450, 200), kCyan);    // 0 now 66 pixels above the line
  EXPECT_EQ(pixel(450, 334), kYellow);  // -10 as far below
}

TEST_F(Gauges, PitchLadderTurnsWithTheRollAboutTheCentre) {
  gauges().ladder->shown = 0.0f;
  gauges().ladder->rollShown = kPiF / 2;
  drawGauges();
  EXPECT_EQ(pixel(450, 268), kBlack);
  int cyanInColumn = 0;
  for (int x = 498; x <= 506; ++x) cyanInColumn += pixel(x, 330) == kCyan;
  EXPECT_GE(cyanInColumn, 1);
  // Turned clockwise: the bar of +10, 134 rows above the line, now stands 134 columns to the right
  // of the centre, and the yellow bar of -10 as far to the left.
  const auto countIn = [&](int fromX, int toX, int y, uint32_t colour) {
    int count = 0;
    for (int x = fromX; x <= toX; ++x) count += pixel(x, y) == colour;
    return count;
  };
  EXPECT_GE(countIn(630, 642, 300, kCyan), 1);
  EXPECT_GE(countIn(362, 374, 300, kYellow), 1);
  EXPECT_EQ(countIn(362, 374, 300, kCyan), 0);
}

// The labels on the reading line stay readable over the light grey the ground grid's far rows
// fuse into: every inked pixel of the ladder's "00", both "000" labels of the altitude
// brackets and a turned, yellow ladder label is kept off the grey by a dark edge.
TEST_F(Gauges, TapeLabelsKeepADarkEdgeOverALightGround) {
  constexpr uint32_t kGrey = 0xFFC8C8C8u;
  struct Label {
    const char* what;
    float pitch, roll;
    int x0, y0, x1, y1;  // a box holding the label's ink and none of the ticks or bars
    uint32_t colour;
  };
  const Label labels[] = {
      {"ladder 00", 0.0f, 0.0f, 588, 262, 604, 278, kCyan},
      {"left 000", 0.0f, 0.0f, 358, 262, 382, 278, kCyan},
      {"right 000", 0.0f, 0.0f, 625, 262, 645, 278, kCyan},
      // Level at -10 the label of -10 sits at (587, 263); turned a quarter clockwise about
      // (502, 269) it stands below the centre.
      {"ladder -10 turned", -10.0f, kPiF / 2, 489, 356, 512, 380, kYellow},
  };
  for (const Label& l : labels) {
    gauges().ladder->shown = l.pitch;
    gauges().ladder->rollShown = l.roll;
    gauges().altitude->shown = 0.0f;
    SetDrawScreen(DX_SCREEN_BACK);
    platform::Surface& screen = *platform::surfaceOf(DX_SCREEN_BACK);
    std::fill(screen.pixels.begin(), screen.pixels.end(), kGrey);
    gauges().draw();
    int inked = 0, touchingGrey = 0;
    for (int y = l.y0; y < l.y1; ++y) {
      for (int x = l.x0; x < l.x1; ++x) {
        const uint32_t p = pixel(x, y);
        const auto near = [](uint32_t a, uint32_t b) { return a + 24 >= b && b + 24 >= a; };
        if (!near(platform::redOf(p), platform::redOf(l.colour)) ||
            !near(platform::greenOf(p), platform::greenOf(l.colour)) ||
            !near(platform::blueOf(p), platform::blueOf(l.colour))) {
          continue;
        }
        ++inked;
        bool grey = false;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) grey |= pixel(x + dx, y + dy) == kGrey;
        }
        touchingGrey += grey;
      }
    }
    EXPECT_GE(inked, 6) << l.what;
    EXPECT_EQ(touchingGrey, 0) << l.what;
  }
}

TEST_F(Gauges, SpeedScaleMovesFourteenPixelsAUnit) {
  // At rest the long tick of zero is on the line; at 5 it has moved 70 pixels down and the
  // middle tick of 5 (starting further right) has taken its place.
  gauges().speed->shown = 0.0f;
  drawGauges();
  EXPECT_EQ(pixel(313, 268), kCyan);
  EXPECT_EQ(pixel(313, 268 + 70), kBlack);
  gauges().speed->shown = 5.0f;
  drawGauges();
  EXPECT_EQ(pixel(313, 268 + 70), kCyan);
  EXPECT_EQ(pixel(313, 268), kBlack);
  EXPECT_EQ(pixel(315, 268), kCyan);
}

TEST_F(Gauges, SpeedReadOutCutsDownToWholeUnits) {
  // The read-out's pixels for a displayed speed.
  const auto readOut = [&](float shown) {
    gauges().speed->shown = shown;
    drawGauges();
    std::vector<uint32_t> pixels;
    for (int y = 262; y < 282; ++y) {
      for (int x = 234; x < 300; ++x) pixels.push_back(pixel(x, y));
    }
    return pixels;
  };
  const auto twelve = readOut(12.0f);
  EXPECT_EQ(readOut(12.99f), twelve);
  EXPECT_NE(readOut(13.0f), twelve);
}

TEST_F(Gauges, ResetReturnsEveryReadingToZero) {
  hud->setHeadingReading(1.0f);
  hud->setSpeedReading(50.0f);
  hud->setAltitudeReading(20.0f);
  hud->setRollReading(0.5f);
  hud->setPitchReading(-8.0f);
  drawGauges();
  hud->reset();
  const CGaugeCluster& g = gauges();
  for (const float v :
       {g.heading->heading, g.speed->target, g.speed->shown, g.altitude->target, g.altitude->shown,
        g.ladder->target, g.ladder->shown, g.ladder->rollTarget, g.ladder->rollShown}) {
    EXPECT_EQ(v, 0.0f);
  }
  for (const CTapeRow* row : g.altitude->rows) EXPECT_EQ(row->value, 0);
}

}  // namespace
