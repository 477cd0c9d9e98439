// The cockpit's screens skip their clear parts when cleared, copied and turned; the frames must
// be the very ones drawn with every pixel visited.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hud_rig.h"

namespace {

class CockpitDrawnArea : public HudRig {
 protected:
  std::vector<uint32_t> frameWith(bool tracking) {
    platform::useDrawnTracking(tracking);
    drawFrame();
    platform::useDrawnTracking(true);
    return back().pixels;
  }
};

TEST_F(CockpitDrawnArea, FramesMatchThoseDrawnWithoutSkipping) {
  const struct {
    float roll, pitch, altitude, speed;
  } attitudes[] = {{0.0f, 0.0f, 0.0f, 0.0f},
                   {0.6f, 12.0f, 35.0f, 120.0f},
                   {-1.3f, -40.0f, 210.0f, 900.0f},
                   {3.0f, 80.0f, 5.0f, 1450.0f}};
  for (const auto& a : attitudes) {
    hud->setRollReading(a.roll);
    hud->setPitchReading(a.pitch);
    hud->setAltitudeReading(a.altitude);
    hud->setSpeedReading(a.speed);
    // Twice each way, so that the second frame draws over screens remade from the first.
    for (int pass = 0; pass < 2; ++pass) {
      const std::vector<uint32_t> tracked = frameWith(true);
      const std::vector<uint32_t> plain = frameWith(false);
      ASSERT_EQ(tracked, plain) << "roll " << a.roll << " pitch " << a.pitch << " pass " << pass;
    }
  }
}

}  // namespace
