// The smoke discharger's bursts: each arm's pool of ten bursts of six puffs that fly apart,
// slow down, swell and fade, each puff a camera-facing quad. Depends on the billboard quads,
// the platform's clock, pictures and 3D drawing, and the weapons' random draws.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "weapons/billboard.h"

class CSmokePool;

class CSmokePuff {
 public:
  static constexpr float kHalfSize = 40.0f;
  static constexpr float kIdleSpeed = 180.0f;
  static constexpr float kIdleScale = 0.2f;
  static constexpr float kIdleGrowth = 0.34f;

  CSmokePuff() { reset(); }
  // Idle again; `dir`, `lifetime` and `alpha` keep their last values.
  void reset();
  // Starts flying from `at` at clock reading `now`, with `image`; draws its lifetime, speed and
  // direction.
  void start(VECTOR at, int now, int puffImage);
  // One step: retire when too old, else fade, slow, move, swell and face the eye point.
  void update(VECTOR viewPos, int now);
  void draw() const;

  int image = -1;
  VECTOR pos{0, 0, 0};
  float speed = kIdleSpeed;
  VECTOR dir{0, 0, 0};
  VECTOR corner[kQuadCorners];
  VERTEX3D vertex[kQuadCorners];
  uint16_t index[kQuadIndices];
  uint8_t active = 0;
  MATRIX billboard;
  int32_t startTime = 0;
  int32_t lifetime = 0;
  int32_t alpha = 0;
  float scale = kIdleScale;
  float growth = kIdleGrowth;
};

class CSmokeBurst {
 public:
  static constexpr int kPuffCount = 6;

  CSmokeBurst() = default;
  // Six puffs from `at`, each with one of the pool's pictures at random.
  void start(VECTOR at, int now);
  // Moves the live puffs; the burst goes idle in the update that finds all six idle.
  void update(VECTOR viewPos, int now);
  void draw() const;
  void reset();

  CSmokePool* pool = nullptr;
  CSmokePuff puffs[kPuffCount];
  uint8_t active = 0;
};

class CSmokePool {
 public:
  static constexpr int kBurstCount = 10;
  static constexpr int kImageCount = 3;
  // Bursts looked at before an emission gives up.
  static constexpr int kSearchLimit = 3;

  // Builds the bursts idle and loads the three puff pictures.
  CSmokePool();
  CSmokePool(const CSmokePool&) = delete;
  CSmokePool& operator=(const CSmokePool&) = delete;

  // A burst at `at`, in the first idle burst of the three from `nextBurst`; none if all are busy.
  void emit(VECTOR at);
  void update(VECTOR viewPos);
  void reset();
  // The live puffs, oldest burst first, each at its own opacity.
  void draw() const;
  int activeBursts() const;

  int images[kImageCount] = {-1, -1, -1};
  CSmokeBurst bursts[kBurstCount];
  int32_t nextBurst = 0;
};

// A unit vector from two random 16-bit halves, each turned into an angle over a whole turn.
VECTOR randomDirection();
// The same from the 32-bit product the two draws give.
VECTOR directionFromBits(uint32_t r);
