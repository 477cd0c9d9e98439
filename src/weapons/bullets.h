// The gun's bullets: each arm's ring of 80, launched from the muzzle with a random speed and
// spread, flown in a straight line, retired past their aim point or after two seconds, and drawn
// as camera-facing quads. Depends on the billboard quads, the platform's clock, pictures and 3D
// drawing, and the weapons' random draws.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "weapons/billboard.h"

class CBullet {
 public:
  static constexpr float kHalfSize = 20.0f;
  static constexpr float kIdleSpeed = 8000.0f;
  static constexpr int kMaxAgeMs = 2000;

  CBullet() { reset(); }
  // Idle again; `dir` keeps its last value.
  void reset();
  // Flies from `muzzle` towards `aim` pushed back by a random spread, at a random speed.
  void launch(VECTOR muzzle, VECTOR aim, int bulletImage, int now);
  // The same with the 32-bit product of the two random draws given.
  void launchWith(VECTOR muzzle, VECTOR aim, int bulletImage, int now, uint32_t r);
  // One step: move, retire past the aim point or when too old, else face the eye point.
  void update(int now, VECTOR viewPos);

  int image = -1;
  VECTOR pos{0, 0, 0};
  VECTOR origin{0, 0, 0};
  VECTOR target{0, 0, 0};
  float speed = kIdleSpeed;
  VECTOR dir{0, 0, 0};
  VECTOR corner[kQuadCorners];
  VERTEX3D vertex[kQuadCorners];
  uint16_t index[kQuadIndices];
  uint8_t active = 0;
  MATRIX billboard;
  int32_t spawnTime = 0;
};

class CBulletPool {
 public:
  static constexpr int kSlotCount = 80;
  // Slots looked at before a launch gives up.
  static constexpr int kSearchLimit = 5;
  // Every shot whose number is a multiple of this is a marked tracer.
  static constexpr int kMarkEvery = 20;
  // Distance ahead of the muzzle that the gun aims at.
  static constexpr float kRange = 3000.0f;

  // Builds every slot idle and loads the two bullet pictures.
  CBulletPool();
  CBulletPool(const CBulletPool&) = delete;
  CBulletPool& operator=(const CBulletPool&) = delete;

  // Shot `shotNumber` (the count before it) from `muzzle` along `aimDir`, in the first idle slot
  // of the five from `nextBullet`; none if all five are flying.
  void launch(VECTOR aimDir, int shotNumber, VECTOR muzzle);
  void update(VECTOR viewPos);
  // Every slot idle, the search back at slot 0.
  void reset();
  // The flying bullets, oldest first.
  void draw() const;
  int activeBullets() const;

  int plainImage = -1;
  int markedImage = -1;
  CBullet slot[kSlotCount];
  int32_t nextBullet = 0;
};
