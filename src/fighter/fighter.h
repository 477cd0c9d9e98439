// The player's machine: its record and its per-frame step (walk, dash, jump, jets, air boost,
// landing, arena limits), then its bank and lean, world matrix and cockpit view pitch, and the
// readings it hands to the cockpit display. Depends on the platform's math and clock only.
#pragma once

#include <cstdint>

#include "platform/platform.h"

class CHud;

// Limits of the field the machine may stand in; leaving it puts the machine back on the centre
// line of the axis it crossed.
constexpr float kArenaHalfWidth = 100000.0f;
constexpr float kArenaCeiling = 200000.0f;
// Eye point of the cockpit camera above the machine's position.
constexpr float kEyeHeight = 180.0f;
// Clip distances of the cockpit camera, set on every reset.
constexpr float kNearClip = 1.0f;
constexpr float kFarClip = 30000.0f;

class CFighter {
 public:
  // Allocates the record and brings it to its start state. The frame sets `hud` afterwards.
  static CFighter* create();
  // Back to walking at the origin facing +z, all commands cleared; `hud`, `cameraPos` and
  // `jitter` are left as they are. Also sets the camera's clip distances.
  void reset();
  // One motion step, run once per pass during play after the controls wrote their commands.
  void update();

  // The steps of update, in their order.
  void updateHeading();
  void integrateMotion();  // ends with updateTilt, clampToArena and the speed reading
  void updateTilt();
  void clampToArena();
  void updateWorldMatrix();
  void updateViewPitch();
  void feedCockpit();  // hands the readings to the cockpit display

  MATRIX worldMatrix;
  VECTOR markerShape[3];
  VECTOR position;
  VECTOR forward;
  VECTOR velocity;          // displacement of this frame, units per frame
  VECTOR planarVelocity;    // horizontal part of the motion, units per frame
  VECTOR verticalVelocity;  // only y is ever non-zero
  float roll;               // bank, radians; positive raises the right side
  float pitch;              // lean, radians; positive tips the nose down
  float heading;            // yaw, radians in [-pi, pi]; 0 faces +z, +pi/2 faces +x
  float viewPitch;          // cockpit view pitch, degrees
  float boostSpeed;         // extra airborne speed allowance, units per second, 0..850
  int32_t airborne;
  int32_t jumpRequest;  // set while the jump input is held; cleared after every step
  int32_t boostMode;    // a toggle on the ground, a held flag in the air
  int32_t landingTime;  // clock reading at the last touch-down; 0 once the 700 ms lock is over
  VECTOR moveDirection;
  VECTOR workVector;
  int32_t turnInput;     // -1000..1000, positive turns right
  int32_t lookInput;     // -1000..1000, positive looks up
  int32_t forwardInput;  // -1000..1000, positive is ahead
  int32_t strafeInput;   // -1000..1000, positive is to the right
  float currentSpeed;    // units per second, for the speed reading
  float lookPitch;       // degrees, -30..30
  float climbTilt;       // degrees, -3..3
  int32_t levelRequest;  // asks the view to return to level; stays set until it is level
  float tickRate;        // updates per second the step assumes
  CHud* hud = nullptr;   // the cockpit display; not owned
  VECTOR cameraPos{0, 0, 0};
  int32_t jitter = 0;  // small random offset for the walk speed and the reading wobble

 private:
  bool hasMoveInput() const { return strafeInput != 0 || forwardInput != 0; }
  // Angle of the move input: 0 straight ahead, +pi/2 right, magnitude pi straight back.
  float moveAngle() const;
  // Sets moveDirection from the move input and the current forward axis.
  void computeMoveDirection();
  // Applies the airborne rules for this frame; returns the shown speed.
  float airborneMotion(float planarSpeed, float lift);
  float walkMotion();
  float dashMotion();
  void land();
};
