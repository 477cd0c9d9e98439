// Writing the state line: integers as integers, floats in their shortest exact form.
#include "replay/state_line.h"

#include <cstdio>
#include <cstdlib>

#include "fighter/fighter.h"
#include "frame/frame.h"
#include "hud/hud.h"
#include "menus/menu_screens.h"
#include "settings/config.h"
#include "weapons/arms.h"

namespace replay {
namespace {

// Builds the JSON text of one pass in a single string. stateLine opens the outer object, writes
// the general values and hands the same JsonLine to the write functions in turn, each adding its
// own named part. The only state besides the text is fresh_, which tells whether the next member
// needs a comma before it. Nothing checks the nesting, so each open must be matched by its close
// in the right order. The values are read through the global game objects without null tests, so
// these must exist before stateLine is called.
class JsonLine {
 public:
  void raw(const std::string& text) { out_ += text; }
  // The name is written without escaping, so it must hold no quotes or backslashes. The text now
  // ends in a colon, and the caller must add a value next.
  void key(const char* name) {
    separate();
    out_ += '"';
    out_ += name;
    out_ += "\":";
  }
  // The argument's type picks the overload. A bool or short promotes to int, while an unsigned int
  // or double would be ambiguous and needs a cast at the call.
  void field(const char* name, int value) {
    key(name);
    out_ += std::to_string(value);
  }
  void field(const char* name, int64_t value) {
    key(name);
    out_ += std::to_string(value);
  }
  void field(const char* name, float value) {
    key(name);
    out_ += formatFloat(value);
  }
  // A null name is for an object without a key: the outermost one or an element of an array.
  void open(const char* name) {
    if (name)
      key(name);
    else
      separate();
    out_ += '{';
    fresh_ = true;
  }
  void close() {
    out_ += '}';
    // The closed object is itself a member of what surrounds it, so the next sibling needs a
    // comma, even after an empty object: open("a"), close(), field("b", 1) gives "a":{},"b":1.
    fresh_ = false;
  }
  void openArray(const char* name) {
    key(name);
    out_ += '[';
    fresh_ = true;
  }
  void closeArray() {
    out_ += ']';
    fresh_ = false;
  }
  void intArray(const char* name, const int* values, int count) {
    key(name);
    out_ += '[';
    for (int i = 0; i < count; ++i) {
      // Commas go by index here, since key() has already cleared fresh_ for the array as a whole.
      // A count of 0 gives [].
      if (i > 0) out_ += ',';
      out_ += std::to_string(values[i]);
    }
    out_ += ']';
  }
  void vector(const char* name, VECTOR value) {
    key(name);
    out_ +=
        '[' + formatFloat(value.x) + ',' + formatFloat(value.y) + ',' + formatFloat(value.z) + ']';
  }
  const std::string& text() const { return out_; }

 private:
  // Must run once before each member or element, and not before a value that follows its key. It
  // clears fresh_, so only the first one after an opening bracket goes without a comma.
  void separate() {
    if (!fresh_) out_ += ',';
    fresh_ = false;
  }
  std::string out_;
  bool fresh_ = true;
};

void writeMenus(JsonLine& json, const CMenuScreens& menus) {
  json.open("menus");
  json.field("titleCursor", menus.titleCursor);
  json.field("manualCursor", menus.manualCursor);
  json.field("keyConfigCursor", menus.keyConfigCursor);
  json.field("pauseCursor", menus.pauseCursor);
  json.field("returnScene", menus.returnScene);
  json.field("capturing", menus.capturing);
  json.field("captureRow", menus.captureRow);
  json.close();
}

void writeFighter(JsonLine& json, const CFighter& fighter) {
  json.open("fighter");
  json.vector("position", fighter.position);
  json.vector("velocity", fighter.velocity);
  json.vector("planarVelocity", fighter.planarVelocity);
  // Only the y component is written, as a plain number, unlike the three-element arrays above.
  json.field("verticalVelocity", fighter.verticalVelocity.y);
  json.field("heading", fighter.heading);
  json.field("roll", fighter.roll);
  json.field("pitch", fighter.pitch);
  json.field("viewPitch", fighter.viewPitch);
  json.field("lookPitch", fighter.lookPitch);
  json.field("climbTilt", fighter.climbTilt);
  json.field("boostSpeed", fighter.boostSpeed);
  json.field("currentSpeed", fighter.currentSpeed);
  json.field("airborne", fighter.airborne);
  json.field("boostMode", fighter.boostMode);
  json.field("jumpRequest", fighter.jumpRequest);
  json.field("levelRequest", fighter.levelRequest);
  json.field("landingTime", fighter.landingTime);
  json.close();
}

void writeArm(JsonLine& json, const CWeaponArm& arm) {
  json.open(nullptr);
  json.field("side", arm.side);
  json.field("selectedWeapon", arm.selectedWeapon);
  json.intArray("ammo", arm.ammo, kWeaponSlots);
  json.intArray("lastFireTime", arm.lastFireTime, kWeaponSlots);
  json.field("activeBullets", arm.bullets.activeBullets());
  json.field("activeBursts", arm.smoke.activeBursts());
  json.close();
}

void writeArms(JsonLine& json, const CArms& arms) {
  // The left arm comes first; readers that go by position in the array depend on this order.
  json.openArray("arms");
  writeArm(json, *arms.left);
  writeArm(json, *arms.right);
  json.closeArray();
}

void writePanel(JsonLine& json, const CArmPanel& panel) {
  json.open(nullptr);
  json.field("side", panel.side);
  json.field("selectedSlot", panel.selectedSlot);
  json.field("switching", panel.switching);
  // The cast settles on the int overload whatever the field's own type is.
  json.field("showsStatus", static_cast<int>(panel.showsStatus));
  // intArray needs adjacent ints, but the values sit in separate slot objects behind pointers, so
  // they are gathered first. Index 2 in each of the three arrays describes the same slot.
  int counts[CArmPanel::kSlotCount];
  int warnings[CArmPanel::kSlotCount];
  int rows[CArmPanel::kSlotCount];
  for (int i = 0; i < CArmPanel::kSlotCount; ++i) {
    counts[i] = panel.slots[i]->count;
    warnings[i] = panel.slots[i]->warning;
    rows[i] = panel.slots[i]->row;
  }
  json.intArray("counts", counts, CArmPanel::kSlotCount);
  json.intArray("warnings", warnings, CArmPanel::kSlotCount);
  json.intArray("rows", rows, CArmPanel::kSlotCount);
  json.close();
}

void writeHud(JsonLine& json, const CHud& hud) {
  json.open("hud");
  json.field("statusSide", static_cast<int>(hud.statusSide));
  json.field("flashFlags", static_cast<int>(hud.flashFlags));
  json.field("shortFlashFrame", hud.shortFlashFrame);
  json.field("longFlashFrame", hud.longFlashFrame);
  json.field("thrusterAlpha", hud.statusPanel->thrusterAlpha);
  json.field("speedShown", hud.gauges->speed->shown);
  json.field("altitudeShown", hud.gauges->altitude->shown);
  json.field("pitchShown", hud.gauges->ladder->shown);
  json.field("rollShown", hud.gauges->ladder->rollShown);
  json.field("heading", hud.gauges->heading->heading);
  // writePanel opens objects without a name, which is valid JSON only between this call and
  // closeArray.
  json.openArray("panels");
  writePanel(json, *hud.leftPanel);
  writePanel(json, *hud.rightPanel);
  json.closeArray();
  json.close();
}

}  // namespace

// Tries one significant digit, then more, until the text reads back as the same float; nine are
// enough for any finite float. For 1.5 the first try gives "2", which differs, and the second
// gives "1.5". Round numbers may come out with an exponent: 100 is written as 1e+02, since one
// digit already reads back exactly.
std::string formatFloat(float value) {
  char text[32];
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

// The returned text has no line feed at its end; the caller has to add one.
std::string stateLine(int64_t pass, int clock) {
  JsonLine json;
  json.open(nullptr);
  json.field("pass", pass);
  json.field("clock", clock);
  json.field("scene", g_config->scene);
  json.field("fps", g_frameTimer->fps);
  json.intArray("bindings", g_config->bindings, kBindingCount);
  writeMenus(json, *g_menus);
  writeFighter(json, *g_fighter);
  writeArms(json, *g_arms);
  writeHud(json, *g_hud);
  json.close();
  return json.text();
}

}  // namespace replay
