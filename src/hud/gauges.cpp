// The gauge cluster: readings eased toward the fighter's values, the two scrolling tapes drawn
// into off-screens and cut out through fixed windows, the compass strip and the speed scale.
#include "hud/gauges.h"

#include <cmath>

#include "platform/platform.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kEaseFactor = 0.3f;
constexpr float kHundredth = 0.01f;
constexpr float kTenth = 0.1f;
constexpr float kThousandth = 0.001f;

constexpr int kRowPitch = 134;  // pixels between two tape rows, ten units apart
constexpr int kHeadingPixelsPerPi = 824;
constexpr int kHeadingCellAtZero = 909;

constexpr const char* kFixedFace = "ＭＳ ゴシック";
constexpr const char* kPropFace = "ＭＳ Ｐゴシック";

int cyan() {
  return GetColor(100, 240, 240);
}
int yellow() {
  return GetColor(240, 240, 0);
}
int red() {
  return GetColor(250, 100, 100);
}
// The edge round the tapes' labels: the reading line can lie over the ground grid's far rows,
// which fuse into a light grey band, and cyan on that grey is barely readable.
int labelEdge() {
  return GetColor(0, 20, 28);
}

// Hundredths of a value within its ten, from the value's magnitude.
int hundredthsInTen(float v) {
  const double scaled = v >= 0 ? static_cast<double>(v) * 100 : -static_cast<double>(v) * 100;
  return static_cast<int>(scaled) % 1000;
}

int tapeBase(float v) {
  const float tenths = v * kTenth;
  return 10 * static_cast<int>(std::floor(tenths));
}

// The fraction of a row that m hundredths make, in pixels, before truncation.
double rowFraction(int m) {
  return m * static_cast<double>(kThousandth) * kRowPitch;
}

template <int N>
void makeRows(CTapeRow* (&rows)[N]) {
  for (int i = 0; i < N; ++i) rows[i] = new CTapeRow{i, 0, cyan()};
}

template <typename Row, int N>
void freeRows(Row* (&rows)[N]) {
  for (Row*& row : rows) {
    delete row;
    row = nullptr;
  }
}

}  // namespace

float ease(float shown, float reading) {
  const float d = reading - shown;
  const float s = static_cast<float>(
      (static_cast<double>(d) * static_cast<double>(kEaseFactor) + static_cast<double>(shown)) *
      100);
  const float whole = static_cast<float>(std::floor(static_cast<double>(s)));
  return static_cast<float>(static_cast<double>(whole) * static_cast<double>(kHundredth));
}

CTapeScroll altitudeScroll(float shown) {
  const int m = hundredthsInTen(shown);
  const int part = static_cast<int>(rowFraction(m));
  return {tapeBase(shown), shown >= 0 ? part : kRowPitch - part};
}

CTapeScroll ladderScroll(float shown) {
  const int m = hundredthsInTen(shown);
  if (shown >= 0) return {tapeBase(shown), static_cast<int>(rowFraction(m))};
  return {tapeBase(shown), m == 0 ? 0 : static_cast<int>(kRowPitch - rowFraction(m))};
}

int headingCellX(float heading) {
  const double turned = static_cast<double>(heading) / static_cast<double>(kPi);
  return kHeadingCellAtZero + static_cast<int>(turned * kHeadingPixelsPerPi);
}

int speedRowCount(float shown) {
  if (shown < 10) return 3;
  if (shown < 20) return 4;
  return 5;
}

int speedScaleOffset(float shown) {
  const int r = static_cast<int>(static_cast<double>(shown) * 100) % 1000;
  return static_cast<int>(r * 0.001 * 140);
}

const char* altitudeLabelFormat(int value) {
  return value >= 0 && value <= 999 ? "%03d" : "%04d";
}

int altitudeLabelRightX(int value) {
  return value >= 0 && value <= 999 ? 281 : 274;
}

// ---------------------------------------------------------------------------------------------

CGaugeCluster* CGaugeCluster::create() {
  auto* cluster = new CGaugeCluster();
  cluster->frameImage = LoadGraph("img\\metergaid.png", FALSE);
  cluster->alpha = 255;

  auto* speed = new CSpeedGauge();
  speed->image = LoadGraph("img\\speed.png", FALSE);
  speed->textColour = cyan();
  for (int i = 0; i < CSpeedGauge::kRows; ++i) speed->rows[i] = new CScaleRow{i, cyan()};
  cluster->speed = speed;

  auto* heading = new CHeadingTape();
  heading->image = LoadGraph("img\\news.png", FALSE);
  cluster->heading = heading;

  auto* altitude = new CAltitudeTape();
  altitude->screen = MakeScreen(315, 600, TRUE);
  makeRows(altitude->rows);
  cluster->altitude = altitude;

  auto* ladder = new CPitchLadder();
  ladder->screen = MakeScreen(1024, 600, TRUE);
  makeRows(ladder->rows);
  cluster->ladder = ladder;
  return cluster;
}

void CGaugeCluster::reset() {
  speed->target = speed->shown = 0;
  heading->heading = 0;
  altitude->target = altitude->shown = 0;
  for (CTapeRow* row : altitude->rows) row->value = 0;
  ladder->target = ladder->shown = 0;
  ladder->rollTarget = ladder->rollShown = 0;
}

void CGaugeCluster::destroy() {
  freeRows(speed->rows);
  freeRows(altitude->rows);
  freeRows(ladder->rows);
  delete speed;
  delete heading;
  delete altitude;
  delete ladder;
  speed = nullptr;
  heading = nullptr;
  altitude = nullptr;
  ladder = nullptr;
}

void CGaugeCluster::draw() {
  // One blend setting for everything below, the off-screen drawing included.
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, alpha);
  ladder->draw();
  altitude->draw();
  heading->draw();
  DrawGraph(307, 75, frameImage, TRUE);
  speed->draw();
}

void CHeadingTape::draw() const {
  DrawRectGraph(381, 441, headingCellX(heading), 0, 241, 20, image, TRUE, FALSE);
}

// The bars are drawn level on a whole-window off-screen, then turned with the roll about the
// pivot, and only the central window of the result reaches the screen.
void CPitchLadder::draw() {
  const CTapeScroll scroll = ladderScroll(shown);
  SetDrawScreen(screen);
  ClearDrawScreen();
  ChangeFont(kFixedFace, -1);
  SetFontSize(14);
  SetFontThickness(-1);
  for (CTapeRow* row : rows) {
    row->value = scroll.base + (2 - row->index) * 10;
    row->colour = row->value >= 0 ? cyan() : yellow();
    const int y = kRowPitch * row->index + scroll.d;
    DrawBox(416, y, 586, y + 2, row->colour, TRUE);
    DrawFormatString2(587, y - 5, row->colour, labelEdge(), row->value == 0 ? "%02d" : "%d",
                      row->value);
  }

  SetDrawValidGraphCreateFlag(TRUE);
  tempWhole = MakeGraph(1024, 600, FALSE);
  GetDrawScreenGraph(0, 0, 1024, 600, tempWhole, TRUE);
  ClearDrawScreen();
  DrawRotaGraph2(502, 269, 502, 269, 1.0, static_cast<double>(rollShown), tempWhole, TRUE, FALSE);
  tempWindow = MakeGraph(335, 389, FALSE);
  SetDrawValidGraphCreateFlag(FALSE);
  GetDrawScreenGraph(335, 75, 670, 464, tempWindow, TRUE);

  SetDrawScreen(DX_SCREEN_BACK);
  DrawGraph(335, 75, tempWindow, TRUE);
  DeleteGraph(tempWhole);
  DeleteGraph(tempWindow);
  tempWhole = -1;
  tempWindow = -1;
}

// Brackets at both edges, one per five units, labelled at their top and bottom ticks.
void CAltitudeTape::draw() {
  const CTapeScroll scroll = altitudeScroll(shown);
  SetDrawScreen(screen);
  ClearDrawScreen();
  ChangeFont(kFixedFace, -1);
  SetFontSize(14);
  SetFontThickness(-1);
  for (CTapeRow* row : rows) {
    row->value = scroll.base + (2 - row->index) * 10;
    row->colour = row->value >= 0 ? cyan() : red();
    const int y = kRowPitch * row->index + scroll.d + 66;
    const int c = row->colour;
    DrawLine(0, y, 12, y, c, 1);
    DrawLine(302, y, 315, y, c, 1);
    DrawLine(0, y + 1, 0, y + 67, c, 1);
    DrawLine(314, y + 1, 314, y + 67, c, 1);
    DrawLine(0, y + 67, 12, y + 67, c, 1);
    DrawLine(302, y + 67, 315, y + 67, c, 1);
    const char* format = altitudeLabelFormat(row->value);
    const int xr = altitudeLabelRightX(row->value);
    const int edge = labelEdge();
    DrawFormatString2(14, y - 6, c, edge, format, row->value + 5);
    DrawFormatString2(xr, y - 6, c, edge, format, row->value + 5);
    DrawFormatString2(14, y + 61, c, edge, format, row->value);
    DrawFormatString2(xr, y + 61, c, edge, format, row->value);
  }

  SetDrawValidGraphCreateFlag(TRUE);
  temp = MakeGraph(315, 389, FALSE);
  SetDrawValidGraphCreateFlag(FALSE);
  GetDrawScreenGraph(0, 207, 315, 596, temp, TRUE);

  SetDrawScreen(DX_SCREEN_BACK);
  DrawGraph(344, 75, temp, TRUE);
  DeleteGraph(temp);
  temp = -1;
}

// A read-out cut down to whole units, and a scale of 14 pixels a unit: short ticks every unit,
// middle ones every five, long ones every ten.
void CSpeedGauge::draw() {
  DrawGraph(234, 262, image, TRUE);
  ChangeFont(kPropFace, -1);
  SetFontSize(12);
  SetFontThickness(0);
  DrawFormatString(236, 265, textColour, "%04d", static_cast<int>(std::floor(shown)));

  const int n = speedRowCount(shown);
  const int off = speedScaleOffset(shown);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < 10; ++j) {
      const int y = off - 150 + 14 * (10 * i + j) + 12;
      if (y < 79 || y > 443) continue;
      const int x1 = j == 9 ? 312 : j == 4 ? 314 : 319;
      DrawBox(x1, y, 327, y + 2, rows[i]->colour, TRUE);
    }
  }
}
