// Effects: plain textured spans blended over an opaque target, depth tested but not written (the
// smoke and the tracers, most of a heavy frame's pixels), drawn in one pass straight into the
// target rows: a span fetches the texels of a block of vectors, then tests and blends them, with
// one division a vector. Written once with Highway and compiled for every target; every step is
// texturedSpan's and the blend kernel's arithmetic, so the pixels are the same on every processor.
// effect_queue.cpp queues the effects and hands them over a band of rows at a time, each span cut
// to the columns where its picture can show (ShownRows, shown_columns.cpp). Here a band's rows
// get their lines and depth tests; effect_band-inl.h draws them.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/render/effect_loops.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstdint>

#include "platform/render/simd.h"
#include "platform/render/simd_dispatch.h"
#include "platform/render/spans.h"
// After highway.h, once per target: the texel fetch and the band drawing (bandOf).
#include "platform/render/effect_band-inl.h"

HWY_BEFORE_NAMESPACE();
namespace platform {
namespace HWY_NAMESPACE {

// bandOf's four forms are each compiled in a file of their own (effect_band.cpp), side by side.
extern template void bandOf<true, false>(const TexturedSpan&, const BandRow*, const SpanLines*,
                                         const int*, int, uint32_t);
extern template void bandOf<false, false>(const TexturedSpan&, const BandRow*, const SpanLines*,
                                          const int*, int, uint32_t);
extern template void bandOf<true, true>(const TexturedSpan&, const BandRow*, const SpanLines*,
                                        const int*, int, uint32_t);
extern template void bandOf<false, true>(const TexturedSpan&, const BandRow*, const SpanLines*,
                                         const int*, int, uint32_t);

// The rows of one effect's band (Loops::effectRows): no scratch row is needed.
void effectRowsLoop(const TexturedSpan& t, const EffectRow* rows, int count, uint32_t param,
                    uint32_t*) {
  count = std::min(count, kMaxEffectRows);  // a band never holds more
  if (count <= 0) return;
  BandRow band[kMaxEffectRows];
  SpanLines lines[kMaxEffectRows];  // each span's own, or its block's sample row's
  int sampleRows[kMaxEffectRows];
  for (int i = 0; i < count; ++i) {
    const EffectRow& r = rows[i];
    const int hi = static_cast<int>(r.part.hi);
    const SpanLines own = t.block.on() ? depthLinesOf(t, r.x0, r.y) : linesOf(t, r.x0, r.y);
    const bool tested = r.zRow && !nearerThanRow(own, r.zRow, r.x0, hi, r.y);
    band[i] = {r.row,  r.zRow, r.x0,  static_cast<int>(r.part.lo), hi, r.width,
               tested, own.z,  own.dz};
    lines[i] = own;
    if (t.block.on()) {
      sampleRows[i] = blockRow(r.y, t.block.height);
      const bool shared = i > 0 && sampleRows[i - 1] == sampleRows[i];
      lines[i] = shared ? lines[i - 1] : linesOf(t, t.block.anchor, sampleRows[i]);
    }
  }
  // Square to the view or not depends only on steps along a row, the same in every row.
  const bool square = squareToView(lines[0]);
  using Band =
      void (*)(const TexturedSpan&, const BandRow*, const SpanLines*, const int*, int, uint32_t);
  const Band draw = param == 255 ? (square ? &bandOf<true, false> : &bandOf<false, false>)
                                 : (square ? &bandOf<true, true> : &bandOf<false, true>);
  draw(t, band, lines, sampleRows, count, param);
}

void FillEffectLoops(Loops* loops) {
  loops->effectRows = &effectRowsLoop;
}

}  // namespace HWY_NAMESPACE
}  // namespace platform
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace platform {
HWY_EXPORT(FillEffectLoops);

void fillEffectLoops(int64_t target, Loops& loops) {
  dispatchFor(HWY_DISPATCH_TABLE(FillEffectLoops), target)(&loops);
}
}  // namespace platform
#endif
