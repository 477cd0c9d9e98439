// The soak: a long seeded run of random play through the whole game. The machine walks, dashes,
// jumps and burns its jets, both arms fire, switch weapons and reload, play pauses and resumes,
// and the menus are visited (the title, the manual, the key configuration with captures). After
// every pass every value of the state line must be finite and within its range, and the memory
// the run peaks at in its last quarter must stay within 1 MiB of its first quarter's.
//
// VANTOREL_SOAK_PASSES sets the length (default 10,000; an hour of play is 225,000),
// VANTOREL_SOAK_SEED the seed (default 1), and VANTOREL_SOAK_MEMORY=0 drops the memory check
// (the sanitizers' own memory grows with the run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/frame.h"
#include "input/input_state.h"
#include "menus/menu_screens.h"
#include "platform/backend_script.h"
#include "platform/platform.h"
#include "replay/state_line.h"
#include "settings/config.h"
#include "support/game_dir.h"

namespace {

int64_t envNumber(const char* name, int64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoll(text, nullptr, 10) : fallback;
}

// splitmix64: the same play for a seed on every machine.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  uint64_t state_;
};

// Plays like a restless player who never chooses the title's exit: it looks at the screen the
// game shows (the scene and its cursor) before each input, as a player would.
class RandomPlayer final : public platform::PassSource {
 public:
  RandomPlayer(uint64_t seed, int64_t passes) : random_(seed), left_(passes) {}

  bool next(platform::ScriptInput& input, int& count) override {
    if (left_ <= 0) return false;
    input = platform::ScriptInput{};
    count = 1;
    // A menu key counts on the pass it goes down; every press is followed by a pass with it up.
    if (pressed_) {
      pressed_ = false;
    } else if (g_config->scene == SCENE_PLAY) {
      play(input, count);
    } else {
      pressed_ = true;
      menu(input);
    }
    count = static_cast<int>(std::min<int64_t>(count, left_));
    left_ -= count;
    return true;
  }

 private:
  // Moves `cursor` towards `target` one step, or chooses once it is there.
  static int toward(int cursor, int target) {
    if (cursor == target) return keycode::ENTER;
    return cursor < target ? keycode::DOWN : keycode::UP;
  }

  void menu(platform::ScriptInput& input) {
    const CMenuScreens& menus = *g_menus;
    switch (g_config->scene) {
      case SCENE_TITLE:
        if (target_ < 0) target_ = random_.chance(75) ? 0 : 1;  // play, or the manual
        input.key(toward(menus.titleCursor, target_));
        break;
      case SCENE_MANUAL:
        if (target_ < 0) target_ = random_.chance(70) ? 1 : 0;  // key configuration, or back
        input.key(toward(menus.manualCursor, target_));
        break;
      case SCENE_PAUSE:
        if (target_ < 0) target_ = random_.chance(50) ? 0 : random_.below(2) + 1;
        input.key(toward(menus.pauseCursor, target_));
        break;
      case SCENE_KEYCONFIG:
        keyConfiguration(input);
        break;
      default:
        break;
    }
    if (input.keys[keycode::ENTER] && g_config->scene != SCENE_KEYCONFIG) target_ = -1;
  }

  // A few moves and captures, then back.
  void keyConfiguration(platform::ScriptInput& input) {
    if (g_menus->capturing) {
      input.button(random_.below(kCapturableButtons));
      return;
    }
    if (++keyConfigSteps_ > 12 || random_.chance(5)) {
      keyConfigSteps_ = 0;
      input.key(keycode::ESCAPE);
      return;
    }
    constexpr int kMoves[] = {keycode::UP, keycode::DOWN, keycode::LEFT, keycode::RIGHT};
    const bool onBack = g_menus->keyConfigCursor == CMenuScreens::kBackItem;
    input.key(random_.chance(30) && !onBack ? keycode::ENTER : kMoves[random_.below(4)]);
  }

  // A stretch of play with a random mix of controls held throughout.
  void play(platform::ScriptInput& input, int& count) {
    if (random_.chance(6)) {  // pause
      input.key(keycode::ESCAPE);
      pressed_ = true;
      return;
    }
    count = 1 + random_.below(random_.chance(20) ? 120 : 12);
    constexpr int kHeld[] = {keycode::W,     keycode::S, keycode::A, keycode::D,
                             keycode::Q,     keycode::E, keycode::R, keycode::F,
                             keycode::SPACE, keycode::J, keycode::K};
    for (const int key : kHeld) {
      if (random_.chance(key == keycode::W || key == keycode::J || key == keycode::K ? 40 : 15)) {
        input.key(key);
      }
    }
    // One-pass commands: dash toggle, weapon switches, reloads, status side, level the view.
    constexpr int kTapped[] = {keycode::LSHIFT, keycode::M, keycode::U, keycode::COMMA, keycode::I,
                               keycode::Y,      keycode::O, keycode::P, keycode::G};
    if (random_.chance(25)) {
      input.key(kTapped[random_.below(std::size(kTapped))]);
      count = 1;
    }
    if (random_.chance(20)) input.button(random_.below(kCapturableButtons));
    if (random_.chance(20)) {
      input.leftX = random_.below(2001) - 1000;
      input.leftY = random_.below(2001) - 1000;
      input.rightX = random_.below(2001) - 1000;
      input.rightY = random_.below(2001) - 1000;
    }
    if (random_.chance(2)) input.pads = 0;
    if (random_.chance(2)) input.lagMs = random_.below(40);
  }

  Random random_;
  int64_t left_;
  bool pressed_ = false;
  int target_ = -1;
  int keyConfigSteps_ = 0;
};

struct Range {
  double low, high;
};

// What each value of the state line may hold in any play: positions inside the field (a pass of
// motion past its edge at most) and under its ceiling, velocities (units a pass) and speeds
// (units a second) within what the jets reach,
// headings wrapped to half a turn each way (radians), the view within its look limit and climb
// tilt (degrees), the read-outs that follow them (the pitch read-out's wobble carries it a
// little past the view's limit), the pools' sizes, the ammunition counts, the
// capturable buttons, the cursors of each screen.
const std::map<std::string, Range>& ranges() {
  constexpr double kPi = 3.14159266;
  static const std::map<std::string, Range> table = {
      {"pass", {1, 1e12}},
      {"clock", {0, 2147483647}},
      {"scene", {0, 4}},
      {"fps", {0, 62.5}},
      {"bindings", {0, kCapturableButtons - 1}},
      {"titleCursor", {0, 2}},
      {"manualCursor", {0, 1}},
      {"keyConfigCursor", {0, CMenuScreens::kBackItem}},
      {"pauseCursor", {0, 2}},
      {"returnScene", {1, 3}},
      {"capturing", {0, 1}},
      {"captureRow", {-1, 10}},
      {"position", {-102000, 200000}},
      {"velocity", {-50, 50}},
      {"planarVelocity", {-50, 50}},
      {"verticalVelocity", {-50, 50}},
      {"heading", {-kPi, kPi}},
      {"roll", {-kPi / 2, kPi / 2}},
      {"pitch", {-kPi / 2, kPi / 2}},
      {"viewPitch", {-33, 33}},
      {"lookPitch", {-30, 30}},
      {"climbTilt", {-3, 3}},
      {"boostSpeed", {0, 1500}},
      {"currentSpeed", {0, 1500}},
      {"airborne", {0, 1}},
      {"boostMode", {0, 1}},
      {"jumpRequest", {0, 1}},
      {"levelRequest", {0, 1}},
      {"landingTime", {0, 2147483647}},
      {"side", {-1, 1}},
      {"selectedWeapon", {0, 3}},
      {"ammo", {-1, 2000}},
      {"lastFireTime", {0, 2147483647}},
      {"activeBullets", {0, 80}},
      {"activeBursts", {0, 10}},
      {"statusSide", {0, 1}},
      {"flashFlags", {0, 0xFFFF}},
      {"shortFlashFrame", {0, 1000}},
      {"longFlashFrame", {0, 1000}},
      {"thrusterAlpha", {0, 255}},
      {"speedShown", {-600, 600}},
      {"altitudeShown", {-10, 20100}},
      {"pitchShown", {-34, 34}},
      {"rollShown", {-90, 90}},
      {"selectedSlot", {0, 3}},
      {"switching", {0, 1}},
      {"showsStatus", {0, 1}},
      {"counts", {-1, 2000}},
      {"warnings", {0, 2}},
      {"rows", {0, 3}},
  };
  return table;
}

// Every number of a state line with the key it stands under; false if the line is not made of
// keys, numbers, arrays and objects only (a "nan" or "inf" is not a number).
bool numbersOf(const std::string& line, std::vector<std::pair<std::string, double>>& out) {
  out.clear();
  std::string key;
  for (size_t i = 0; i < line.size();) {
    const char ch = line[i];
    if (ch == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos) return false;
      key = line.substr(i + 1, end - i - 1);
      i = end + 1;
    } else if (ch == '-' || (ch >= '0' && ch <= '9')) {
      char* end = nullptr;
      out.emplace_back(key, std::strtod(line.c_str() + i, &end));
      i = static_cast<size_t>(end - line.c_str());
    } else if (std::string_view("{}[],:").find(ch) != std::string_view::npos) {
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

// Restarts the kernel's high-water mark of this process's resident memory at its current size.
void restartPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
long peakMemoryKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string word; status >> word;) {
    if (word == "VmHWM:") {
      long kib = -1;
      status >> kib;
      return kib;
    }
  }
  return -1;
}

class SoakChecks final : public PassHooks {
 public:
  SoakChecks(const platform::ScriptBackend& backend, int64_t passes)
      : backend_(backend), quarter_(std::max<int64_t>(passes / 4, 1)), passes_(passes) {}

  void afterFlip() override {
    const int64_t pass = backend_.passNumber();
    checkState(pass);
    if (pass == 1 || pass == passes_ - quarter_) restartPeakMemory();
    if (pass == quarter_) firstQuarterKiB = peakMemoryKiB();
    if (pass == passes_) lastQuarterKiB = peakMemoryKiB();
    scenesSeen[g_config->scene] += 1;
  }

  long firstQuarterKiB = -1;
  long lastQuarterKiB = -1;
  std::map<int, int64_t> scenesSeen;
  std::map<std::string, Range> extremes;  // the lowest and highest value seen under each key
  int failures = 0;

 private:
  void checkState(int64_t pass) {
    const std::string line = replay::stateLine(pass, GetNowCount());
    if (!numbersOf(line, numbers_)) return report(pass, "not numbers only: " + line);
    for (const auto& [key, value] : numbers_) {
      const auto range = ranges().find(key);
      if (range == ranges().end()) return report(pass, "no range for " + key);
      if (!std::isfinite(value) || value < range->second.low || value > range->second.high) {
        return report(pass, key + " = " + std::to_string(value) + " in " + line);
      }
      auto [seen, fresh] = extremes.try_emplace(key, Range{value, value});
      seen->second = {std::min(seen->second.low, value), std::max(seen->second.high, value)};
    }
  }
  void report(int64_t pass, const std::string& what) {
    if (failures++ < 5) ADD_FAILURE() << "pass " << pass << ": " << what;
  }

  const platform::ScriptBackend& backend_;
  const int64_t quarter_;
  const int64_t passes_;
  std::vector<std::pair<std::string, double>> numbers_;
};

TEST(Soak, RandomPlayStaysInRangeAndInMemory) {
  const int64_t passes = envNumber("VANTOREL_SOAK_PASSES", 10000);
  const uint64_t seed = static_cast<uint64_t>(envNumber("VANTOREL_SOAK_SEED", 1));
  const bool checkMemory = envNumber("VANTOREL_SOAK_MEMORY", 1) != 0;
  ASSERT_GE(passes, 8);
  GameDir dir(VANTOREL_SOURCE_DIR);
  platform::ScriptBackend backend;
  RandomPlayer player(seed, passes);
  backend.setSource(&player);
  SoakChecks checks(backend, passes);
  platform::useBackend(&backend);
  platform::seedRandom(static_cast<uint32_t>(seed));
  ASSERT_EQ(runGame(&checks), 0);
  platform::useBackend(nullptr);

  EXPECT_EQ(backend.passNumber(), passes);
  EXPECT_EQ(checks.failures, 0);
  // The play went everywhere it was meant to.
  for (const int scene : {SCENE_TITLE, SCENE_MANUAL, SCENE_KEYCONFIG, SCENE_PAUSE, SCENE_PLAY}) {
    EXPECT_GT(checks.scenesSeen[scene], 0) << "scene " << scene << " never seen";
  }
  std::cout << "soak: " << passes << " passes, seed " << seed << "; passes by scene:";
  for (const auto& [scene, count] : checks.scenesSeen) std::cout << " " << scene << ":" << count;
  std::cout << "; peak memory " << checks.firstQuarterKiB << " KiB in the first quarter, "
            << checks.lastQuarterKiB << " KiB in the last\nsoak: values seen:";
  for (const auto& [key, seen] : checks.extremes) {
    std::cout << " " << key << " " << seen.low << ".." << seen.high;
  }
  std::cout << "\n";
  if (checkMemory) {
    ASSERT_GT(checks.firstQuarterKiB, 0);
    EXPECT_LE(checks.lastQuarterKiB, checks.firstQuarterKiB + 1024);
  }
}

}  // namespace
