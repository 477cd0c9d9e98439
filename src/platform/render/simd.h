// Which vector instruction set the renderer's loops use: every vector loop is compiled once per
// instruction set Highway offers on this architecture, and one table of loops is chosen once, at
// start-up, from the best set the processor runs and `VANTOREL_SIMD` allows. All of them give the
// same pixels as the plain scalar loops.
#pragma once
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A row loop of the blend kernels: blends or copies `src` onto `dst` from the first pixel on, in
// whole vectors, and returns how many pixels it did; the caller's plain loop does the rest.
using RowLoop = int (*)(uint32_t* dst, const uint32_t* src, int n, uint32_t param);

// A run of `n` pixels of one row at one depth, copied in an opaque colour behind the depth test
// (`test`) and written into the depth rows (`write`); returns how many pixels it did.
using DepthRunLoop = int (*)(uint32_t* pixels, uint32_t* depthBits, int n, float z, uint32_t opaque,
                             bool test, bool write);

// The nearest of the stored depths [0, n) in whole vectors, as the depth test reads them (-inf
// where one is NaN); returns how many it read, the rest left to the caller. `nearest` starts
// at 1.
using NearestDepthLoop = int (*)(const uint32_t* zRow, int n, float& nearest);

struct TexturedSpan;
struct EffectRow;
struct SpanLines;
struct Sampler;
// The first whole vectors from `from` of a plain textured span from x0 into the scratch row
// (render3d.cpp's texturedPixels); returns where they end.
using PlainSpanLoop = int (*)(uint32_t* scratch, uint32_t* zRow, int x0, int from, int x1,
                              const SpanLines& l, const Sampler& s);
// The same for a block-sampled effect span (blockPixels).
using FilteredSpanLoop = int (*)(uint32_t* scratch, const uint32_t* zRow, int x0, int from, int x1,
                                 const SpanLines& l, const Sampler& s);
using BlockSpanLoop = int (*)(uint32_t* scratch, const uint32_t* zRow, int x0, int from, int x1,
                              const SpanLines& l, const SpanLines& sample, int anchor,
                              const Sampler& s);
// The rows of one effect's band (spans.h).
using EffectRowsLoop = void (*)(const TexturedSpan& t, const EffectRow* rows, int count,
                                uint32_t param, uint32_t* scratch);

struct Loops {
  int64_t target = 0;         // the Highway target these loops were compiled for
  RowLoop overOpaque[2]{};    // [source alpha counts]: alpha blend onto an opaque target
  RowLoop overAlpha[2]{};     // the same onto a target with alpha
  RowLoop add[2]{};           // additive
  RowLoop copySkipping[2]{};  // [target has alpha]: copies all but clear source pixels
  DepthRunLoop depthRun = nullptr;
  NearestDepthLoop nearestDepth = nullptr;
  PlainSpanLoop plainSpan[2][2][2]{};     // [depth tested][depth written][square to the view]
  BlockSpanLoop blockSpan[2][2]{};        // [depth tested][square to the view]
  FilteredSpanLoop filteredSpan[2][2]{};  // [depth tested][square to the view]
  EffectRowsLoop effectRows = nullptr;
};

// The loops in use, chosen at start-up from VANTOREL_SIMD and the processor.
extern Loops g_loops;
inline const Loops& loops() {
  return g_loops;
}

// The setting's values this build knows, from the plainest up.
std::vector<std::string> simdSettings();

// What a value of VANTOREL_SIMD asks for: the best target it allows on this processor, or why it
// cannot be had. An empty or missing value allows the best the processor runs.
struct SimdChoice {
  int64_t target = 0;  // 0: refused
  std::string error;   // the message for a refused value, naming the accepted ones
};
SimdChoice chooseSimd(const char* setting);

// The setting the process started with, refused or not: DxLib_Init ends the start-up with the
// message of a refused one.
const SimdChoice& startupSimd();

// The targets compiled into this program that the processor runs, best first.
std::vector<int64_t> simdTargets();
// Its name, as VANTOREL_SIMD spells its cap ("avx2", …; "ssse3" for the one between).
std::string simdTargetName(int64_t target);
// For tests and benchmarks: the loops of `target` (one of simdTargets()) from now on; queued
// effects are drawn first with the loops they were queued under.
void useSimdTarget(int64_t target);

}  // namespace platform
