// The one place the vector loops are chosen: at start-up, the best instruction set that is
// compiled in, that the processor runs and that VANTOREL_SIMD allows, the way SDL's blitter picks
// its inner loops once.
#include "platform/render/simd.h"

#include <hwy/highway.h>

#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/render/render_state.h"

namespace platform {

// Each vector loop source fills in its part of a target's table.
void fillBlendLoops(int64_t target, Loops& loops);
void fillSpanLoops(int64_t target, Loops& loops);
void fillEffectLoops(int64_t target, Loops& loops);

namespace {

// A value of VANTOREL_SIMD: the targets it allows (itself and every plainer one) and those of
// which the processor must run one for the value to be accepted.
struct Setting {
  const char* name;
  int64_t allows;
  int64_t needs;
};

constexpr int64_t kPortable = HWY_EMU128 | HWY_SCALAR;
#if HWY_ARCH_X86
constexpr int64_t kSse4 = kPortable | HWY_SSSE3 | HWY_SSE4;
constexpr int64_t kAvx2 = kSse4 | HWY_AVX2;
constexpr Setting kSettings[] = {
    {"portable", kPortable, kPortable},
    {"sse4", kSse4, HWY_SSE4},
    {"avx2", kAvx2, HWY_AVX2},
    {"avx512", kAvx2 | HWY_AVX3 | HWY_AVX3_DL, HWY_AVX3 | HWY_AVX3_DL}};
#elif HWY_ARCH_ARM_A64
constexpr int64_t kNeon = kPortable | HWY_NEON;
constexpr int64_t kSve = HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128;
constexpr Setting kSettings[] = {
    {"portable", kPortable, kPortable}, {"neon", kNeon, HWY_NEON}, {"sve", kNeon | kSve, kSve}};
#else
constexpr Setting kSettings[] = {{"portable", kPortable, kPortable}};
#endif

// The compiled targets the processor runs.
int64_t usableTargets() {
  return hwy::SupportedTargets() & HWY_TARGETS;
}

// The best of `targets`: Highway numbers better targets with lower bits.
int64_t bestOf(int64_t targets) {
  return targets & -targets;
}

std::string acceptedHere() {
  std::string list;
  for (const Setting& s : kSettings) {
    if ((usableTargets() & s.needs) == 0) continue;
    list += list.empty() ? "" : ", ";
    list += s.name;
  }
  return list;
}

Loops loopsFor(int64_t target) {
  Loops l;
  l.target = target;
  fillBlendLoops(target, l);
#if HWY_ARCH_ARM_A64
  // Built as one-lane loops on the sizeless targets (simd_dispatch.h); NEON's serve them there.
  constexpr int64_t kSizeless = HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128;
  const int64_t spans = (target & kSizeless) != 0 ? HWY_NEON : target;
#else
  const int64_t spans = target;
#endif
  fillSpanLoops(spans, l);
  fillEffectLoops(spans, l);
  return l;
}

SimdChoice g_startup;

Loops startupLoops() {
  g_startup = chooseSimd(std::getenv("VANTOREL_SIMD"));
  // A refused value still leaves loops to draw with until DxLib_Init reports it.
  return loopsFor(g_startup.target != 0 ? g_startup.target : bestOf(usableTargets()));
}

}  // namespace

Loops g_loops = startupLoops();

std::vector<std::string> simdSettings() {
  std::vector<std::string> names;
  for (const Setting& s : kSettings) names.emplace_back(s.name);
  return names;
}

SimdChoice chooseSimd(const char* setting) {
  if (!setting || !*setting) return {bestOf(usableTargets()), ""};
  for (const Setting& s : kSettings) {
    if (std::strcmp(setting, s.name) != 0) continue;
    if ((usableTargets() & s.needs) == 0) {
      return {0, std::string("VANTOREL_SIMD=") + setting +
                     ": this processor does not run it; accepted here: " + acceptedHere()};
    }
    return {bestOf(usableTargets() & s.allows), ""};
  }
  std::string known;
  for (const Setting& s : kSettings) known += (known.empty() ? "" : ", ") + std::string(s.name);
  return {0, std::string("VANTOREL_SIMD=") + setting + ": unknown value; accepted: " + known +
                 " (here: " + acceptedHere() + ")"};
}

const SimdChoice& startupSimd() {
  return g_startup;
}

std::vector<int64_t> simdTargets() {
  std::vector<int64_t> targets;
  for (int64_t left = usableTargets(); left != 0; left &= left - 1) targets.push_back(bestOf(left));
  return targets;
}

std::string simdTargetName(int64_t target) {
  // The value a target is the best of: avx512 for AVX3_DL as for AVX3, sve for the SVE2 and
  // fixed-width SVE targets as for SVE.
  for (const Setting& s : kSettings) {
    if ((target & s.needs) != 0) return s.name;
  }
  std::string name = hwy::TargetName(target);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

void useSimdTarget(int64_t target) {
  finishEffects();  // the queue was made for the loops in use until now
  g_loops = loopsFor(target);
}

}  // namespace platform
