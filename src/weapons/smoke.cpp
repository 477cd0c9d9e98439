// Smoke bursts: emission, flight, growth, fading, retirement and drawing.
#include "weapons/smoke.h"

#include <bit>
#include <cmath>

#include "hud/clock_age.h"
#include "weapons/random_source.h"
#include "weapons/ring_pool.h"

namespace {

constexpr const char* kPuffImages[CSmokePool::kImageCount] = {
    "img\\smook120_0.png", "img\\smook120_1.png", "img\\smook120_2.png"};
// The single-precision constants the motion is tuned to.
constexpr float kTenth = 0.1f;
constexpr float kDrag = 0.98f;
constexpr float kGrowthFade = 0.9f;
constexpr float kPi = 3.14159274101257f;

// A 16-bit value spread over the 23-bit mantissa of a float in [2, 4), then mapped onto
// [-pi, pi).
float halfToAngle(uint32_t half) {
  // Multiplying by 65537 repeats the 16 bits in both halves of the word, and the shift keeps the
  // top 23. A half of 0 gives 2.0 and so -pi; 65535 gives just under 4 and so just under pi.
  const uint32_t mantissa = (half * 65537u) >> 9;
  const float f = std::bit_cast<float>(0x40000000u | mantissa);
  return static_cast<float>((static_cast<double>(f) - 3.0) * static_cast<double>(kPi));
}

float cosOf(float angle) {
  return static_cast<float>(std::cos(static_cast<double>(angle)));
}
float sinOf(float angle) {
  return static_cast<float>(std::sin(static_cast<double>(angle)));
}

}  // namespace

// The high half sets the tilt out of the xy plane and the low half the turn within it, so the
// result has unit length up to rounding. For r = 0 both angles are -pi and the direction is almost
// exactly +x.
VECTOR directionFromBits(uint32_t r) {
  const float a = halfToAngle(r >> 16);
  const float b = halfToAngle(r & 0xFFFFu);
  const float ca = cosOf(a);
  const float sa = sinOf(a);
  return VGet(cosOf(b) * ca, sinOf(b) * ca, -sa);
}

VECTOR randomDirection() {
  const uint32_t first = static_cast<uint32_t>(weapons::drawRandom(65535));
  const uint32_t second = static_cast<uint32_t>(weapons::drawRandom(65535));
  return directionFromBits(first * second);
}

void CSmokePuff::reset() {
  pos = VGet(0.0f, 0.0f, 0.0f);
  speed = kIdleSpeed;
  image = -1;
  active = 0;
  billboard = MGetIdent();
  scale = kIdleScale;
  growth = kIdleGrowth;
  startTime = 0;
  initQuad(*this, kHalfSize);
}

// Scale and growth are not set here, so the puff must come in with the idle values that reset
// gives. Draws are taken in a fixed order, one for lifetime and speed and then two for direction;
// an installed random source sees that order.
void CSmokePuff::start(VECTOR at, int now, int puffImage) {
  image = puffImage;
  pos = at;
  startTime = now;
  const uint32_t r = static_cast<uint32_t>(weapons::drawRandom(65535));
  // The high byte gives 2500 down to 1480 ms in steps of 4, so the lifetime that update divides by
  // is never zero. The low byte separately gives a speed from 180 down to 154.5.
  lifetime = (625 - static_cast<int32_t>((r >> 8) & 255u)) * 4;
  speed = static_cast<float>(180.0 - static_cast<double>(kTenth) * (r & 255u));
  dir = randomDirection();
  active = 1;
}

void CSmokePuff::update(VECTOR viewPos, int now) {
  const int elapsed = clockAge(now, startTime);
  // Retiring first keeps elapsed within lifetime, so the squares below stay at or under 6250000
  // and alpha never goes negative. Halfway through a life, q is 0.25 and alpha is 191.
  if (elapsed > lifetime) {
    reset();
    return;
  }
  // Opacity falls along 1 - t^2 over the puff's life.
  const float q = static_cast<float>(elapsed * elapsed) / static_cast<float>(lifetime * lifetime);
  alpha = static_cast<int32_t>((1.0f - q) * 255.0f);
  // Drag applies per call, not per millisecond. From 180 the first step is 2.94 units, and the
  // steps shrink so that the whole path stays below about 147 units.
  speed = speed * kDrag;
  const float step = speed / 60.0f;
  pos = VGet(pos.x + dir.x * step, pos.y + dir.y * step, pos.z + dir.z * step);
  // Growth shrinks before it is added, so scale levels off at nine times the idle growth above its
  // idle value.
  growth = growth * kGrowthFade;
  scale = scale + growth;
  faceCamera(*this, viewPos, scale);
}

void CSmokePuff::draw() const {
  // Each puff has its own opacity, so the blend mode is set again before each quad.
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, alpha);
  drawQuad(*this);
}

void CSmokeBurst::start(VECTOR at, int now) {
  active = 1;
  for (CSmokePuff& puff : puffs) {
    // The picture is drawn first, then the puff's own values.
    const int puffImage = pool->images[weapons::drawRandom(CSmokePool::kImageCount - 1)];
    puff.start(at, now, puffImage);
  }
}

void CSmokeBurst::update(VECTOR viewPos, int now) {
  int idle = 0;
  for (CSmokePuff& puff : puffs) {
    if (puff.active)
      puff.update(viewPos, now);
    else
      ++idle;
  }
  // A puff that retires in this pass was counted as active, so the burst becomes idle, and free
  // for a new emission, on the following update.
  if (idle == kPuffCount) active = 0;
}

void CSmokeBurst::draw() const {
  for (const CSmokePuff& puff : puffs) {
    if (puff.active) puff.draw();
  }
}

void CSmokeBurst::reset() {
  active = 0;
  for (CSmokePuff& puff : puffs) puff.reset();
}

CSmokePool::CSmokePool() {
  for (int i = 0; i < kImageCount; ++i) images[i] = LoadGraph(kPuffImages[i], FALSE);
  nextBurst = 0;
  // Bursts reach the shared pictures through this pointer, so the pool must stay at the address
  // where it was built.
  for (CSmokeBurst& burst : bursts) burst.pool = this;
}

void CSmokePool::emit(VECTOR at) {
  if (!findIdle(bursts, nextBurst, kSearchLimit)) return;
  bursts[nextBurst].start(at, GetNowCount());
  nextBurst = ringNext<kBurstCount>(nextBurst);
}

void CSmokePool::update(VECTOR viewPos) {
  const int now = GetNowCount();
  for (CSmokeBurst& burst : bursts) {
    if (burst.active) burst.update(viewPos, now);
  }
}

void CSmokePool::reset() {
  nextBurst = 0;
  for (CSmokeBurst& burst : bursts) burst.reset();
}

void CSmokePool::draw() const {
  // From where the next emission will look, normally the oldest burst: newer smoke lies on top.
  for (int i = 0; i < kBurstCount; ++i) {
    const CSmokeBurst& burst = bursts[(nextBurst + i) % kBurstCount];
    if (burst.active) burst.draw();
  }
}

int CSmokePool::activeBursts() const {
  return countActive(bursts);
}
