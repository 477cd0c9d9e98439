// The blend kernels: plain loops over plot() for every (op, trans, target alpha), with the vector
// loops of blend_loops.cpp for the rows that carry most of a frame, which give the same pixels.
#include "platform/render/blend.h"

#include <algorithm>

#include "platform/render/simd.h"

namespace platform {
namespace {

// The vector loop returns how many pixels it did and the plain loop finishes from there, so a
// count of 0 is also valid. Opaque copies and mirrored spans run wholly in the plain loop.
template <int O, bool T, bool A, int Step>
void spanKernel(uint32_t* dst, const uint32_t* src, int n, uint32_t param) {
  int i = 0;
  if constexpr (Step == 1) {
    const Loops& l = loops();
    if constexpr (O == kOver) {
      i = (A ? l.overAlpha[T] : l.overOpaque[T])(dst, src, n, param);
    } else if constexpr (O == kAdd) {
      i = l.add[T](dst, src, n, param);
    } else if constexpr (T) {
      i = l.copySkipping[A](dst, src, n, param);
    }
  }
  // With Step -1 this reads src[0], src[-1] and so on, so src must point at the rightmost source
  // pixel of the run.
  for (; i < n; ++i) plot<O, T, A>(dst[i], src[i * Step], param);
}

// T has no effect: the colour is made opaque, so param alone is the weight.
template <int O, bool T, bool A>
void fillKernel(uint32_t* dst, int n, uint32_t colour, uint32_t param) {
  const uint32_t s = colour | kOpaque;
  if constexpr (O == kCopy) {
    std::fill_n(dst, n, s);
  } else {
    for (int i = 0; i < n; ++i) plot<O, false, A>(dst[i], s, param);
  }
}

// Each coverage byte becomes the source alpha, so T is ignored and colour must arrive with a zero
// top byte. Coverage 128 at param 128 gives weight div255(16384) = 64.
template <int O, bool T, bool A>
void coverKernel(uint32_t* dst, const uint8_t* cover, int n, uint32_t colour, uint32_t param) {
  for (int i = 0; i < n; ++i) {
    plot<O, true, A>(dst[i], (static_cast<uint32_t>(cover[i]) << 24) | colour, param);
  }
}

// The plain loops: one pixel at a time, dividing where the formulas divide.
template <int O, bool T, bool A, int Step>
void referenceSpan(uint32_t* dst, const uint32_t* src, int n, uint32_t param) {
  for (int i = 0; i < n; ++i) plot<O, T, A, true>(dst[i], src[i * Step], param);
}

template <int O, bool T, bool A>
void referenceFill(uint32_t* dst, int n, uint32_t colour, uint32_t param) {
  for (int i = 0; i < n; ++i) plot<O, false, A, true>(dst[i], colour | kOpaque, param);
}

template <int O, bool T, bool A>
void referenceCover(uint32_t* dst, const uint8_t* cover, int n, uint32_t colour, uint32_t param) {
  for (int i = 0; i < n; ++i) {
    plot<O, true, A, true>(dst[i], (static_cast<uint32_t>(cover[i]) << 24) | colour, param);
  }
}

template <int O, bool T, bool A>
constexpr Kernels kernelsFor() {
  // The order must follow the fields of Kernels: forward, mirrored, fill, cover.
  return {&spanKernel<O, T, A, 1>, &spanKernel<O, T, A, -1>, &fillKernel<O, T, A>,
          &coverKernel<O, T, A>};
}

template <int O, bool T, bool A>
constexpr Kernels referenceKernelsFor() {
  return {&referenceSpan<O, T, A, 1>, &referenceSpan<O, T, A, -1>, &referenceFill<O, T, A>,
          &referenceCover<O, T, A>};
}

// [reference][trans][target alpha]
template <int O>
constexpr Kernels kKernelsOf[2][2][2] = {
    {{kernelsFor<O, false, false>(), kernelsFor<O, false, true>()},
     {kernelsFor<O, true, false>(), kernelsFor<O, true, true>()}},
    {{referenceKernelsFor<O, false, false>(), referenceKernelsFor<O, false, true>()},
     {referenceKernelsFor<O, true, false>(), referenceKernelsFor<O, true, true>()}}};

bool g_reference = false;

struct ReciprocalTable {
  static constexpr uint32_t kSize = 255 * 255 + 1;
  uint64_t m[kSize] = {};
  ReciprocalTable() {
    // Rounding up matters: for d = 255 a floored entry times 255 is 2^40 - 1, so 255 / 255 would
    // come out as 0. Entry 0 stays 0 and is no valid divisor.
    for (uint32_t d = 1; d < kSize; ++d) m[d] = ((uint64_t{1} << 40) + d - 1) / d;  // ceil
  }
};
const ReciprocalTable g_reciprocalTable;

}  // namespace

const uint64_t* const kReciprocal = g_reciprocalTable.m;

void useReferenceKernels(bool on) {
  finishEffects();  // the queue was made with the loops in use until now
  g_reference = on;
}

bool referenceKernels() {
  return g_reference;
}

Choice choose(const Surface& target, bool trans, bool coverage) {
  const BlendState& b = g_context.blend;
  int op = b.mode == DX_BLENDMODE_ALPHA ? kOver : b.mode == DX_BLENDMODE_ADD ? kAdd : kCopy;
  uint32_t param = static_cast<uint32_t>(b.param);
  // Edge coverage has to blend even in copy mode. Param becomes 255 before the zero test below, so
  // a leftover param of 0 cannot drop the call.
  if (op == kCopy && coverage) {
    op = kOver;
    param = 255;
  }
  // Weight 0 changes nothing, so the kernels stay null and callers must check for that. A copy
  // ignores param and still draws.
  if (op != kCopy && param == 0) return {};
  // An opaque source at full weight just replaces the pixel. This also catches coverage calls with
  // trans false, so masks need trans true.
  if (op == kOver && !trans && param == 255) op = kCopy;
  const int t = trans ? 1 : 0;
  const int a = target.hasAlpha ? 1 : 0;
  const int r = g_reference ? 1 : 0;
  const Kernels* k = op == kCopy   ? &kKernelsOf<kCopy>[r][t][a]
                     : op == kOver ? &kKernelsOf<kOver>[r][t][a]
                                   : &kKernelsOf<kAdd>[r][t][a];
  return {k, param, op, trans, target.hasAlpha};
}

BlendState blendState() {
  return g_context.blend;
}

}  // namespace platform

int SetDrawBlendMode(int mode, int param) {
  if (mode != DX_BLENDMODE_NOBLEND && mode != DX_BLENDMODE_ALPHA && mode != DX_BLENDMODE_ADD) {
    return -1;
  }
  // The clamp keeps alpha times param within div255's exact range: 300 is stored as 255, -5 as 0.
  platform::g_context.blend = platform::BlendState{mode, std::clamp(param, 0, 255)};
  return 0;
}
