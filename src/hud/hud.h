// The cockpit display over the 3D view: screen flash, link panel, radar, gauge cluster, the
// status panel with its thruster overlay, and the two weapon panels. It is fed by the fighter,
// the weapons and the arm controls, and never polls them.
#pragma once

#include <cstdint>

#include "hud/arm_panel.h"
#include "hud/gauges.h"

class CLinkPanel {
 public:
  void draw() const;

  int connectImage = -1;
  int idImage = -1;
  int alpha = 255;
  const int* entries[1] = {};  // the link entries: one, showing idImage
  int entryCount = 1;
};

class CRadarPanel {
 public:
  void draw() const;

  int image = -1;
  int alpha = 204;
};

class CStatusPanel {
 public:
  static constexpr int kFadeMs = 200;
  static constexpr int kFullAlpha = 204;

  // Advances the thruster overlay's fade by the clock and clears this frame's request.
  void fadeStep();
  void draw();

  int situationImage = -1;
  int machineImage = -1;
  int thrusterImage = -1;
  int agSystemImage = -1;
  int situationAlpha = 204;
  int machineAlpha = 204;
  int agSystemAlpha = 204;
  int thrusterRequest = 0;
  int thrusterState = 0;
  int fadeStart = 0;
  int fadeElapsed = 0;
  int fadeDirection = 0;  // 0 none, 1 fading in, 2 fading out
  int thrusterAlpha = 0;
};

class CHud {
 public:
  static constexpr uint16_t kShortFlashBit = 0x10;
  static constexpr uint16_t kLongFlashStep = 0x100;
  static constexpr uint16_t kLongFlashCounter = 0x300;

  // Builds every instrument and loads the pictures; called once at start-up.
  static CHud* create();
  // Back to the start of play: panels, readings, status side and flashes.
  void reset();
  // Frees the sub-records; the pictures go with the platform.
  void destroy();
  // One frame of the display over the back buffer.
  void draw();

  // Readings from the fighter, once per simulation step, in this order.
  void setHeadingReading(float angle);
  void setSpeedReading(float value);
  void setAltitudeReading(float value);
  void setRollReading(float angle);
  void setPitchReading(float value);
  // The fighter is thrusting this step.
  void signalThrusters();

  // A shot of the arm on `side` (-1 left, else right), with its new count.
  void reportShot(int side, int count);
  void requestShortFlash();
  void requestLongFlash();
  // Shows the other arm's weapon-status window.
  void toggleStatusSide();

  CArmPanel* leftPanel = nullptr;
  CArmPanel* rightPanel = nullptr;
  CLinkPanel* linkPanel = nullptr;
  CRadarPanel* radarPanel = nullptr;
  CGaugeCluster* gauges = nullptr;
  CStatusPanel* statusPanel = nullptr;
  unsigned char statusSide = 0;  // 0 the right arm's window, 1 the left arm's
  int flashImage = -1;
  uint16_t flashFlags = 0;
  int shortFlashFrame = 0;
  int longFlashFrame = 0;

 private:
  void flashStep();
};
