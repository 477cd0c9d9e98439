// The drawing context: everything the renderer keeps between calls in one record, started and
// stopped as one. Back buffer and its depth buffer, the handle table, draw target, blend state,
// camera and 3D switches. Internal to the platform layer; the game sees only platform.h.
#pragma once
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/render/render_state.h"
#include "platform/render/row_helper.h"
#include "platform/render/surface.h"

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

// The back buffer's depth, 1 at the far plane. Each value is kept as its bits XOR those of 1.0f,
// so that a clear buffer is all zero bits: fresh zeroed memory from the system is clear without
// being touched, and a buffer no 3D drawing wrote since the last clear is not cleared again.
class DepthBuffer {
 public:
  static constexpr uint32_t kFarBits = 0x3F800000u;  // 1.0f
  DepthBuffer() = default;
  DepthBuffer(const DepthBuffer&) = delete;
  DepthBuffer& operator=(const DepthBuffer&) = delete;
  ~DepthBuffer() { release(); }

  void allocate(size_t count) {
    release();
    ++version_;
    bits_ = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
    count_ = bits_ ? count : 0;
  }
  void release() {
    std::free(bits_);
    bits_ = nullptr;
    count_ = 0;
    dirty_ = false;
  }
  void clear() {
    if (dirty_) std::memset(bits_, 0, count_ * sizeof(uint32_t));
    dirty_ = false;
    ++version_;
  }
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  // Rows for drawing that may write; marks the buffer for the next clear.
  uint32_t* forWriting() {
    dirty_ = true;
    ++version_;
    return bits_;
  }
  // Changes with every clear and every drawing that may write: anything worked out from the
  // depths under an older version is stale.
  uint64_t version() const { return version_; }
  uint32_t* forReading() const { return bits_; }
  float at(size_t i) const { return std::bit_cast<float>(bits_[i] ^ kFarBits); }

 private:
  uint32_t* bits_ = nullptr;
  size_t count_ = 0;
  bool dirty_ = false;
  uint64_t version_ = 0;
};

inline float loadDepth(const uint32_t* bits, size_t i) {
  return std::bit_cast<float>(bits[i] ^ DepthBuffer::kFarBits);
}
inline void storeDepth(uint32_t* bits, size_t i, float z) {
  bits[i] = std::bit_cast<uint32_t>(z) ^ DepthBuffer::kFarBits;
}

// The perspective camera. `view` carries world space into view space (x right, y up, z ahead).
struct Camera {
  MATRIX view;
  float fov;     // vertical, radians
  double focal;  // 1 / tan(fov / 2), kept with fov
  float nearZ;
  float farZ;
};

struct Context {
  bool running = false;
  Surface back;
  DepthBuffer depth;        // one per back-buffer pixel
  std::vector<Slot> slots;  // kept across restarts so that old handles stay dead
  int target = DX_SCREEN_BACK;
  BlendState blend;
  Camera camera;
  bool useDepth = false;
  bool writeDepth = false;
  uint32_t materialTint = 0xFFFFFFu;  // 0x00RRGGBB the lit polygons are multiplied by
  std::vector<uint32_t> scratch;      // one row of 3D source pixels, made once at start
  RowHelper rows;                     // draws every other band of a big polygon's rows
  // Per back-buffer row, its nearest depth and the depth version it was taken at (effects that
  // lie wholly nearer skip the depth test on that row). Each row is drawn by one thread at a time.
  std::vector<float> rowNearest;
  std::vector<uint64_t> rowNearestVersion;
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
