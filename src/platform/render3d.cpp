// 3D drawing state: whether 3D primitives test and write the depth buffer.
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
