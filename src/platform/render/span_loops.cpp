// The vector loops of plain textured spans (white opaque vertices, white tint: the texel is the
// source), written once with Highway and compiled for every instruction set it offers here; the
// chosen set's loops stand in for the first whole vectors of texturedPixels and blockPixels in
// render3d.cpp. Each pixel does the scalar loop's float operations in the same order (no fused
// steps), so every target draws the same pixels. Effects have loops of their own
// (effect_loops.cpp).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/render/span_loops.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/render/blend.h"
#include "platform/render/context.h"
#include "platform/render/simd.h"
#include "platform/render/simd_dispatch.h"
#include "platform/render/spans.h"
// After highway.h, once per target.
#include "platform/render/texel_fetch-inl.h"

HWY_BEFORE_NAMESPACE();
namespace platform {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR || VANTOREL_SIZELESS_VECTORS
// One lane is the plain loop itself: it does every pixel (see blend_loops.cpp).
template <bool Test, bool Write, bool SquareToView>
int plainSpanLoop(uint32_t*, uint32_t*, int, int from, int, const SpanLines&, const Sampler&) {
  return from;
}
template <bool Test, bool SquareToView>
int blockSpanLoop(uint32_t*, const uint32_t*, int, int from, int, const SpanLines&,
                  const SpanLines&, int, const Sampler&) {
  return from;
}
template <bool Test, bool SquareToView>
int filteredSpanLoop(uint32_t*, const uint32_t*, int, int from, int, const SpanLines&,
                     const Sampler&) {
  return from;
}
#else
// texturedPixels' plain loop on whole vectors from `from` (pixel numbers counted from x0): depth
// test, texel fetch, depth write. Returns where it stopped.
template <bool Test, bool Write, bool SquareToView>
int plainSpanLoop(uint32_t* scratch, uint32_t* zRow, int x0, int from, int x1, const SpanLines& l,
                  const Sampler& s) {
  const D32 d;
  const DI di;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const TexelLines<SquareToView> texelLines(l, s);
  const VF z = hn::Set(DF(), l.z), dz = hn::Set(DF(), l.dz), unit = hn::Set(DF(), 1.0f);
  const auto opaque = hn::Set(d, s.forceOpaque);
  const VF step = hn::Set(DF(), static_cast<float>(lanes));
  VF k = pixelNumbers(from - x0);  // adding `lanes` to whole numbers below 2^24 stays exact
  int x = from;
  for (; x + lanes <= x1; x += lanes, k = hn::Add(k, step)) {
    const VF zf = holdWithinV(lineAt(z, dz, k), unit);
    auto pass = hn::Eq(hn::Zero(di), hn::Zero(di));
    if constexpr (Test) pass = depthPasses(zf, zRow + x);
    const auto texels = texelLines.texelsAt(k, pass, s);
    const auto src = hn::IfThenElseZero(hn::RebindMask(d, pass), hn::Or(texels, opaque));
    if constexpr (Write) {
      const auto shown = hn::Ne(hn::ShiftRight<24>(src), hn::Zero(d));
      const auto bits = hn::Xor(hn::BitCast(d, zf), hn::Set(d, DepthBuffer::kFarBits));
      hn::BlendedStore(bits, shown, d, zRow + x);
    }
    hn::StoreU(src, d, scratch + x);
  }
  return x;
}

// blockPixels' loop on whole vectors from `from`: the depths from the span's own lines `l`, the
// filtered texels from the lines `sample` of the block's sample row, measured from column
// `anchor`; not Blocked, filteredPixels' loop (every pixel its own sample, on `l`).
template <bool Test, bool SquareToView, bool Blocked = true>
int blockSpanLoop(uint32_t* scratch, const uint32_t* zRow, int x0, int from, int x1,
                  const SpanLines& l, const SpanLines& sample, int anchor, const Sampler& s) {
  const D32 d;
  const DI di;
  const DF df;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const TexelLines<SquareToView> texelLines(sample, s);
  const VF z = hn::Set(df, l.z), dz = hn::Set(df, l.dz), unit = hn::Set(df, 1.0f);
  const auto opaque = hn::Set(d, s.forceOpaque);
  const VI lane = hn::Iota(di, 0);
  const VF step = hn::Set(df, static_cast<float>(lanes));
  VF k = pixelNumbers(from - x0);
  int x = from;
  for (; x + lanes <= x1; x += lanes, k = hn::Add(k, step)) {
    auto pass = hn::Eq(hn::Zero(di), hn::Zero(di));
    if constexpr (Test) pass = depthPasses(holdWithinV(lineAt(z, dz, k), unit), zRow + x);
    VF kSample = k;
    if constexpr (Blocked) {
      // Each pixel's block sample, as a step from the anchor: whole numbers, exact in float.
      const VI column = hn::And(hn::Add(hn::Set(di, x), lane), hn::Set(di, ~1));
      kSample = hn::ConvertTo(df, hn::Sub(column, hn::Set(di, anchor)));
    }
    const auto texels = texelLines.filteredAt(kSample, s);
    hn::StoreU(hn::IfThenElseZero(hn::RebindMask(d, pass), hn::Or(texels, opaque)), d, scratch + x);
  }
  return x;
}

template <bool Test, bool SquareToView>
int filteredSpanLoop(uint32_t* scratch, const uint32_t* zRow, int x0, int from, int x1,
                     const SpanLines& l, const Sampler& s) {
  return blockSpanLoop<Test, SquareToView, false>(scratch, zRow, x0, from, x1, l, l, 0, s);
}

#endif

void FillSpanLoops(Loops* loops) {
  loops->plainSpan[0][0][0] = &plainSpanLoop<false, false, false>;
  loops->plainSpan[0][0][1] = &plainSpanLoop<false, false, true>;
  loops->plainSpan[0][1][0] = &plainSpanLoop<false, true, false>;
  loops->plainSpan[0][1][1] = &plainSpanLoop<false, true, true>;
  loops->plainSpan[1][0][0] = &plainSpanLoop<true, false, false>;
  loops->plainSpan[1][0][1] = &plainSpanLoop<true, false, true>;
  loops->plainSpan[1][1][0] = &plainSpanLoop<true, true, false>;
  loops->plainSpan[1][1][1] = &plainSpanLoop<true, true, true>;
  loops->blockSpan[0][0] = &blockSpanLoop<false, false>;
  loops->blockSpan[0][1] = &blockSpanLoop<false, true>;
  loops->blockSpan[1][0] = &blockSpanLoop<true, false>;
  loops->blockSpan[1][1] = &blockSpanLoop<true, true>;
  loops->filteredSpan[0][0] = &filteredSpanLoop<false, false>;
  loops->filteredSpan[0][1] = &filteredSpanLoop<false, true>;
  loops->filteredSpan[1][0] = &filteredSpanLoop<true, false>;
  loops->filteredSpan[1][1] = &filteredSpanLoop<true, true>;
}

}  // namespace HWY_NAMESPACE
}  // namespace platform
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace platform {
HWY_EXPORT(FillSpanLoops);

void fillSpanLoops(int64_t target, Loops& loops) {
  dispatchFor(HWY_DISPATCH_TABLE(FillSpanLoops), target)(&loops);
}
}  // namespace platform
#endif
