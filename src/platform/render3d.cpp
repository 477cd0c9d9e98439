// 3D drawing state: whether 3D primitives test and write the depth buffer.
// The camera and the 3D primitives below only record their arguments for now; the rasterizer
// replaces them.
#include "platform/platform.h"
#include "platform/render_state.h"

namespace platform {
namespace {
bool g_useDepth = false;
bool g_writeDepth = false;
}  // namespace

bool depthTestEnabled() {
  return g_useDepth;
}
bool depthWriteEnabled() {
  return g_writeDepth;
}

}  // namespace platform

int SetUseZBuffer3D(int flag) {
  platform::g_useDepth = flag != 0;
  return 0;
}

int SetWriteZBuffer3D(int flag) {
  platform::g_writeDepth = flag != 0;
  return 0;
}

COLOR_U8 GetColorU8(int red, int green, int blue, int alpha) {
  return COLOR_U8{static_cast<uint8_t>(blue), static_cast<uint8_t>(green),
                  static_cast<uint8_t>(red), static_cast<uint8_t>(alpha)};
}

COLOR_F GetColorF(float red, float green, float blue, float alpha) {
  return COLOR_F{red, green, blue, alpha};
}

// Placeholders until the 3D rasterizer lands: they accept their arguments and draw nothing.
int SetMaterialParam(MATERIALPARAM) {
  return 0;
}
int SetupCamera_Perspective(float) {
  return 0;
}
int SetCameraPositionAndAngle(VECTOR, float, float, float) {
  return 0;
}
int SetCameraNearFar(float, float) {
  return 0;
}
int DrawLine3D(VECTOR, VECTOR, int) {
  return 0;
}
int DrawTriangle3D(VECTOR, VECTOR, VECTOR, int, int) {
  return 0;
}
int DrawPolygonIndexed3D(const VERTEX3D*, int, const unsigned short*, int, int image, int) {
  return image == -1 ? -1 : 0;
}
