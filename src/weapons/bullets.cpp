// Bullets: launch, flight, retirement and drawing.
#include "weapons/bullets.h"

#include "hud/clock_age.h"
#include "weapons/random_source.h"
#include "weapons/ring_pool.h"

namespace {

// The single-precision tenth the spread is tuned to, applied in double.
constexpr double kTenth = static_cast<double>(0.1f);

// The product and the subtraction run in double, and only the result is rounded to float. An
// amount of 255 takes off about 25.5 units.
float pushedBack(float value, uint32_t amount) {
  return static_cast<float>(static_cast<double>(value) - kTenth * amount);
}

}  // namespace

void CBullet::reset() {
  pos = origin = target = VGet(0.0f, 0.0f, 0.0f);
  image = -1;
  speed = kIdleSpeed;
  active = 0;
  billboard = MGetIdent();
  spawnTime = 0;
  initQuad(*this, kHalfSize);
}

// Casting before the multiplication keeps it unsigned: 65535 * 65535 is 4294836225, which fits 32
// bits but would overflow an int. If either draw is 0 the product is 0, giving full speed and no
// spread.
void CBullet::launch(VECTOR muzzle, VECTOR aim, int bulletImage, int now) {
  const uint32_t first = static_cast<uint32_t>(weapons::drawRandom(65535));
  const uint32_t second = static_cast<uint32_t>(weapons::drawRandom(65535));
  launchWith(muzzle, aim, bulletImage, now, first * second);
}

void CBullet::launchWith(VECTOR muzzle, VECTOR aim, int bulletImage, int now, uint32_t r) {
  origin = pos = muzzle;
  target = aim;
  image = bulletImage;
  spawnTime = now;
  // The low twelve bits take off up to 3071.25, so speeds run from 8000 down to 4928.75 units per
  // second. Bits 8 to 11 also feed the z spread below.
  speed = kIdleSpeed - 0.75f * static_cast<float>(r & 4095u);
  // The spread only ever pulls the aim point back along each axis, by 0 to 25.5 units.
  target.x = pushedBack(target.x, r >> 24);
  target.y = pushedBack(target.y, (r >> 16) & 255u);
  target.z = pushedBack(target.z, (r >> 8) & 255u);
  // Taken after the push-back, so the bullet flies at the shifted point and update measures its
  // range to that same point.
  dir = VNorm(VSub(target, origin));
  active = 1;
}

void CBullet::update(int now, VECTOR viewPos) {
  // Movement counts calls, at sixty to the second, while age follows the clock. At 8000 a step is
  // about 133 units, so a target 3000 away is passed on the 23rd step.
  const float step = speed / 60.0f;
  pos = VGet(pos.x + dir.x * step, pos.y + dir.y * step, pos.z + dir.z * step);
  const float travelled = VSize(VSub(pos, origin));
  const float range = VSize(VSub(target, origin));
  if (range < travelled || clockAge(now, spawnTime) > kMaxAgeMs) {
    reset();
    return;
  }
  faceCamera(*this, viewPos);
}

CBulletPool::CBulletPool() {
  plainImage = LoadGraph("img\\bullet36n.png", FALSE);
  markedImage = LoadGraph("img\\bullet36l.png", FALSE);
  nextBullet = 0;
}

void CBulletPool::launch(VECTOR aimDir, int shotNumber, VECTOR muzzle) {
  const VECTOR aim = VGet(muzzle.x + aimDir.x * kRange, muzzle.y + aimDir.y * kRange,
                          muzzle.z + aimDir.z * kRange);
  if (!findIdle(slot, nextBullet, kSearchLimit)) return;
  // The count starts at 2000, so the first shot of a full gun is marked, then the one numbered
  // 1980.
  const int image = shotNumber % kMarkEvery == 0 ? markedImage : plainImage;
  slot[nextBullet].launch(muzzle, aim, image, GetNowCount());
  nextBullet = ringNext<kSlotCount>(nextBullet);
}

void CBulletPool::update(VECTOR viewPos) {
  const int now = GetNowCount();
  for (CBullet& bullet : slot) {
    if (bullet.active) bullet.update(now, viewPos);
  }
}

void CBulletPool::reset() {
  nextBullet = 0;
  for (CBullet& bullet : slot) bullet.reset();
}

void CBulletPool::draw() const {
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, 255);
  // From where the next launch will look, normally the oldest bullet: newer ones lie on top.
  for (int i = 0; i < kSlotCount; ++i) {
    const CBullet& bullet = slot[(nextBullet + i) % kSlotCount];
    if (bullet.active) drawQuad(bullet);
  }
}

int CBulletPool::activeBullets() const {
  return countActive(slot);
}
