// The arm weapons: selection, fire, reload, the muzzle and the per-frame step.
#include "weapons/arms.h"

#include <initializer_list>

#include "fighter/fighter.h"
#include "hud/clock_age.h"
#include "hud/hud.h"

namespace {

// Where shots start in the fighter's frame without its pitch, before the lift to arm height.
constexpr float kMuzzleOut = 50.0f;
constexpr float kMuzzleDown = -30.0f;
constexpr float kMuzzleForward = 20.0f;
constexpr float kMuzzleLift = 180.0f;

}  // namespace

CWeaponArm::CWeaponArm(int armSide) : side(armSide) {
  for (int i = 0; i < kWeaponSlots; ++i) ammo[i] = kFullAmmo[i];
}

CArmPanel& CWeaponArm::panel() const {
  return side == -1 ? *hud->leftPanel : *hud->rightPanel;
}

void CWeaponArm::reset() {
  selectedWeapon = kGunSlot;
  for (int i = 0; i < kWeaponSlots; ++i) {
    ammo[i] = kFullAmmo[i];
    lastFireTime[i] = 0;
  }
  fireRequest = 0;
  reloadRequest = 0;
  bullets.reset();
  smoke.reset();
}

void CWeaponArm::update() {
  const MATRIX& world = fighter->worldMatrix;
  aimDir = fighter->forward;
  viewPos = fighter->cameraPos;
  muzzlePos = computeMuzzle(world);
  // A reload asked for in the same frame as a shot comes first: the shot leaves a full slot.
  if (reloadRequest != 0) reload();
  if (fireRequest != 0) fire();
  // Launched this frame or not, everything moves one step before it is first drawn.
  bullets.update(viewPos);
  smoke.update(viewPos);
  fireRequest = 0;
  reloadRequest = 0;
}

VECTOR CWeaponArm::computeMuzzle(const MATRIX& fighterMatrix) const {
  const VECTOR offset = VGet(static_cast<float>(side) * kMuzzleOut, kMuzzleDown, kMuzzleForward);
  float pitch = 0.0f, heading = 0.0f, roll = 0.0f;
  GetMatrixZXYRotation(&fighterMatrix, &pitch, &heading, &roll);
  // The arms follow heading and roll but not the lean.
  MATRIX level;
  CreateRotationZXYMatrix(&level, 0.0f, heading, roll);
  for (int k = 0; k < 3; ++k) level.m[3][k] = fighterMatrix.m[3][k];
  VECTOR muzzle;
  VectorTransform(&muzzle, &offset, &level);
  muzzle.y += kMuzzleLift;
  return muzzle;
}

void CWeaponArm::fire() {
  if (panel().switching) return;
  if (ammo[selectedWeapon] <= 0) return;  // also every shot of the empty slots
  const int now = GetNowCount();
  // The same wrap correction as the bullets' age, so the gun keeps firing across the wrap.
  if (clockAge(now, lastFireTime[selectedWeapon]) <= kFireIntervalMs[selectedWeapon]) return;
  const int count = --ammo[selectedWeapon];
  // Counted and reported even when the pool has no room for the shot.
  hud->reportShot(side, count);
  if (selectedWeapon == kGunSlot)
    bullets.launch(aimDir, count + 1, muzzlePos);
  else
    smoke.emit(muzzlePos);
  lastFireTime[selectedWeapon] = now;
}

void CWeaponArm::reload() {
  if (panel().switching) return;
  ammo[selectedWeapon] = kFullAmmo[selectedWeapon];
  panel().showCount(ammo[selectedWeapon]);
}

void CWeaponArm::changeWeapon(int step) {
  if (panel().switching) return;
  selectedWeapon = (selectedWeapon + step + kWeaponSlots) % kWeaponSlots;
  CArmPanel& shown = panel();
  if (shown.switching) return;
  shown.selectedSlot = selectedWeapon;
  shown.startSwitch();
}

void CWeaponArm::selectPreviousWeapon() {
  changeWeapon(-1);
}

void CWeaponArm::selectNextWeapon() {
  changeWeapon(+1);
}

CArms::~CArms() {
  delete left;
  left = nullptr;
  delete right;
  right = nullptr;
}

void CArms::create() {
  left = new CWeaponArm(-1);
  right = new CWeaponArm(+1);
  setPolygonMaterial();
}

void CArms::draw() const {
  for (const CWeaponArm* arm : {left, right}) {
    // Depth-tested against the world but not written, so the effects never hide each other.
    SetWriteZBuffer3D(FALSE);
    arm->bullets.draw();
    arm->smoke.draw();
    SetWriteZBuffer3D(TRUE);
  }
}
