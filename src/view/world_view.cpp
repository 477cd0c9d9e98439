// The cockpit camera and the world drawing. Reads the machine; draws through the platform's
// depth-tested 3D primitives.
#include "view/world_view.h"

#include "fighter/fighter.h"
#include "platform/platform.h"

namespace {

constexpr float kFieldOfView = 1.0471976f;  // 60 degrees vertically
constexpr float kDegree = 0.017453292f;
// With a view pitch of 0 the camera looks this many degrees below the horizon.
constexpr float kRestingDownLook = 4.0f;
constexpr int kGridLinesEachWay = 200;
constexpr float kGridSpacing = 1000.0f;
constexpr float kGridReach = 200000.0f;  // twice the arena, so the far clip always ends the grid
constexpr float kMarkerHeight = 100.0f;

}  // namespace

void drawWorld(const CFighter& fighter) {
  SetupCamera_Perspective(kFieldOfView);
  SetCameraPositionAndAngle(fighter.cameraPos, (kRestingDownLook - fighter.viewPitch) * kDegree,
                            fighter.heading, fighter.roll);
  drawGroundGrid();
  drawFighterMarker(fighter);
}

void drawGroundGrid() {
  const int grey = GetColor(200, 200, 200);
  const int xAxisBlue = GetColor(127, 127, 255);  // the line x = 0
  const int zAxisRed = GetColor(255, 127, 127);   // the line z = 0
  for (int i = -kGridLinesEachWay; i <= kGridLinesEachWay; ++i) {
    const float c = kGridSpacing * static_cast<float>(i);
    DrawLine3D(VGet(c, 0, kGridReach), VGet(c, 0, -kGridReach), i == 0 ? xAxisBlue : grey);
    DrawLine3D(VGet(kGridReach, 0, c), VGet(-kGridReach, 0, c), i == 0 ? zAxisRed : grey);
  }
}

void drawFighterMarker(const CFighter& fighter) {
  VECTOR corners[3];
  for (int k = 0; k < 3; ++k) {
    VectorTransform(&corners[k], &fighter.markerShape[k], &fighter.worldMatrix);
    corners[k].y += kMarkerHeight;
  }
  DrawTriangle3D(corners[0], corners[1], corners[2], GetColor(127, 127, 255), TRUE);
}
