// The gauge cluster at the centre of the cockpit: pitch ladder, altitude scale, heading strip
// and speed read-out with its scale, under the frame picture.
#pragma once

// Eases a displayed value 30 % of the way toward a reading, cut down to whole hundredths.
float ease(float shown, float reading);

// Where the five rows of a scrolling tape sit for a displayed value: the value of the middle
// row's ten (`base`) and the sub-row pixel offset `d`.
struct CTapeScroll {
  int base = 0;
  int d = 0;
};
// The two tapes differ on negative values: the altitude scale counts down from a full row, the
// ladder takes no offset when the value sits on a ten.
CTapeScroll altitudeScroll(float shown);
CTapeScroll ladderScroll(float shown);

// Left edge of the compass-strip cell for a heading in -pi..pi.
int headingCellX(float heading);
// Speed scale: rows in use and their pixel offset for a displayed speed.
int speedRowCount(float shown);
int speedScaleOffset(float shown);
// Altitude labels: "%03d" at x 281 for 0..999, "%04d" at x 274 otherwise.
const char* altitudeLabelFormat(int value);
int altitudeLabelRightX(int value);

struct CScaleRow {
  int index = 0;
  int colour = 0;
};

struct CTapeRow {
  int index = 0;
  int value = 0;
  int colour = 0;
};

class CSpeedGauge {
 public:
  static constexpr int kRows = 5;
  void draw();

  int image = -1;
  float target = 0;
  float shown = 0;
  CScaleRow* rows[kRows] = {};
  int textColour = 0;
};

class CHeadingTape {
 public:
  void draw() const;

  int image = -1;
  float heading = 0;  // radians, kept within -pi..pi
};

class CAltitudeTape {
 public:
  static constexpr int kRows = 5;
  void draw();

  int screen = -1;  // 315 x 600 off-screen with alpha
  int temp = -1;    // this frame's cut-out, -1 between frames
  float target = 0;
  float shown = 0;
  CTapeRow* rows[kRows] = {};
};

class CPitchLadder {
 public:
  static constexpr int kRows = 5;
  void draw();

  int screen = -1;  // 1024 x 600 off-screen with alpha
  int tempWhole = -1;
  int tempWindow = -1;
  float target = 0;
  float shown = 0;
  float rollTarget = 0;
  float rollShown = 0;
  CTapeRow* rows[kRows] = {};
};

class CGaugeCluster {
 public:
  // Loads the pictures and makes the two off-screens.
  static CGaugeCluster* create();
  // Every reading and eased value back to 0.
  void reset();
  void draw();
  // Frees the four instruments and their rows.
  void destroy();

  int frameImage = -1;
  int alpha = 255;
  CSpeedGauge* speed = nullptr;
  CHeadingTape* heading = nullptr;
  CAltitudeTape* altitude = nullptr;
  CPitchLadder* ladder = nullptr;
};
