// The drawing context: everything the renderer keeps between calls in one record, started and
// stopped as one. Back buffer and its depth buffer, the handle table, draw target, blend state,
// camera and 3D switches. Internal to the platform layer; the game sees only platform.h.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/render_state.h"
#include "platform/surface.h"

namespace platform {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kTransparent = 0x00000000u;

// A handle is (generation << kIndexBits) | slot index. Each slot counts its own generations, so
// a deleted handle never matches its slot again; a slot whose generations are used up retires
// for good instead of wrapping around.
constexpr int kIndexBits = 16;
constexpr int kIndexMask = (1 << kIndexBits) - 1;
constexpr int kLastGeneration = 0x7FFF;  // keeps every handle a positive int

struct Slot {
  Surface surface;
  int generation = 0;  // of the handle last given out; 0 before the first
  bool live = false;
  int handle(int index) const { return (generation << kIndexBits) | index; }
  bool retired() const { return !live && generation == kLastGeneration; }
};

// The perspective camera. `view` carries world space into view space (x right, y up, z ahead).
struct Camera {
  MATRIX view;
  float fov;  // vertical, radians
  float nearZ;
  float farZ;
};

struct Context {
  bool running = false;
  Surface back;
  std::vector<float> depth;  // one per back-buffer pixel; 1 is the far plane
  std::vector<Slot> slots;   // kept across restarts so that old handles stay dead
  int target = DX_SCREEN_BACK;
  BlendState blend;
  Camera camera;
  bool useDepth = false;
  bool writeDepth = false;
  uint32_t materialTint = 0xFFFFFFu;  // 0x00RRGGBB the lit polygons are multiplied by
  std::vector<uint32_t> scratch;      // one row of 3D source pixels, made once at start
};

extern Context g_context;

// The camera a started renderer begins with: at the origin looking along +z, a 60 degree view,
// near and far at 1 and 30000.
void resetCamera();

// Surfaces of live image handles only (not DX_SCREEN_BACK); nullptr otherwise.
Surface* imageOf(int handle);

// Half-open ranges computed in 64 bits so that far-off coordinates cannot overflow.
struct Range {
  int64_t lo, hi;
  bool empty() const { return lo >= hi; }
};

inline Range intersect(Range a, Range b) {
  return {a.lo > b.lo ? a.lo : b.lo, a.hi < b.hi ? a.hi : b.hi};
}

// The steps i of [0, n) that land inside [0, limit) when placed at `start + i`.
inline Range stepsInside(int64_t start, int64_t n, int64_t limit) {
  return intersect({0, n}, {-start, limit - start});
}

inline int64_t floorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The steps i (within [0, n)) at which 0 <= start + i step < limit.
inline Range stepsWithin(int64_t start, int64_t step, int64_t limit, int n) {
  Range r{0, n};
  if (step == 0) return start >= 0 && start < limit ? r : Range{0, 0};
  if (step > 0) {
    r = intersect(r, {-floorDiv(start, step), -floorDiv(start - limit, step)});
  } else {
    r = intersect(r, {floorDiv(start - limit, -step) + 1, floorDiv(start, -step) + 1});
  }
  return r;
}

}  // namespace platform
