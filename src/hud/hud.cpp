// The cockpit display record: its instruments, the draw order of one frame, the screen flash of
// weapon fire and the thruster overlay's fade.
#include "hud/hud.h"

#include <algorithm>

#include "hud/clock_age.h"
#include "platform/platform.h"

namespace {

constexpr float kTwoPi = 6.28318530717959f;
constexpr float kPi = 3.14159265358979f;
constexpr float kRollFactor = 0.3f;
// At full elapsed time this gives 0.8 * 255 = 204, the same as kFullAlpha, so the ramp meets the
// steady overlay without a jump.
constexpr float kFadeStrength = 0.8f;
constexpr int kShortFlashFrames = 6;
constexpr int kLongFlashFrames = 14;

// Long flash strength by frame: up over four frames, held, then down to nothing.
int longFlashStrength(int n) {
  // Called with n from 1 to 14, giving 2, 4, 6, 8, 8, 8, 8, then 7 down to 1; the caller
  // multiplies by 18, so the peak blend value is 144.
  if (n < 5) return 2 * n;
  if (n <= 7) return 8;
  return 15 - n;
}

// Linear ramp, truncated to a whole alpha: 100 ms gives 0.5 * 0.8 * 255 = 102. Fading out passes
// the time remaining instead of the time elapsed.
int fadeAlpha(int elapsedMs) {
  return static_cast<int>(static_cast<double>(elapsedMs) / CStatusPanel::kFadeMs *
                          static_cast<double>(kFadeStrength) * 255);
}

}  // namespace

CHud* CHud::create() {
  auto* hud = new CHud();
  hud->leftPanel = CArmPanel::create(-1);
  hud->rightPanel = CArmPanel::create(+1);

  auto* link = new CLinkPanel();
  link->connectImage = LoadGraph("img\\connect.png", FALSE);
  link->idImage = LoadGraph("img\\id.png", FALSE);
  // The entry points into the panel's own idImage member, so it stays valid only as long as this
  // panel object does.
  link->entries[0] = &link->idImage;
  hud->linkPanel = link;

  auto* radar = new CRadarPanel();
  radar->image = LoadGraph("img\\radar.png", FALSE);
  hud->radarPanel = radar;

  hud->gauges = CGaugeCluster::create();

  auto* status = new CStatusPanel();
  status->situationImage = LoadGraph("img\\situation.png", FALSE);
  status->machineImage = LoadGraph("img\\senjyutuki_ste.png", FALSE);
  status->thrusterImage = LoadGraph("img\\senjyutuki_jet.png", FALSE);
  status->agSystemImage = LoadGraph("img\\ag_system.png", FALSE);
  hud->statusPanel = status;

  hud->statusSide = 0;
  hud->flashImage = LoadGraph("img\\flash.png", FALSE);
  hud->flashFlags = 0;
  hud->shortFlashFrame = 0;
  hud->longFlashFrame = 0;
  return hud;
}

// Needs a display built by create, since the panel and gauge pointers are followed unchecked.
// statusSide and the two showsStatus flags are set together because they must always agree.
void CHud::reset() {
  leftPanel->reset();
  rightPanel->reset();
  gauges->reset();
  statusSide = 0;
  leftPanel->showsStatus = 0;
  rightPanel->showsStatus = 1;
  flashFlags = 0;
  shortFlashFrame = 0;
  longFlashFrame = 0;
}

void CHud::destroy() {
  // The loop walks the addresses of the members, so the null is stored in the display itself and
  // not in a copy.
  for (CArmPanel** panel : {&leftPanel, &rightPanel}) {
    (*panel)->destroy();
    delete *panel;
    *panel = nullptr;
  }
  delete linkPanel;
  linkPanel = nullptr;
  delete radarPanel;
  radarPanel = nullptr;
  // The instruments must be freed first, as their pointers are lost once the cluster is deleted.
  gauges->destroy();
  delete gauges;
  gauges = nullptr;
  delete statusPanel;
  statusPanel = nullptr;
}

void CHud::draw() {
  if (flashFlags != 0) flashStep();
  leftPanel->draw();
  rightPanel->draw();
  linkPanel->draw();
  radarPanel->draw();
  gauges->draw();
  statusPanel->draw();
}

// Both flashes add the flash picture over the view below every panel; the short one first.
void CHud::flashStep() {
  // Frames 1 to 6 blend at 14, 28 and so on up to 84, then the bit is cleared.
  if (flashFlags & kShortFlashBit) {
    ++shortFlashFrame;
    SetDrawBlendMode(DX_BLENDMODE_ADD, 14 * shortFlashFrame);
    DrawGraph(0, 0, flashImage, TRUE);
    if (shortFlashFrame >= kShortFlashFrames) {
      flashFlags = static_cast<uint16_t>(flashFlags & ~kShortFlashBit);
      shortFlashFrame = 0;
    }
  }
  // These two bits count pending requests in steps of 0x100. A request during a running flash
  // makes 0x200; the step below takes it back to 0x100 and restarts from frame 1.
  if (flashFlags & kLongFlashCounter) {
    // A second request waiting behind a running flash starts it over.
    if (flashFlags & 0x200) {
      flashFlags = static_cast<uint16_t>(flashFlags - kLongFlashStep);
      longFlashFrame = 0;
    }
    const int n = ++longFlashFrame;
    SetDrawBlendMode(DX_BLENDMODE_ADD, 18 * longFlashStrength(n));
    DrawGraph(0, 0, flashImage, TRUE);
    if (n >= kLongFlashFrames) {
      flashFlags = static_cast<uint16_t>(flashFlags & ~kLongFlashStep);
      longFlashFrame = 0;
    }
  }
}

// Wraps by whole turns into -pi..pi, the range headingCellX expects: 4.0 becomes about -2.28. The
// heading is shown directly, without easing.
void CHud::setHeadingReading(float angle) {
  float h = angle;
  while (h > kPi) h = h - kTwoPi;
  while (h < -kPi) h = h + kTwoPi;
  gauges->heading->heading = h;
}

// Each call moves the shown value 30 % of the remaining way, so the easing speed depends on how
// often this is called.
void CHud::setSpeedReading(float value) {
  gauges->speed->target = value;
  gauges->speed->shown = ease(gauges->speed->shown, value);
}

void CHud::setAltitudeReading(float value) {
  gauges->altitude->target = value;
  gauges->altitude->shown = ease(gauges->altitude->shown, value);
}

// Eased like the other readings but without cutting to hundredths: from 0 toward 1.0 it shows 0.3,
// then 0.51.
void CHud::setRollReading(float angle) {
  CPitchLadder& ladder = *gauges->ladder;
  ladder.rollTarget = angle;
  const float difference = angle - ladder.rollShown;
  ladder.rollShown =
      static_cast<float>(static_cast<double>(ladder.rollShown) +
                         static_cast<double>(difference) * static_cast<double>(kRollFactor));
}

void CHud::setPitchReading(float value) {
  gauges->ladder->target = value;
  gauges->ladder->shown = ease(gauges->ladder->shown, value);
}

// The request stays set until the next fadeStep clears it, so several signals between two frames
// count as one.
void CHud::signalThrusters() {
  statusPanel->thrusterRequest = 1;
}

void CHud::reportShot(int side, int count) {
  CArmPanel* panel = side == -1 ? leftPanel : rightPanel;
  // The flash goes with the shot even while the panel is busy with a switch.
  if (panel->selectedSlot == 1) requestShortFlash();
  if (panel->selectedSlot == 2) requestLongFlash();
  panel->showCount(count);
}

void CHud::requestShortFlash() {
  // Setting a bit already set changes nothing, so a repeated request neither restarts nor prolongs
  // a running short flash.
  flashFlags = static_cast<uint16_t>(flashFlags | kShortFlashBit);
}

void CHud::requestLongFlash() {
  // Added rather than OR-ed, so that flashStep can tell a new request from the one already
  // running.
  flashFlags = static_cast<uint16_t>(flashFlags + kLongFlashStep);
}

void CHud::toggleStatusSide() {
  statusSide = statusSide ? 0 : 1;
  leftPanel->showsStatus = statusSide;
  rightPanel->showsStatus = statusSide ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------

void CLinkPanel::draw() const {
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, alpha);
  DrawGraph(8, 154, connectImage, TRUE);
  DrawRectGraph(14, 198, 0, 0, 100, 20, *entries[0], TRUE, FALSE);
}

void CRadarPanel::draw() const {
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, alpha);
  DrawGraph(15, 10, image, TRUE);
}

// The overlay fades in over 200 ms while thrust is signalled and out over 200 ms once a frame
// passes without it; a change mid-fade turns the fade round from the alpha it had reached.
void CStatusPanel::fadeStep() {
  const int now = GetNowCount();
  // fadeStart means something only while a fade runs; when idle, fadeElapsed is already 0 from the
  // last completion.
  if (fadeDirection != 0) fadeElapsed = clockAge(now, fadeStart);
  if (thrusterRequest != thrusterState) {
    fadeStart = now;
    if (fadeDirection != 0) {
      // A frame late enough to outlast the fade reverses from its end, never beyond it.
      const int reached = std::clamp(fadeElapsed, 0, kFadeMs);
      // Backdating the start keeps later frames on the mirrored time. Turned round 50 ms into a
      // fade-in, at alpha 51, the fade-out begins at 150 ms elapsed, and fadeAlpha(200 - 150) is
      // again 51.
      fadeStart = clockBefore(now, kFadeMs - reached);
      fadeElapsed = kFadeMs - reached;
    }
    thrusterState = thrusterRequest;
    fadeDirection = thrusterRequest == 1 ? 1 : 2;
  }
  if (fadeDirection == 1) {
    if (fadeElapsed >= kFadeMs) {
      fadeElapsed = 0;
      fadeDirection = 0;
      thrusterAlpha = kFullAlpha;
    } else {
      thrusterAlpha = fadeAlpha(fadeElapsed);
    }
  } else if (fadeDirection == 2) {
    if (fadeElapsed >= kFadeMs) {
      thrusterAlpha = 0;
      fadeElapsed = 0;
      fadeDirection = 0;
    } else {
      thrusterAlpha = fadeAlpha(kFadeMs - fadeElapsed);
    }
  }
  // Cleared every frame, so thrust must be signalled again before the next one or the overlay
  // starts fading out.
  thrusterRequest = 0;
}

void CStatusPanel::draw() {
  // Must run before the alpha is tested, so a fade that starts or ends this frame is drawn with
  // its new value.
  fadeStep();
  if (thrusterAlpha != 0) {
    SetDrawBlendMode(DX_BLENDMODE_ALPHA, thrusterAlpha);
    DrawGraph(816, 38, thrusterImage, TRUE);
  }
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, machineAlpha);
  DrawGraph(816, 38, machineImage, TRUE);
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, agSystemAlpha);
  DrawRectGraph(858, 239, 0, 0, 140, 80, agSystemImage, TRUE, FALSE);
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, situationAlpha);
  DrawGraph(905, 3, situationImage, TRUE);
}
