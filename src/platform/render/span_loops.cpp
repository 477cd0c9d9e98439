// The vector loops of plain textured spans (white opaque vertices, white tint: the texel is the
// source), written once with Highway and compiled for every instruction set it offers here; the
// chosen set's loops stand in for the first whole vectors of texturedPixels and blockPixels in
// render3d.cpp. Each pixel does the scalar loop's float operations in the same order (no fused
// steps), so every target draws the same pixels.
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
#include "platform/render/pixel_ops-inl.h"

HWY_BEFORE_NAMESPACE();
namespace platform {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// One lane is the plain loop itself: it does every pixel (see blend_loops.cpp). A block-sampled
// effect's band is still sampled once per sample row, one sample for every two columns, and each
// sample blended over its block in every row sharing it: the pixels of blockPixels and the blend
// kernel, with a quarter to an eighth of the divisions. Other effects take the scratch row.
void effectRowsLoop(const TexturedSpan& t, const EffectRow* rows, int count, uint32_t param,
                    uint32_t* scratch) {
  if (!t.block.on()) return drawEffectRowsThroughScratch(t, rows, count, param, scratch);
  count = std::min(count, kMaxEffectRows);
  const Sampler& s = *t.sampler;
  SpanLines lines[kMaxEffectRows];
  bool tested[kMaxEffectRows];
  for (int i = 0; i < count; ++i) {
    const EffectRow& r = rows[i];
    lines[i] = depthLinesOf(t, r.x0, r.y);
    tested[i] = r.zRow && !nearerThanRow(lines[i], r.zRow, r.x0, static_cast<int>(r.part.hi), r.y);
  }
  for (int i = 0; i < count;) {
    const int sampleRow = blockRow(rows[i].y, t.block.height);
    int n = 1;
    int64_t lo = rows[i].part.lo, hi = rows[i].part.hi;
    for (; i + n < count && blockRow(rows[i + n].y, t.block.height) == sampleRow; ++n) {
      lo = std::min(lo, rows[i + n].part.lo);
      hi = std::max(hi, rows[i + n].part.hi);
    }
    const SpanLines sample = linesOf(t, t.block.anchor, sampleRow);
    for (int x = blockColumn(static_cast<int>(lo)); x < hi; x += 2) {
      const auto k = static_cast<float>(x - t.block.anchor);
      const float w = wAt(sample, k);
      const uint32_t texel = s.at((sample.u + k * sample.du) * w, (sample.v + k * sample.dv) * w);
      if (alphaOf(texel) == 0) continue;
      for (int j = i; j < i + n; ++j) {
        const EffectRow& r = rows[j];
        for (int px = x; px < x + 2; ++px) {
          if (px < r.part.lo || px >= r.part.hi) continue;
          const auto at = static_cast<size_t>(px);
          if (tested[j] &&
              !(depthAt(lines[j], static_cast<float>(px - r.x0)) <= loadDepth(r.zRow, at))) {
            continue;
          }
          plot<kOver, true, false>(r.row[px], texel, param);
        }
      }
    }
    i += n;
  }
}
template <bool Test, bool Write, bool SquareToView>
int plainSpanLoop(uint32_t*, uint32_t*, int, int from, int, const SpanLines&, const Sampler&) {
  return from;
}
template <bool Test, bool SquareToView>
int blockSpanLoop(uint32_t*, const uint32_t*, int, int from, int, const SpanLines&,
                  const SpanLines&, int, const Sampler&) {
  return from;
}
#else
using VI = hn::Vec<DI>;
using VF = hn::Vec<DF>;

// holdWithin on every lane, written as the scalar one so that NaN holds at 0 on every target.
HWY_INLINE VF holdWithinV(VF x, VF last) {
  const VF zero = hn::Zero(DF());
  const VF low = hn::IfThenElse(hn::Gt(x, zero), x, zero);
  return hn::IfThenElse(hn::Lt(low, last), low, last);
}

// value + k step, as SpanLines' lines are read.
HWY_INLINE VF lineAt(VF value, VF step, VF k) {
  return hn::Add(value, hn::Mul(k, step));
}

// The pixel numbers first, first + 1, ... of one vector: whole numbers, exact in float.
HWY_INLINE VF pixelNumbers(int first) {
  const DF df;
  return hn::Add(hn::ConvertTo(df, hn::Iota(DI(), 0)), hn::Set(df, static_cast<float>(first)));
}

// SVE's vectors (and RVV's) are sizeless types, which no class may hold: on those targets a
// TexelLines keeps each line's number and broadcasts it where it is read (once a loop, as the
// compiler hoists it); elsewhere it keeps the vector itself. The arithmetic is the same.
#if (HWY_TARGET & (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128 | HWY_RVV)) != 0
using LineF = float;
using LineI = int32_t;
HWY_INLINE LineF lineF(float x) { return x; }
HWY_INLINE LineI lineI(int32_t x) { return x; }
HWY_INLINE VF vecOf(float x) { return hn::Set(DF(), x); }
HWY_INLINE VI vecOf(int32_t x) { return hn::Set(DI(), x); }
#else
using LineF = VF;
using LineI = VI;
HWY_INLINE LineF lineF(float x) { return hn::Set(DF(), x); }
HWY_INLINE LineI lineI(int32_t x) { return hn::Set(DI(), x); }
HWY_INLINE VF vecOf(VF x) { return x; }
HWY_INLINE VI vecOf(VI x) { return x; }
#endif

// A span's texel positions as vectors: the texels of a vector of pixels at pixel numbers `k`,
// the lanes not in `pass` left 0. SquareToView: squareToView(l), so one division and one texel
// row serve the whole span.
template <bool SquareToView>
struct TexelLines {
  LineF q, dq, u, du, v, dv, spanW, lastU, lastV;
  LineI spanRow;
  bool columnsGrow, rowsGrow;  // which lane holds a vector's first column and row

  TexelLines(const SpanLines& l, const Sampler& s)
      : q(lineF(l.q)),
        dq(lineF(l.dq)),
        u(lineF(l.u)),
        du(lineF(l.du)),
        v(lineF(l.v)),
        dv(lineF(l.dv)),
        spanW(lineF(wAt(l, 0.0f))),
        lastU(lineF(s.lastU)),
        lastV(lineF(s.lastV)),
        spanRow(lineI(firstTexelRow(l, s))),
        columnsGrow(growsAlong(l.u, l.du, l.q, l.dq)),
        rowsGrow(growsAlong(l.v, l.dv, l.q, l.dq)) {}

  HWY_INLINE hn::Vec<D32> texelsAt(VF k, hn::Mask<DI> pass, const Sampler& s) const {
    const DI di;
    const VF w = SquareToView ? vecOf(spanW)
                              : hn::Div(hn::Set(DF(), 1.0f), lineAt(vecOf(q), vecOf(dq), k));
    const VI column = hn::ConvertTo(
        di, holdWithinV(hn::Mul(lineAt(vecOf(u), vecOf(du), k), w), vecOf(lastU)));
    const VI texelRow =
        SquareToView ? vecOf(spanRow)
                     : hn::ConvertTo(di, holdWithinV(hn::Mul(lineAt(vecOf(v), vecOf(dv), k), w),
                                                     vecOf(lastV)));
    return hn::BitCast(D32(), fetch(s, column, texelRow, pass));
  }

  // Where every wanted lane's texel lies within a vector's width of columns of one or two
  // neighbouring rows (a magnified picture), row loads and lane permutes stand in for the gather.
  HWY_INLINE VI fetch(const Sampler& s, VI column, VI texelRow, hn::Mask<DI> pass) const {
    const DI di;
    const int lanes = static_cast<int>(hn::Lanes(di));
    const auto* pixels = reinterpret_cast<const int32_t*>(s.pixels);
    if (s.width >= lanes) {
      const auto firstOf = [&](VI x, bool grows) {
        return grows ? hn::GetLane(x) : hn::ExtractLane(x, static_cast<size_t>(lanes - 1));
      };
      const int base = std::min(firstOf(column, columnsGrow), s.width - lanes);
      const int top = SquareToView ? hn::GetLane(vecOf(spanRow)) : firstOf(texelRow, rowsGrow);
      const VI index = hn::Sub(column, hn::Set(di, base));
      const VI down = hn::Sub(texelRow, hn::Set(di, top));
      auto near = hn::And(hn::Gt(index, hn::Set(di, -1)), hn::Lt(index, hn::Set(di, lanes)));
      if constexpr (!SquareToView) {
        near = hn::And(near, hn::And(hn::Gt(down, hn::Set(di, -1)), hn::Lt(down, hn::Set(di, 2))));
      }
      if (hn::AllFalse(di, hn::AndNot(near, pass))) {
        // Lanes outside `near` are not wanted: any index in range serves them.
        const auto lookup = hn::IndicesFromVec(di, hn::IfThenElseZero(near, index));
        const int32_t* topRow = pixels + static_cast<ptrdiff_t>(top) * s.width + base;
        VI texels = hn::TableLookupLanes(hn::LoadU(di, topRow), lookup);
        if constexpr (!SquareToView) {
          // The next row is read whether or not a lane wants it (the picture's last row reads
          // itself again): a branch on it would go each way by turns as a span crosses rows.
          const auto below = hn::And(hn::Eq(down, hn::Set(di, 1)), pass);
          const int32_t* nextRow = top + 1 < s.height ? topRow + s.width : topRow;
          texels =
              hn::IfThenElse(below, hn::TableLookupLanes(hn::LoadU(di, nextRow), lookup), texels);
        }
        return texels;
      }
    }
    const VI index = hn::Add(hn::Mul(texelRow, hn::Set(di, s.width)), column);
    return hn::GatherIndex(di, pixels, hn::IfThenElseZero(pass, index));
  }
};

// The depth test of a vector of pixels at pixel numbers k: the scalar zf <= stored.
HWY_INLINE hn::Mask<DI> depthPasses(VF zf, const uint32_t* zRow) {
  const D32 d;
  const auto stored = hn::Xor(hn::LoadU(d, zRow), hn::Set(d, DepthBuffer::kFarBits));
  return hn::RebindMask(DI(), hn::Le(zf, hn::BitCast(DF(), stored)));
}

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
// texels from the lines `sample` of the block's sample row, measured from column `anchor`.
template <bool Test, bool SquareToView>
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
    // Each pixel's block sample, as a step from the anchor: whole numbers, exact in float.
    const VI column = hn::And(hn::Add(hn::Set(di, x), lane), hn::Set(di, ~1));
    const VF kSample = hn::ConvertTo(df, hn::Sub(column, hn::Set(di, anchor)));
    const auto texels = texelLines.texelsAt(kSample, pass, s);
    hn::StoreU(hn::IfThenElseZero(hn::RebindMask(d, pass), hn::Or(texels, opaque)), d, scratch + x);
  }
  return x;
}

// One row of a block-sampled effect's band: its part [lo, hi), its depth line from x0, and whether
// it is depth tested at all.
struct BlockRow {
  uint32_t* row;
  const uint32_t* zRow;
  int x0, lo, hi;
  bool tested;
  float z, dz;
};

// The pixels of `old` that `shown` marks, blended under the source: the blend kernel's pixels.
// Solid texels at full weight are the source itself, as the kernels copy them.
HWY_INLINE V32 blendShown(V32 src, V32 old, hn::Mask<D32> shown, uint32_t param) {
  const D32 d;
  const V32 opaque = hn::Set(d, kOpaque);
  if (param == 255 &&
      hn::AllTrue(d, hn::Or(hn::Not(shown), hn::Eq(hn::And(src, opaque), opaque)))) {
    return hn::IfThenElse(shown, src, old);
  }
  return hn::IfThenElse(shown, overOpaqueOf(src, old, weightsOf<true>(src, param)), old);
}

// The lanes of `shown` whose pixels (columns `column` of row r) pass the depth test against the
// stored depths read from `depths`.
HWY_INLINE hn::Mask<D32> nearEnough(hn::Mask<D32> shown, const BlockRow& r, VI column,
                                    const uint32_t* depths) {
  const DF df;
  const VF k = hn::ConvertTo(df, hn::Sub(column, hn::Set(DI(), r.x0)));
  const VF zf = holdWithinV(lineAt(hn::Set(df, r.z), hn::Set(df, r.dz), k), hn::Set(df, 1.0f));
  return hn::And(shown, hn::RebindMask(D32(), depthPasses(zf, depths)));
}

// blendIntoRow for a vector that reaches past the row's part, through a buffer, so that nothing
// outside the part is read or written.
HWY_NOINLINE void blendPartOfVector(V32 src, const BlockRow& r, int x, VI column,
                                    hn::Mask<D32> shown, uint32_t param) {
  const D32 d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  constexpr size_t kMax = HWY_MAX_BYTES / sizeof(uint32_t);
  alignas(HWY_MAX_BYTES) uint32_t pixels[kMax] = {};
  alignas(HWY_MAX_BYTES) uint32_t depths[kMax] = {};
  const int first = std::max(r.lo, x) - x, end = std::min(r.hi, x + lanes) - x;
  uint32_t* at = r.row + x;
  std::copy(at + first, at + end, pixels + first);
  if (r.tested) {
    std::copy(r.zRow + x + first, r.zRow + x + end, depths + first);
    shown = nearEnough(shown, r, column, depths);
  }
  hn::StoreU(blendShown(src, hn::LoadU(d, pixels), shown, param), d, pixels);
  std::copy(pixels + first, pixels + end, at + first);
}

// Blends a vector of source pixels (forceOpaque applied) over the pixels from column x of a row,
// where they lie within its part, are not clear and pass the depth test: the pixels of blockPixels
// (or texturedPixels) and the blend kernel.
HWY_INLINE void blendIntoRow(V32 src, const BlockRow& r, int x, uint32_t param) {
  const D32 d;
  const DI di;
  const int lanes = static_cast<int>(hn::Lanes(d));
  if (x >= r.hi || x + lanes <= r.lo) return;
  const VI column = hn::Add(hn::Set(di, x), hn::Iota(di, 0));
  auto shown = hn::Ne(hn::And(src, hn::Set(d, kOpaque)), hn::Zero(d));
  if (x < r.lo || x + lanes > r.hi) {
    const auto inPart =
        hn::And(hn::Gt(column, hn::Set(di, r.lo - 1)), hn::Lt(column, hn::Set(di, r.hi)));
    shown = hn::And(shown, hn::RebindMask(d, inPart));
    if (!hn::AllFalse(d, shown)) blendPartOfVector(src, r, x, column, shown, param);
    return;
  }
  if (hn::AllFalse(d, shown)) return;
  uint32_t* at = r.row + x;
  if (r.tested) {
    shown = nearEnough(shown, r, column, r.zRow + x);
    if (hn::AllFalse(d, shown)) return;
  }
  hn::StoreU(blendShown(src, hn::LoadU(d, at), shown, param), d, at);
}

// The rows of a block-sampled effect that share a sample row: its texels are fetched once, one
// sample for every two columns, on `sample`, the sample row's lines from column `anchor`, and
// each sample is blended over the two columns of its block in every row.
template <bool SquareToView>
void blockRowsSharing(const Sampler& s, int anchor, const SpanLines& sample, const BlockRow* rows,
                      int count, uint32_t param) {
  const D32 d;
  const DI di;
  const DF df;
  const int lanes = static_cast<int>(hn::Lanes(d));
  int lo = rows[0].lo, hi = rows[0].hi;
  for (int i = 1; i < count; ++i) {
    lo = std::min(lo, rows[i].lo);
    hi = std::max(hi, rows[i].hi);
  }
  const TexelLines<SquareToView> texelLines(sample, s);
  const VI lane = hn::Iota(di, 0);
  const VI twice = hn::Add(lane, lane);
  // Each half of the samples, every one doubled, covers a vector of columns.
  const auto leftHalf = hn::IndicesFromVec(di, hn::ShiftRight<1>(lane));
  const auto rightHalf =
      hn::IndicesFromVec(di, hn::Add(hn::Set(di, lanes / 2), hn::ShiftRight<1>(lane)));
  const V32 opaque = hn::Set(d, s.forceOpaque);
  const auto every = hn::Eq(lane, lane);
  for (int x = blockColumn(lo); x < hi; x += 2 * lanes) {
    // x - anchor is even: lane i samples column x + 2 i, exactly.
    const VF k = hn::ConvertTo(df, hn::Add(hn::Set(di, x - anchor), twice));
    const VI texels = hn::BitCast(di, texelLines.texelsAt(k, every, s));
    const V32 left = hn::Or(hn::BitCast(d, hn::TableLookupLanes(texels, leftHalf)), opaque);
    const V32 right = hn::Or(hn::BitCast(d, hn::TableLookupLanes(texels, rightHalf)), opaque);
    for (int i = 0; i < count; ++i) {
      blendIntoRow(left, rows[i], x, param);
      blendIntoRow(right, rows[i], x + lanes, param);
    }
  }
}

// A band's rows of one effect: block-sampled ones sharing each sample row's texels, the others
// through the span loops and a scratch row. (Sampling and blending those in one pass too drew the
// smoke pass's effects 0.9 times as long with AVX2 and the screen-filling quad 1.4 times: eight
// lanes a vector leave too few registers for both halves at once.)
void effectRowsLoop(const TexturedSpan& t, const EffectRow* rows, int count, uint32_t param,
                    uint32_t* scratch) {
  if (!t.block.on()) return drawEffectRowsThroughScratch(t, rows, count, param, scratch);
  count = std::min(count, kMaxEffectRows);
  BlockRow band[kMaxEffectRows];
  for (int i = 0; i < count; ++i) {
    const EffectRow& r = rows[i];
    const SpanLines l = depthLinesOf(t, r.x0, r.y);
    const int hi = static_cast<int>(r.part.hi);
    const bool tested = r.zRow && !nearerThanRow(l, r.zRow, r.x0, hi, r.y);
    band[i] = {r.row, r.zRow, r.x0, static_cast<int>(r.part.lo), hi, tested, l.z, l.dz};
  }
  for (int i = 0; i < count;) {
    const int sampleRow = blockRow(rows[i].y, t.block.height);
    int n = 1;
    while (i + n < count && blockRow(rows[i + n].y, t.block.height) == sampleRow) ++n;
    const SpanLines sample = linesOf(t, t.block.anchor, sampleRow);
    (squareToView(sample)
         ? &blockRowsSharing<true>
         : &blockRowsSharing<false>)(*t.sampler, t.block.anchor, sample, band + i, n, param);
    i += n;
  }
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
  loops->effectRows = &effectRowsLoop;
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
