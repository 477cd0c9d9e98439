// How the machine's state turns into what the player sees: it banks and leans with the stick,
// its world matrix follows, and the cockpit view pitch follows the look input, the level command
// and the climb.
#include "fighter/fighter.h"

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kLookLimit = 30.0f;      // degrees either way
constexpr float kClimbTiltLimit = 3.0f;  // degrees either way
constexpr float kLevelStep = 1.0f;       // degrees per frame while levelling
constexpr float kLookScale = 0.001f;     // full look input: 1 degree per frame
constexpr float kClimbTiltScale = 0.1f;  // per unit per frame of vertical speed

// Moves an angle toward 0 by `step`, stopping on 0.
float easeToZero(float angle, float step) {
  if (angle > 0.0f) return angle - step <= 0.0f ? 0.0f : angle - step;
  if (angle < 0.0f) return angle + step >= 0.0f ? 0.0f : angle + step;
  return angle;
}

// Moves an angle toward `target` by `step` while its input is held. An angle already past the
// target on the same side (the stick was eased back) holds until the input returns to 0 or
// crosses over.
float followTarget(float angle, float target, float step) {
  if (target < 0.0f) {
    const float next = angle - step;
    if (next >= target) return next;
    return angle > target ? target : angle;
  }
  if (target > 0.0f) {
    const float next = angle + step;
    if (next <= target) return next;
    return angle < target ? target : angle;
  }
  return easeToZero(angle, step);
}

}  // namespace

void CFighter::updateTilt() {
  if (airborne == 0 && boostMode == 0) {
    // Walking stands upright.
    roll = easeToZero(roll, 2.0f * kDegree);
    pitch = easeToZero(pitch, 2.0f * kDegree);
    return;
  }
  // In the air the machine tilts further and faster than when dashing.
  const float step = airborne == 1 ? kDegree : 0.5f * kDegree;
  const float fullDeflection = airborne == 1 ? 20.0f * kDegree : 10.0f * kDegree;
  // Pushing right banks right (negative roll); pushing ahead leans forward (positive pitch).
  const float rollTarget = static_cast<float>(strafeInput) * (-fullDeflection) * 0.001f;
  roll = followTarget(roll, rollTarget, step);
  const float pitchTarget = static_cast<float>(forwardInput) * fullDeflection * 0.001f;
  pitch = followTarget(pitch, pitchTarget, step);
}

void CFighter::updateWorldMatrix() {
  MATRIX rotation;
  CreateRotationZXYMatrix(&rotation, pitch, heading, roll);
  worldMatrix = MMult(rotation, MGetTranslate(position));
}

void CFighter::updateViewPitch() {
  if (levelRequest == 1) {
    // Levelling runs to the end; the look input waits.
    lookPitch = easeToZero(lookPitch, kLevelStep);
    if (lookPitch == 0.0f) levelRequest = 0;
  } else {
    lookPitch += static_cast<float>(lookInput) * kLookScale;
    if (lookPitch > kLookLimit) lookPitch = kLookLimit;
    if (lookPitch < -kLookLimit) lookPitch = -kLookLimit;
  }
  // The view tips up while climbing and down while falling, saturating at 10 units per frame.
  const float vy = verticalVelocity.y;
  const float tilt = kClimbTiltLimit * (kClimbTiltScale * vy) * (kClimbTiltScale * vy);
  if (vy > 0.0f) {
    climbTilt = tilt > kClimbTiltLimit ? kClimbTiltLimit : tilt;
  } else if (vy < 0.0f) {
    climbTilt = -tilt < -kClimbTiltLimit ? -kClimbTiltLimit : -tilt;
  } else {
    climbTilt = 0.0f;
  }
  viewPitch = climbTilt + lookPitch;
}
