// The fighter's two arm weapon mounts: four slots each (an empty slot, the gun, the smoke
// discharger, another empty slot), shot counters, fire and reload, the muzzle, the per-frame
// step, and the drawing of both arms' bullets and smoke. Each arm keeps its weapon panel on
// the cockpit display in step and waits while that panel animates a slot change.
// Depends on the fighter (its matrix, heading and eye point), the cockpit display, the bullet
// and smoke pools, and the platform's clock and 3D drawing.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "weapons/bullets.h"
#include "weapons/smoke.h"

class CHud;
class CFighter;
class CArmPanel;

constexpr int kWeaponSlots = 4;
constexpr int kGunSlot = 1;
constexpr int kSmokeSlot = 2;
// Full count of each slot; -1 is a slot with no weapon.
constexpr int32_t kFullAmmo[kWeaponSlots] = {-1, 2000, 6, -1};
// Shots of a slot are more than this many milliseconds apart.
constexpr int kFireIntervalMs[kWeaponSlots] = {0, 10, 500, 0};

class CWeaponArm {
 public:
  // Builds the pools (loading their pictures) and starts with the gun selected and full counts.
  explicit CWeaponArm(int armSide);
  CWeaponArm(const CWeaponArm&) = delete;
  CWeaponArm& operator=(const CWeaponArm&) = delete;

  // Back to the start of play; side, links and pictures stay.
  void reset();
  // One frame: follow the fighter, reload and fire as asked, move the bullets and smoke, and
  // clear both requests.
  void update();
  void selectPreviousWeapon();
  void selectNextWeapon();

  // The steps of update.
  VECTOR computeMuzzle(const MATRIX& fighterMatrix) const;
  void reload();
  void fire();

  // This arm's weapon panel on the cockpit display.
  CArmPanel& panel() const;

  int32_t side;
  int32_t selectedWeapon = kGunSlot;
  int32_t ammo[kWeaponSlots];
  int32_t lastFireTime[kWeaponSlots] = {};
  CHud* hud = nullptr;
  CFighter* fighter = nullptr;
  CBulletPool bullets;
  CSmokePool smoke;
  int32_t fireRequest = 0;
  int32_t reloadRequest = 0;
  VECTOR muzzlePos{0, 0, 0};
  VECTOR aimDir{0, 0, 0};
  VECTOR viewPos{0, 0, 0};

 private:
  // Moves the selection by `step` around the four slots and starts the panel's slide.
  void changeWeapon(int step);
};

class CArms {
 public:
  CArms() = default;
  ~CArms();
  CArms(const CArms&) = delete;
  CArms& operator=(const CArms&) = delete;

  // Builds the left (side -1) and right (side +1) arms and sets the polygon material.
  void create();
  // Both arms' bullets and smoke, left first, hidden by what is already drawn but hiding nothing.
  void draw() const;

  CWeaponArm* left = nullptr;
  CWeaponArm* right = nullptr;
};
