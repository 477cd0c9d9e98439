// What the machine hands the cockpit display each step: the gauge readings and the thruster
// signal. The display that receives them is linked through `hud`. While the machine moves, the
// speed, altitude and pitch readings tremble with the step's jitter, as a running machine's would.
#include "fighter/fighter.h"
#include "hud/hud.h"

namespace {

// Display scale: one world unit reads as 0.1 m, and m/s read as km/h.
constexpr float kMetresPerUnit = 0.1f;
constexpr float kKmhPerMs = 3.6f;
// Wobble per unit of jitter on each reading.
constexpr float kSpeedWobble = 0.0002f;
constexpr float kDashAltitudeWobble = 0.003f;
constexpr float kAltitudeWobble = 0.001f;
constexpr float kMovingPitchWobble = 0.0007f;
constexpr float kWalkingPitchWobble = 0.0005f;
// Below this speed (units per second) a coasting dash shows its speed steady.
constexpr float kSteadySpeed = 3.0f;

double wide(float v) {
  return static_cast<double>(v);
}

}  // namespace

void CFighter::feedCockpit() {
  if (!hud) return;  // a machine stepped without a display (the fighter's own tests) shows nothing
  const bool moving = airborne == 1 || boostMode == 1;
  const bool handsOn = strafeInput != 0 || forwardInput != 0 || turnInput != 0;
  const double j = jitter;

  hud->setHeadingReading(heading);

  const double speed = wide(kMetresPerUnit) * wide(currentSpeed);
  const double speedWobble = moving && currentSpeed > kSteadySpeed ? wide(kSpeedWobble) * j : 0.0;
  hud->setSpeedReading(static_cast<float>((speed + speedWobble) * wide(kKmhPerMs)));

  const double h = wide(kMetresPerUnit) * wide(position.y);
  double altitude = h;
  if (airborne == 0 && boostMode == 1) {
    altitude = h + wide(kDashAltitudeWobble) * j;
  } else if (airborne == 1 || handsOn) {
    altitude = h + wide(kAltitudeWobble) * j;
  }
  hud->setAltitudeReading(static_cast<float>(altitude));

  hud->setRollReading(roll);

  double pitchReading = wide(viewPitch);
  if (moving) {
    pitchReading -= wide(kMovingPitchWobble) * j;
  } else if (handsOn) {
    pitchReading -= wide(kWalkingPitchWobble) * j;
  }
  hud->setPitchReading(static_cast<float>(pitchReading));

  if (moving) hud->signalThrusters();
}
