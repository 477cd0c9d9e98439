// Cost of the heaviest play passes, cockpit included, on the scripted back end (its waits cost no
// real time): both guns firing with every one of the 80 bullets of each arm in flight, and both
// smoke dischargers firing with all ten bursts of each arm alive and overlapping in front of the
// eye. A calm pass (nothing fired, nothing in flight) is measured beside them, and the steady
// pass's smoke once more on its own (see BM_SmokeSteadyEffects).
// Every pass starts again from the same captured state, clock included, so a long run neither
// empties the magazines nor lets the effects expire.
#include <benchmark/benchmark.h>

#include "by_turns.h"
#include "game_session.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "fighter/fighter.h"
#include "frame/frame.h"
#include "input/input_state.h"
#include "platform/platform.h"
#include "platform/render/render_state.h"
#include "platform/render/simd.h"
#include "settings/config.h"
#include "weapons/arms.h"

namespace {

// What a pass changes in the fighter and the arms, to be put back before the next one.
struct ArmState {
  CBullet bullets[CBulletPool::kSlotCount];
  int32_t nextBullet;
  CSmokeBurst bursts[CSmokePool::kBurstCount];
  int32_t nextBurst;
  int32_t ammo[kWeaponSlots];
  int32_t lastFireTime[kWeaponSlots];
};

class ArmsGame : public GameSession {
 public:
  ArmsGame() : GameSession(SCENE_PLAY) {
    pass(platform::ScriptInput{});  // the arms take their muzzle and aim from the fighter
  }

  static platform::ScriptInput firing() {
    platform::ScriptInput input;
    return input.key(keycode::J).key(keycode::K);
  }

  void capture() {
    fighter_ = *g_fighter;
    clock_ = GetNowCount();
    for (int side = 0; side < 2; ++side) {
      const CWeaponArm& arm = armOf(side);
      ArmState& saved = saved_[side];
      std::copy(std::begin(arm.bullets.slot), std::end(arm.bullets.slot), saved.bullets);
      saved.nextBullet = arm.bullets.nextBullet;
      std::copy(std::begin(arm.smoke.bursts), std::end(arm.smoke.bursts), saved.bursts);
      saved.nextBurst = arm.smoke.nextBurst;
      std::copy(std::begin(arm.ammo), std::end(arm.ammo), saved.ammo);
      std::copy(std::begin(arm.lastFireTime), std::end(arm.lastFireTime), saved.lastFireTime);
    }
  }
  void restore() {
    *g_fighter = fighter_;
    backend().setClock(clock_);
    for (int side = 0; side < 2; ++side) {
      CWeaponArm& arm = armOf(side);
      const ArmState& saved = saved_[side];
      std::copy(std::begin(saved.bullets), std::end(saved.bullets), arm.bullets.slot);
      arm.bullets.nextBullet = saved.nextBullet;
      std::copy(std::begin(saved.bursts), std::end(saved.bursts), arm.smoke.bursts);
      arm.smoke.nextBurst = saved.nextBurst;
      std::copy(std::begin(saved.ammo), std::end(saved.ammo), arm.ammo);
      std::copy(std::begin(saved.lastFireTime), std::end(saved.lastFireTime), arm.lastFireTime);
    }
  }
  static CWeaponArm& armOf(int side) { return side == 0 ? *g_arms->left : *g_arms->right; }

 private:
  CFighter fighter_;
  int clock_ = 0;
  ArmState saved_[2];
};

// 79 bullets per arm strung out along the line of fire, from where the slowest bullet is first
// drawn to near the end of the range, the ring's next slot idle: the pass's own shot makes 80.
constexpr float kFirstStep = 82.0f;
void loadGuns(ArmsGame& game) {
  for (int side = 0; side < 2; ++side) {
    CWeaponArm& arm = ArmsGame::armOf(side);
    for (int k = 0; k < CBulletPool::kSlotCount - 1; ++k) {
      arm.bullets.launch(arm.aimDir, 1000 - k, arm.muzzlePos);
      CBullet& bullet = arm.bullets.slot[k];
      bullet.pos =
          VAdd(bullet.origin, VScale(bullet.dir, kFirstStep + 34.0f * static_cast<float>(k)));
      faceCamera(bullet, arm.viewPos);
    }
  }
  game.capture();
}

void selectSmoke(ArmsGame& game) {
  platform::ScriptInput select;
  game.pass(select.key(keycode::M).key(keycode::COMMA));
  for (int i = 0; i < 20; ++i) game.pass(platform::ScriptInput{});  // the panels' slide
}

void refillSmoke(bool waiveInterval) {
  for (int side = 0; side < 2; ++side) {
    CWeaponArm& arm = ArmsGame::armOf(side);
    arm.ammo[kSmokeSlot] = kFullAmmo[kSmokeSlot];
    if (waiveInterval) arm.lastFireTime[kSmokeSlot] = 0;
  }
}

// Both arms on the smoke discharger, nine bursts each fired a pass apart (the interval waived),
// the tenth burst the pass's own: every puff of both pools alive around the muzzles.
void loadOverlappingSmoke(ArmsGame& game) {
  selectSmoke(game);
  for (int i = 0; i < CSmokePool::kBurstCount - 1; ++i) {
    refillSmoke(true);
    game.pass(ArmsGame::firing());
  }
  refillSmoke(true);
  game.capture();
}

// The most smoke play can make: both dischargers held at their real rate (a burst each every
// 500 ms, magazines refilled) for three seconds, then the pass of the next burst.
void loadSteadySmoke(ArmsGame& game) {
  selectSmoke(game);
  for (int i = 0; i < 187; ++i) {
    refillSmoke(false);
    game.pass(ArmsGame::firing());
  }
  refillSmoke(false);
  game.capture();
}

// Screen pixels a quad covers (its projected bounding box clipped to the window); a quad with a
// corner behind the eye counts 0, so the sum is a lower bound.
template <class Quad>
double coveredPixels(const Quad& quad) {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (const VERTEX3D& vertex : quad.vertex) {
    const VECTOR p = ConvWorldPosToScreenPos(vertex.pos);
    if (p.z < 0.0f || p.z > 1.0f) return 0;
    x0 = std::min(x0, double{p.x}), x1 = std::max(x1, double{p.x});
    y0 = std::min(y0, double{p.y}), y1 = std::max(y1, double{p.y});
  }
  return std::max(0.0, std::min(x1, 1024.0) - std::max(x0, 0.0)) *
         std::max(0.0, std::min(y1, 600.0) - std::max(y0, 0.0));
}

// What the pass handed to the rasterizer: quads and the pixels they cover.
void countEffects(benchmark::State& state) {
  double quads = 0, pixels = 0;
  for (const CWeaponArm* arm : {g_arms->left, g_arms->right}) {
    for (const CBullet& bullet : arm->bullets.slot) {
      if (!bullet.active) continue;
      ++quads;
      pixels += coveredPixels(bullet);
    }
    for (const CSmokeBurst& burst : arm->smoke.bursts) {
      for (const CSmokePuff& puff : burst.puffs) {
        if (!burst.active || !puff.active) continue;
        ++quads;
        pixels += coveredPixels(puff);
      }
    }
  }
  state.counters["quads"] = quads;
  state.counters["Mpixels"] = pixels / 1e6;
}

void runFrom(benchmark::State& state, ArmsGame& game, const platform::ScriptInput& input) {
  int inFlight = 0;
  for (auto _ : state) {
    game.restore();
    game.pass(input);
    inFlight = g_arms->left->bullets.activeBullets() + g_arms->right->bullets.activeBullets() +
               g_arms->left->smoke.activeBursts() + g_arms->right->smoke.activeBursts();
  }
  state.counters["inFlight"] = inFlight;
  countEffects(state);
}

void BM_CalmPlayPass(benchmark::State& state) {
  ArmsGame game;
  game.capture();
  runFrom(state, game, platform::ScriptInput{});
}
BENCHMARK(BM_CalmPlayPass)->Unit(benchmark::kMicrosecond);

void BM_GunsFullPass(benchmark::State& state) {
  ArmsGame game;
  loadGuns(game);
  runFrom(state, game, ArmsGame::firing());
}
BENCHMARK(BM_GunsFullPass)->Unit(benchmark::kMicrosecond);

void BM_SmokeSteadyPass(benchmark::State& state) {
  ArmsGame game;
  loadSteadySmoke(game);
  runFrom(state, game, ArmsGame::firing());
}
BENCHMARK(BM_SmokeSteadyPass)->Unit(benchmark::kMicrosecond);

// The effects the steady smoke pass queued (its puffs and tracers), recorded once and drawn again
// and again on one thread over a screen of their own: the effect loops alone, without the rest
// of the frame or the second thread. On a shared machine this moves far less from run to run than
// a whole pass, so two builds of the loops can be told apart by a few per cent.
void BM_SmokeSteadyEffects(benchmark::State& state) {
  ArmsGame game;
  loadSteadySmoke(game);
  game.restore();
  platform::EffectRecording recording;
  platform::recordEffects(&recording);
  game.pass(ArmsGame::firing());
  platform::recordEffects(nullptr);
  platform::Surface screen;
  screen.width = 1024;
  screen.height = 600;
  screen.pixels.assign(static_cast<size_t>(screen.width) * screen.height, 0xFF304858u);
  for (auto _ : state) platform::replayEffects(recording, screen);
  state.counters["effects"] = static_cast<double>(recording.effectCount());
}
BENCHMARK(BM_SmokeSteadyEffects)->Unit(benchmark::kMicrosecond);

// The steady smoke pass, and its effects alone, filtered and at the nearest texel by turns
// (by_turns.h): the figure of what the filter costs, with the medians of both.
void BM_SmokeSteadyPassFilterCost(benchmark::State& state) {
  ArmsGame game;
  loadSteadySmoke(game);
  by_turns::filterCost(
      state, [&](bool) { game.restore(); }, [&](bool) { game.pass(ArmsGame::firing()); });
}
BENCHMARK(BM_SmokeSteadyPassFilterCost)->Unit(benchmark::kMicrosecond);

// The steady smoke pass with the loops of every VANTOREL_SIMD value this processor runs by turns
// (by_turns.h), best first: "avx2_x" and the like are each one's time over the best one's.
void BM_SmokeSteadyPassTargets(benchmark::State& state) {
  ArmsGame game;
  loadSteadySmoke(game);
  // Each name once, for the best target it allows, as VANTOREL_SIMD picks (one-lane code is
  // "portable" too, below the 128-bit one).
  std::vector<int64_t> targets;
  std::vector<std::string> names;
  for (const int64_t target : platform::simdTargets()) {
    const std::string name = platform::simdTargetName(target);
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    targets.push_back(target);
    names.push_back(name);
  }
  by_turns::measure(
      state, names,
      [&](size_t i) {
        platform::useSimdTarget(targets[i]);
        game.restore();
      },
      [&](size_t) { game.pass(ArmsGame::firing()); });
  platform::useSimdTarget(targets.front());
}
BENCHMARK(BM_SmokeSteadyPassTargets)->Unit(benchmark::kMicrosecond);

void BM_SmokeSteadyEffectsFilterCost(benchmark::State& state) {
  ArmsGame game;
  loadSteadySmoke(game);
  // How each effect is sampled is settled when it is queued: one recording each way.
  platform::EffectRecording filtered, nearest;
  for (const bool filter : {true, false}) {
    game.restore();
    platform::setEffectFiltering(filter);
    platform::recordEffects(filter ? &filtered : &nearest);
    game.pass(ArmsGame::firing());
    platform::recordEffects(nullptr);
  }
  platform::setEffectFiltering(true);
  platform::Surface screen;
  screen.width = 1024;
  screen.height = 600;
  screen.pixels.assign(static_cast<size_t>(screen.width) * screen.height, 0xFF304858u);
  by_turns::filterCost(
      state, [](bool) {},
      [&](bool filter) { platform::replayEffects(filter ? filtered : nearest, screen); });
  state.counters["effects"] = static_cast<double>(filtered.effectCount());
}
BENCHMARK(BM_SmokeSteadyEffectsFilterCost)->Unit(benchmark::kMicrosecond);

void BM_SmokeFullPass(benchmark::State& state) {
  ArmsGame game;
  loadOverlappingSmoke(game);
  runFrom(state, game, ArmsGame::firing());
}
BENCHMARK(BM_SmokeFullPass)->Unit(benchmark::kMicrosecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
