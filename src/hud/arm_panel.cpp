// The weapon panels: slot strips with counts, the slide of a weapon switch, the low and empty
// warnings, and the weapon-status window of the selected slot.
#include "hud/arm_panel.h"

#include "hud/clock_age.h"
#include "platform/platform.h"

namespace {

constexpr int kBright = 204;
constexpr int kDim = 102;
constexpr int kFadeMs = 100;   // the status window cross-fades over the first 100 ms
constexpr int kSlideMs = 200;  // then the strips slide for 200 ms
constexpr int kRowDx = 11;
constexpr int kRowDy = 33;
constexpr int kStatusX = 796;
constexpr int kStatusY = 326;

struct SlotStart {
  int kind;
  int count;
};
// Slot 0 and 3 are empty mounts, 1 the gun, 2 the smoke discharger.
constexpr SlotStart kSlotStarts[CArmPanel::kSlotCount] = {
    {kKindEmptyA, -1}, {kKindGun, 2000}, {kKindSmoke, 6}, {kKindEmptyB, -1}};

int cyan() {
  return GetColor(100, 240, 240);
}
int yellow() {
  return GetColor(240, 240, 0);
}

// Count at or below which a kind reads low; -1 for kinds that never do.
int lowMarkOf(int kind) {
  if (kind == kKindGun) return 400;
  if (kind == kKindSmoke) return 2;
  return -1;
}

int fullCountOf(int kind) {
  for (const SlotStart& start : kSlotStarts) {
    if (start.kind == kind) return start.count;
  }
  return -1;
}

// The slot's place at rest and in the middle of nothing.
void resetSlot(CArmSlot& slot, int number) {
  slot.offsetX = slot.offsetY = 0;
  slot.moving = 0;
  slot.elapsed = 0;
  slot.stripAlpha = slot.statusAlpha = 0;
  slot.textColour = cyan();
  slot.count = fullCountOf(slot.kind);
  slot.warning = 0;
  slot.row = slot.fromRow = number;
  slot.restLayout();
}

}  // namespace

void CArmSlot::refreshWarning() {
  const int low = lowMarkOf(kind);
  if (low < 0) return;
  if (warning == 0 && count <= low) {
    warning = 1;
    textColour = yellow();
  } else if (warning == 1 && count == 0) {
    warning = 2;
  }
  if (warning != 0 && count > low) {
    warning = 0;
    textColour = cyan();
  }
}

void CArmSlot::restLayout() {
  offsetX = kRowDx * side * row;
  offsetY = kRowDy * row;
  stripAlpha = row == 1 ? kBright : kDim;
  statusAlpha = row == 1 ? kBright : 0;
}

// One slot leaves the selected row and one enters it: the status window cross-fades between
// them first, then every strip slides to its new row and the entering one brightens.
void CArmSlot::switchLayout() {
  const int e = elapsed;
  const int r = row;
  const int f = fromRow;
  const int s = side;
  const bool leaving = f == 1 && (r == 0 || r == 2);
  const bool entering = r == 1 && (f == 0 || f == 2);

  if (e == 0) {
    statusAlpha = f == 1 ? kBright : 0;
  } else if (e < kFadeMs) {
    const double share = leaving ? (kFadeMs - e) / 100.0 : entering ? e / 100.0 : 0.0;
    statusAlpha = static_cast<int>(share * 0.8 * 255);
  } else {
    statusAlpha = r == 1 ? kBright : 0;
  }

  if (e < kFadeMs) {
    offsetX = kRowDx * s * f;
    offsetY = kRowDy * f;
    stripAlpha = f == 1 ? kBright : kDim;
    return;
  }
  const double t = (e - kFadeMs) / static_cast<double>(kSlideMs);
  offsetX = static_cast<int>((r - f) * kRowDx * t * s + kRowDx * s * f);
  offsetY = static_cast<int>(t * (r - f) * kRowDy + kRowDy * f);
  stripAlpha = kDim;
  if (entering && e > kFadeMs) stripAlpha = static_cast<int>((0.8 - (200 - e) * 0.4 / 100) * 255);
}

void CArmSlot::draw(int x0, int countDx, bool drawStatus) const {
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, stripAlpha);
  const int cellX = warning == 2 ? kStripWidth : 0;
  const int x = x0 + offsetX;
  const int y = CArmPanel::kTopY + offsetY;
  DrawRectGraph(x, y, cellX, kStripHeight * kind, kStripWidth, kStripHeight, armsImage, TRUE,
                FALSE);
  // The count fades with its strip: text takes the blend in force.
  if (count == -1) {
    DrawString(x + countDx, y + 3, "----", textColour, 0);
  } else {
    DrawFormatString(x + countDx, y + 3, textColour, "%04d", count);
  }
  if (drawStatus && statusAlpha != 0) {
    SetDrawBlendMode(DX_BLENDMODE_ALPHA, statusAlpha);
    DrawRectGraph(kStatusX, kStatusY, kStatusWidth * warning, kStatusHeight * kind, kStatusWidth,
                  kStatusHeight, statusImage, TRUE, FALSE);
  }
}

// ---------------------------------------------------------------------------------------------

CArmPanel* CArmPanel::create(int side) {
  auto* panel = new CArmPanel();
  panel->side = side;
  const bool left = side < 0;
  panel->armsImage = LoadGraph(left ? "img\\arms_l.png" : "img\\arms_r.png", FALSE);
  panel->selectionImage =
      LoadGraph(left ? "img\\armedselection_l.png" : "img\\armedselection_r.png", FALSE);
  panel->showsStatus = left ? 0 : 1;
  panel->statusImage = LoadGraph("img\\armsstatus.png", FALSE);
  panel->switching = 0;
  panel->slotCount = kSlotCount;
  for (int i = 0; i < kSlotCount; ++i) {
    auto* slot = new CArmSlot();
    slot->kind = kSlotStarts[i].kind;
    slot->side = side;
    slot->armsImage = panel->armsImage;
    slot->statusImage = panel->statusImage;
    resetSlot(*slot, i);
    panel->slots[i] = slot;
  }
  panel->selectedSlot = 1;
  return panel;
}

void CArmPanel::reset() {
  switching = 0;
  selectedSlot = 1;
  for (int i = 0; i < kSlotCount; ++i) resetSlot(*slots[i], i);
}

void CArmPanel::destroy() {
  for (CArmSlot*& slot : slots) {
    delete slot;
    slot = nullptr;
  }
}

void CArmPanel::startSwitch() {
  switching = 1;
  switchStart = GetNowCount();
  for (int i = 0; i < kSlotCount; ++i) {
    int row = i - selectedSlot + 1;
    if (row < 0) row += kSlotCount;
    if (row >= kSlotCount) row -= kSlotCount;
    slots[i]->row = row;
    slots[i]->moving = 1;
  }
}

void CArmPanel::showCount(int count) {
  if (switching != 0) return;  // the weapon neither fires nor reloads while the panel is busy
  CArmSlot& slot = *slots[selectedSlot];
  slot.count = count;
  if (slot.kind == kKindGun || slot.kind == kKindSmoke) slot.refreshWarning();
}

void CArmPanel::switchTick() {
  switchElapsed = clockAge(GetNowCount(), switchStart);
  if (switchElapsed >= kSwitchMs) {
    switching = 0;
    for (CArmSlot* slot : slots) {
      slot->moving = 0;
      slot->fromRow = slot->row;
      slot->restLayout();
    }
    return;
  }
  for (CArmSlot* slot : slots) slot->elapsed = switchElapsed;
}

void CArmPanel::draw() {
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, kBright);
  DrawGraph(side < 0 ? 212 : 698, 458, selectionImage, TRUE);
  if (switching == 1) switchTick();
  ChangeFont("ＭＳ Ｐゴシック", -1);
  SetFontSize(24);
  SetFontThickness(-1);
  // Slot order, not row order: during a switch later slots cover earlier ones.
  for (CArmSlot* slot : slots) {
    if (slot->moving == 1) slot->switchLayout();
    slot->draw(firstX(), countDx(), showsStatus == 1);
  }
}
