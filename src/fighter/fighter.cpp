// The machine's record and its motion step: heading, walk, dash, jump, jets, air boost, landing
// and the arena limits. Velocities are held per frame; `tickRate` turns them into units per
// second wherever a speed is compared or shown.
#include "fighter/fighter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi / 2.0f;

// Jump and flight.
constexpr float kJumpLift = 300.0f;  // units per second added on the frame of the jump
constexpr float kGravity = 5.0f;     // units per second lost per frame
constexpr float kJetLift = 9.0f;     // units per second gained per frame with the jets on
constexpr float kJetBrake = 3.0f;    // extra lift while still falling
constexpr float kVerticalDrag = 0.003f;
// Horizontal speeds, units per second, where gravity and the jets fade out.
constexpr float kFullLiftSpeed = 600.0f;
constexpr float kNoLiftSpeed = 1300.0f;
constexpr float kBoostAllowance = 850.0f;
constexpr float kBoostGain = 5.0f;
constexpr float kBoostDecay = 10.0f;
constexpr float kAirSpeedCap = 600.0f;
constexpr float kOverCapLoss = 10.0f;
constexpr float kAirDamping = 0.999f;
// Ground.
constexpr float kMoveAcceleration = 10.0f;  // units per second gained per frame
constexpr float kDashTopSpeed = 450.0f;
constexpr float kDashCoast = 0.95f;
constexpr float kWalkBase = 100.0f;  // straight back
constexpr float kWalkRange = 160.0f;
// Turning.
constexpr float kTurnStallSpeed = 1500.0f;
constexpr float kTurnRate = 0.02f;  // radians per frame at rest with a full turn input
constexpr int kLandingLockMs = 700;
constexpr float kInputScale = 0.001f;  // stick units to fractions of full deflection

float length(VECTOR v) {
  return std::sqrt(VDot(v, v));
}

// A direction times a speed in units per second, as a displacement per frame.
VECTOR perFrame(VECTOR direction, float speed, float tickRate) {
  return VGet(direction.x * speed / tickRate, direction.y * speed / tickRate,
              direction.z * speed / tickRate);
}

// Gravity and the jets both weaken as the horizontal speed rises and vanish at 1300.
float liftShare(float planarSpeed, float amount) {
  if (planarSpeed <= kFullLiftSpeed) return amount;
  if (planarSpeed < kNoLiftSpeed) {
    return amount * (kNoLiftSpeed - planarSpeed) / (kNoLiftSpeed - kFullLiftSpeed);
  }
  return 0.0f;
}

// Milliseconds since `stamp` on the 31-bit clock, across a wrap.
int64_t clockAge(int now, int stamp) {
  int64_t age = static_cast<int64_t>(now) - stamp;
  if (age < 0) age += int64_t{1} << 31;
  return age;
}

}  // namespace

CFighter* CFighter::create() {
  CFighter* fighter = new CFighter();
  fighter->reset();
  return fighter;
}

void CFighter::reset() {
  worldMatrix = MGetIdent();
  markerShape[0] = VGet(0, 0, 70);
  markerShape[1] = VGet(50, 0, -50);
  markerShape[2] = VGet(-50, 0, -50);
  position = VGet(0, 0, 0);
  forward = VGet(0, 0, 1);
  velocity = VGet(0, 0, 0);
  planarVelocity = VGet(0, 0, 0);
  verticalVelocity = VGet(0, 0, 0);
  roll = 0;
  pitch = 0;
  heading = 0;
  viewPitch = 0;
  boostSpeed = 0;
  airborne = 0;
  jumpRequest = 0;
  boostMode = 0;
  landingTime = 0;
  moveDirection = VGet(0, 0, 0);
  workVector = VGet(0, 0, 0);
  turnInput = 0;
  lookInput = 0;
  forwardInput = 0;
  strafeInput = 0;
  currentSpeed = 0;
  lookPitch = 0;
  climbTilt = 0;
  levelRequest = 0;
  tickRate = 60.0f;
  SetCameraNearFar(kNearClip, kFarClip);
}

void CFighter::update() {
  // Walking draws a wider wobble than dashing or flying.
  if (airborne == 0 && boostMode == 0) {
    jitter = GetNowCount() % 760 - 380;
  } else {
    jitter = GetNowCount() % 160 - 80;
  }
  updateHeading();
  integrateMotion();
  updateWorldMatrix();
  updateViewPitch();
  // The frame always links the display; a machine stepped on its own (tests, tools) has none.
  if (hud != nullptr) feedCockpit();
  // Requests live for one step; in the air the boost flag is re-sent every frame it is held.
  jumpRequest = 0;
  if (airborne == 1) boostMode = 0;
  cameraPos = VAdd(position, VGet(0, kEyeHeight, 0));
}

void CFighter::updateHeading() {
  // The faster the machine moved last frame, the slower it turns.
  const float speed = tickRate * length(planarVelocity);
  heading += (kTurnStallSpeed - speed) / kTurnStallSpeed * static_cast<float>(turnInput) *
             kInputScale * kTurnRate;
  while (heading < -kPi) heading += 2.0f * kPi;
  while (heading > kPi) heading -= 2.0f * kPi;
  const VECTOR ahead = VGet(0, 0, 1);
  VectorRotationY(&forward, &ahead, -heading);
}

float CFighter::moveAngle() const {
  return std::atan2(static_cast<float>(strafeInput), static_cast<float>(forwardInput));
}

void CFighter::computeMoveDirection() {
  VectorRotationY(&moveDirection, &forward, -moveAngle());
}

void CFighter::integrateMotion() {
  const float planarSpeed = tickRate * length(planarVelocity);
  float lift = 0.0f;
  float shownSpeed = 0.0f;
  if (airborne == 0 && jumpRequest == 1) {
    airborne = 1;
    lift = kJumpLift;
    boostMode = 0;
  }
  if (airborne == 1) {
    shownSpeed = airborneMotion(planarSpeed, lift);
  } else if (boostMode == 0) {
    shownSpeed = walkMotion();
  } else {
    shownSpeed = dashMotion();
  }
  position = VAdd(position, velocity);
  if (airborne == 1 && position.y < 0.0f) land();
  updateTilt();
  clampToArena();
  currentSpeed = shownSpeed;
  if (landingTime != 0 && clockAge(GetNowCount(), landingTime) > kLandingLockMs) landingTime = 0;
}

float CFighter::airborneMotion(float planarSpeed, float lift) {
  const bool moving = hasMoveInput();
  // Boosting ahead builds an allowance above the normal air speed; turning or moving sideways
  // shrinks what may be kept.
  if (boostMode == 1 && forwardInput > 0) {
    const float angle = std::min(std::fabs(moveAngle()), kHalfPi);
    boostSpeed += (kBoostAllowance - boostSpeed) / kBoostAllowance * kBoostGain;
    const float turnSquared = static_cast<float>(turnInput) * static_cast<float>(turnInput);
    const float cap =
        kBoostAllowance * (1000000.0f - turnSquared) * 0.000001f * (kHalfPi - angle) / kHalfPi;
    if (boostSpeed > cap) boostSpeed = cap;
  } else {
    boostSpeed -= kBoostDecay;
    if (boostSpeed < 0.0f) boostSpeed = 0.0f;
  }

  lift -= liftShare(planarSpeed, kGravity);
  if (jumpRequest == 1) {
    lift += liftShare(planarSpeed, kJetLift);
    if (verticalVelocity.y < 0.0f) lift += kJetBrake;
  }
  verticalVelocity.y += (lift - kVerticalDrag * tickRate * verticalVelocity.y) / tickRate;
  verticalVelocity.x = 0.0f;
  verticalVelocity.z = 0.0f;

  workVector = VGet(0, 0, 0);
  if (moving) {
    computeMoveDirection();
    workVector = VAdd(planarVelocity, VScale(moveDirection, kMoveAcceleration / tickRate));
    float speed = tickRate * length(workVector);
    const float deflection =
        static_cast<float>(std::max(std::abs(strafeInput), std::abs(forwardInput)));
    const float cap = (boostSpeed + kAirSpeedCap) * deflection / 1000.0f;
    if (speed > cap) speed = speed - kOverCapLoss >= cap ? speed - kOverCapLoss : cap;
    // A push that exactly cancels the motion has no direction: the machine keeps its motion.
    if (length(workVector) > 0.0f) {
      planarVelocity = perFrame(VNorm(workVector), speed, tickRate);
    }
  }
  planarVelocity = VScale(planarVelocity, kAirDamping);
  velocity = VAdd(planarVelocity, verticalVelocity);
  return tickRate * length(velocity);
}

float CFighter::walkMotion() {
  velocity = VGet(0, 0, 0);
  if (!hasMoveInput()) return 0.0f;  // planarVelocity is kept for the turn rate and a jump
  computeMoveDirection();
  // About 260 straight ahead, 180 sideways and 100 straight back.
  const float walkSpeed = kWalkBase + 0.002f * static_cast<float>(jitter) +
                          kWalkRange * (kPi - std::fabs(moveAngle())) / kPi;
  velocity = perFrame(moveDirection, walkSpeed, tickRate);
  planarVelocity = velocity;
  return walkSpeed;
}

float CFighter::dashMotion() {
  workVector = VGet(0, 0, 0);
  if (!hasMoveInput()) {
    velocity = VScale(velocity, kDashCoast);
  } else {
    computeMoveDirection();
    workVector = VAdd(velocity, VScale(moveDirection, kMoveAcceleration / tickRate));
    float speed = tickRate * length(workVector);
    if (speed > kDashTopSpeed) speed = kDashTopSpeed;
    // A push that exactly cancels the motion has no direction: the machine keeps its motion.
    if (length(workVector) > 0.0f) velocity = perFrame(VNorm(workVector), speed, tickRate);
  }
  planarVelocity = velocity;
  return tickRate * length(velocity);
}

void CFighter::land() {
  position.y = 0.0f;
  boostSpeed = 0.0f;
  airborne = 0;
  verticalVelocity = VGet(0, 0, 0);
  planarVelocity = VGet(0, 0, 0);
  boostMode = 0;
  landingTime = GetNowCount();
}

void CFighter::clampToArena() {
  // Each axis by itself: leaving sideways puts the machine back on that axis's centre line.
  if (position.x > kArenaHalfWidth || position.x < -kArenaHalfWidth) position.x = 0.0f;
  if (position.y > kArenaCeiling || position.y < 0.0f) position.y = 0.0f;
  if (position.z > kArenaHalfWidth || position.z < -kArenaHalfWidth) position.z = 0.0f;
}
