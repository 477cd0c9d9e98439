// How textured spans find their texels, once per Highway target: a span's texel positions as
// vectors, the filtered samples, and the row loads and permutes that stand in for gathers (the
// arithmetic they share is texel_math-inl.h's). Included after hwy/highway.h by span_loops.cpp and
// effect_loops.cpp, whose foreach_target.h includes it again for every target (the guard toggles
// with HWY_TARGET_TOGGLE, as Highway's own -inl headers do). Not for the one-lane target, nor for
// sizeless vectors.
#if defined(VANTOREL_TEXEL_FETCH_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VANTOREL_TEXEL_FETCH_INL_H_
#undef VANTOREL_TEXEL_FETCH_INL_H_
#else
#define VANTOREL_TEXEL_FETCH_INL_H_
#endif
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/render/context.h"
#include "platform/render/simd_dispatch.h"
#include "platform/render/spans.h"
// The vector types and pixel arithmetic, and the texels' own, once per target like this header.
#include "platform/render/pixel_ops-inl.h"
#include "platform/render/texel_math-inl.h"

HWY_BEFORE_NAMESPACE();
namespace platform {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR && !VANTOREL_SIZELESS_VECTORS
// Square to the view, a filtered span's two texel rows weighed down each column once for the
// whole span: magnified two to twenty times, each column is read by that many pixels, and
// filteredAt would weigh it again for every vector that reads it. texels[c - first] is column c's,
// for the columns [first, end); none (end == first) where the span does not make up for it.
struct MixedRow {
  const uint32_t* texels = nullptr;
  int first = 0, end = 0;
};
// The most columns a span weighs at once (2 KiB on the stack of the loops that hold them); the
// columns beyond them take filteredAt's own loads.
constexpr int kMixedColumns = 512;

// A span's texel positions as vectors: the texels of a vector of pixels at pixel numbers `k`,
// the lanes not in `pass` left 0. SquareToView: squareToView(l), so one division and one texel
// row serve the whole span.
template <bool SquareToView>
struct TexelLines {
  VF q, dq, u, du, v, dv, spanW, lastU, lastV;
  VI spanRow, lastBase, lastWindowBase;
  // Square to the view: the span's filtered texel row, the one below and its weight (filteredAt).
  int filterRow, filterBelow;
  VS16 filterWeight;
  // The lane holding a vector's first column and row: every lane 0, or every lane the last.
  LaneIndices firstColumn, firstRow;
  int firstColumnLane, firstRowLane;  // the same lanes' numbers

  TexelLines(const SpanLines& l, const Sampler& s)
      : q(hn::Set(DF(), l.q)),
        dq(hn::Set(DF(), l.dq)),
        u(hn::Set(DF(), l.u)),
        du(hn::Set(DF(), l.du)),
        v(hn::Set(DF(), l.v)),
        dv(hn::Set(DF(), l.dv)),
        spanW(hn::Set(DF(), wAt(l, 0.0f))),
        lastU(hn::Set(DF(), s.lastU)),
        lastV(hn::Set(DF(), s.lastV)),
        spanRow(hn::Set(DI(), firstTexelRow(l, s))),
        lastBase(hn::Set(DI(), s.width - static_cast<int>(hn::Lanes(DI())))),
        lastWindowBase(hn::Set(DI(), s.width - kWindowVectors * static_cast<int>(hn::Lanes(DI())))),
        filterRow(filterPosition(l.v * wAt(l, 0.0f), s.lastV) >> 8),
        filterBelow(std::min(filterRow + 1, s.height - 1)),
        filterWeight(hn::Set(
            DS16(),
            static_cast<int16_t>((filterPosition(l.v * wAt(l, 0.0f), s.lastV) & 255) << 7))),
        firstColumn(firstLane(growsAlong(l.u, l.du, l.q, l.dq))),
        firstRow(firstLane(growsAlong(l.v, l.dv, l.q, l.dq))),
        firstColumnLane(firstLaneNumber(growsAlong(l.u, l.du, l.q, l.dq))),
        firstRowLane(firstLaneNumber(growsAlong(l.v, l.dv, l.q, l.dq))) {}

  static int firstLaneNumber(bool grows) {
    return grows ? 0 : static_cast<int>(hn::Lanes(DI())) - 1;
  }
  static LaneIndices firstLane(bool grows) {
    const DI di;
    return hn::IndicesFromVec(di, hn::Set(di, firstLaneNumber(grows)));
  }
  // The vector's first column and first texel row in every lane.
  HWY_INLINE VI firstColumnOf(VI column) const {
    return laneInEvery(column, firstColumn, firstColumnLane);
  }
  HWY_INLINE VI firstRowOf(VI texelRow) const {
    return laneInEvery(texelRow, firstRow, firstRowLane);
  }
  // Lane `lane` of x (`indices`: its number in every lane) in every lane. The emulation looks
  // lanes up one at a time, through memory; it copies the one lane instead.
  static HWY_INLINE VI laneInEvery(VI x, LaneIndices indices, int lane) {
#if HWY_TARGET == HWY_EMU128
    (void)indices;
    return hn::Set(DI(), hn::ExtractLane(x, static_cast<size_t>(lane)));
#else
    (void)lane;
    return hn::TableLookupLanes(x, indices);
#endif
  }

  // Every: every lane is wanted (`pass` all true), as the effect loops fetch.
  template <bool Every = false>
  HWY_INLINE hn::Vec<D32> texelsAt(VF k, hn::Mask<DI> pass, const Sampler& s) const {
    const VF w = SquareToView ? spanW : hn::Div(hn::Set(DF(), 1.0f), lineAt(q, dq, k));
    const VI column = texelOf(holdWithinV(hn::Mul(lineAt(u, du, k), w), lastU));
    const VI texelRow =
        SquareToView ? spanRow : texelOf(holdWithinV(hn::Mul(lineAt(v, dv, k), w), lastV));
    return hn::BitCast(D32(), fetch<Every>(s, column, texelRow, pass));
  }

  // The texels of a vector of pixels at pixel numbers k sampled as `How` says, every lane.
  template <Sampling How>
  HWY_INLINE hn::Vec<D32> sampledAt(VF k, hn::Mask<DI> every, const Sampler& s,
                                    const MixedRow* mixed) const {
    if constexpr (How == Sampling::kFiltered) return filteredAt(k, s, mixed);
    if constexpr (How == Sampling::kFilteredDown) return filteredDownAt(k, s, mixed);
    if constexpr (How == Sampling::kNearest) return texelsAt<true>(k, every, s);
  }

  // Sampler::filtered on every lane: each position's texel centres at or before it and the ones
  // after, weighted by its fractions (fixed point, 8 bits), the picture's edge texels repeated.
  // Square to the view, `mixed` (when given) holds the span's weighed columns (mixRow). Like
  // texelsAt, without forceOpaque: the loops add it where they blend or store.
  HWY_INLINE hn::Vec<D32> filteredAt(VF k, const Sampler& s,
                                     const MixedRow* mixed = nullptr) const {
    const DF df;
    const DI di;
    const VF w = SquareToView ? spanW : hn::Div(hn::Set(df, 1.0f), lineAt(q, dq, k));
    const VI one = hn::Set(di, 1);
    const VI fu = filterPositionV(hn::Mul(lineAt(u, du, k), w), lastU);
    const VI column = hn::ShiftRight<8>(fu);
    const VS16 fx = weightsOf(fu);
    // One texel row and weight for the whole span: its two rows are weighed where they are
    // loaded (mixRow, or fetchMixedRows), and each lane takes its pair from them.
    VI texels, left;
    if (SquareToView && mixed && HWY_LIKELY(fromMixedRow<1>(*mixed, column, texels, left))) {
      // Each lane's column and the next one. Held to the picture, the next would be the
      // column itself where that is the last, and there it weighs 0: any texel serves for it.
      // Unheld, the right lanes' lookup comes from the left one's.
      const LaneIndices leftLanes = hn::IndicesFromVec(di, left);
      return lerpTexelsV(
          hn::BitCast(D32(), hn::TableLookupLanes(texels, leftLanes)),
          hn::BitCast(D32(), hn::TableLookupLanes(texels, nextLanes(leftLanes, left))), fx);
    }
    const VI right = hn::Min(hn::Add(column, one), hn::Set(di, s.width - 1));
    V32 leftMix, rightMix;
    if (SquareToView && fetchMixedRows(s, column, right, leftMix, rightMix)) {
      return lerpTexelsV(leftMix, rightMix, fx);
    }
    // Square to the view, the span's own row and weight (fv is left unused).
    const VI fv = filterPositionV(hn::Mul(lineAt(v, dv, k), w), lastV);
    const VI texelRow = SquareToView ? hn::Set(di, filterRow) : hn::ShiftRight<8>(fv);
    const VI below = SquareToView ? hn::Set(di, filterBelow)
                                  : hn::Min(hn::Add(texelRow, one), hn::Set(di, s.height - 1));
    const VS16 fy = SquareToView ? filterWeight : weightsOf(fv);
    V32 topLeft, topRight, belowLeft, belowRight;
    fetchFour(s, column, right, texelRow, below, topLeft, topRight, belowLeft, belowRight);
    // Down each column, then across, the channels kept apart in between.
    const auto mix = [&](VS16 (*channels)(V32)) VANTOREL_INLINE {
      return lerpChannels(lerpChannels(channels(topLeft), channels(belowLeft), fy),
                          lerpChannels(channels(topRight), channels(belowRight), fy), fx);
    };
    return texelsOfChannels(mix(&lowChannels), mix(&highChannels));
  }

  // Sampler::filteredDown on every lane: on a picture filtered along its rows already (a
  // magnified copy), each position's column, weighed down between the rows whose centres lie
  // nearest. Square to the view, `mixed` (when given) holds the span's weighed columns (mixRow).
  // Without forceOpaque, like filteredAt.
  HWY_INLINE hn::Vec<D32> filteredDownAt(VF k, const Sampler& s,
                                         const MixedRow* mixed = nullptr) const {
    const DF df;
    const DI di;
    const VF w = SquareToView ? spanW : hn::Div(hn::Set(df, 1.0f), lineAt(q, dq, k));
    const VI column = texelOf(holdWithinV(hn::Mul(lineAt(u, du, k), w), lastU));
    if constexpr (SquareToView) {
      VI texels, left;
      if (mixed && HWY_LIKELY(fromMixedRow<0>(*mixed, column, texels, left))) {
        return hn::BitCast(D32(), hn::TableLookupLanes(texels, hn::IndicesFromVec(di, left)));
      }
      V32 mix, unused;
      if (fetchMixedRows(s, column, column, mix, unused)) return mix;
      return lerpTexelsV(gatherAt(s, hn::Set(di, filterRow), column),
                         gatherAt(s, hn::Set(di, filterBelow), column), filterWeight);
    } else {
      const VI fv = filterPositionV(hn::Mul(lineAt(v, dv, k), w), lastV);
      const VI texelRow = hn::ShiftRight<8>(fv);
      V32 upper, lower;
      if (!fetchTwo(s, column, texelRow, upper, lower)) {
        const VI below = hn::Min(hn::Add(texelRow, hn::Set(di, 1)), hn::Set(di, s.height - 1));
        upper = gatherAt(s, texelRow, column);
        lower = gatherAt(s, below, column);
      }
      return lerpTexelsV(upper, lower, weightsOf(fv));
    }
  }

  // The texels of `column` in `texelRow`, lane by lane.
  static HWY_INLINE V32 gatherAt(const Sampler& s, VI texelRow, VI column) {
    const DI di;
    const auto* pixels = reinterpret_cast<const int32_t*>(s.pixels);
    return hn::BitCast(
        D32(),
        hn::GatherIndex(di, pixels, hn::Add(hn::Mul(texelRow, hn::Set(di, s.width)), column)));
  }

  // filteredDownAt's two texels of each lane (its column in its row and the row below), where
  // the vector's columns lie within the window below and its rows in two neighbouring ones: three
  // row loads and lane permutes. False elsewhere.
  HWY_INLINE bool fetchTwo(const Sampler& s, VI column, VI texelRow, V32& upper, V32& lower) const {
    const DI di;
    const int window = kWindowVectors * static_cast<int>(hn::Lanes(di));
    if (s.width < window) return false;
    const VI top = firstRowOf(texelRow);
    const VI down = hn::Sub(texelRow, top);
    const VI base = hn::Min(firstColumnOf(column), lastWindowBase);
    const VI index = hn::Sub(column, base);
    // Read unsigned, a lane left of the first column or above the top row is far out of range.
    if (!HWY_LIKELY(allBelow(index, window, down, 2))) return false;
    const auto* pixels = reinterpret_cast<const int32_t*>(s.pixels);
    const int firstTop = hn::GetLane(top);
    const int32_t* row0 = pixels + static_cast<ptrdiff_t>(firstTop) * s.width + hn::GetLane(base);
    const int32_t* row1 = firstTop + 1 < s.height ? row0 + s.width : row0;
    const int32_t* row2 = firstTop + 2 < s.height ? row1 + s.width : row1;
    // A copy is up to eight times as wide as its picture, too big for the nearest caches, and the
    // next block row reads the row after these: it is asked for now, a block row ahead.
    hwy::Prefetch(firstTop + 3 < s.height ? row2 + s.width : row2);
    const VI t0 = fromWindow(row0, index), t1 = fromWindow(row1, index);
    const VI t2 = fromWindow(row2, index);
    const auto lowerRow = hn::Eq(down, hn::Set(di, 1));
    upper = hn::BitCast(D32(), hn::IfThenElse(lowerRow, t1, t0));
    lower = hn::BitCast(D32(), hn::IfThenElse(lowerRow, t2, t1));
    return true;
  }

  // How many vectors' width of columns fetchTwo reads from each row, and the texels of the
  // columns `index` there. A copy's columns lie finer than the picture's, so a vector of samples
  // spreads over more of them: AVX-512 picks lanes from two vectors in one permute.
#if HWY_ARCH_X86 && (HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL)
  static constexpr int kWindowVectors = 2;
  static HWY_INLINE VI fromWindow(const int32_t* row, VI index) {
    return VI{_mm512_permutex2var_epi32(_mm512_loadu_si512(row), index.raw,
                                        _mm512_loadu_si512(row + hn::Lanes(DI())))};
  }
#else
  static constexpr int kWindowVectors = 1;
  static HWY_INLINE VI fromWindow(const int32_t* row, VI index) {
#if HWY_TARGET == HWY_EMU128
    // The emulation's lookup goes through a copy of the row's vector: read the texels straight.
    VI texels;
    for (size_t i = 0; i < hn::Lanes(DI()); ++i) texels.raw[i] = row[hn::ExtractLane(index, i)];
    return texels;
#else
    return hn::TableLookupLanes(hn::LoadU(DI(), row), hn::IndicesFromVec(DI(), index));
#endif
  }
#endif

  // filterPosition on every lane.
  static HWY_INLINE VI filterPositionV(VF x, VF last) {
    const DF df;
    return texelOf(hn::Mul(holdWithinV(hn::Sub(x, hn::Set(df, 0.5f)), last), hn::Set(df, 256.0f)));
  }
  // A fixed-point position's weight (its fraction) times 128 in both 16-bit halves of its lane.
  static HWY_INLINE VS16 weightsOf(VI position) {
#if HWY_TARGET == HWY_EMU128
    // The emulation looks bytes up one at a time; shifts give the same weights.
    const VI weight = hn::ShiftLeft<7>(hn::And(position, hn::Set(DI(), 255)));
    return hn::BitCast(DS16(), hn::Or(weight, hn::ShiftLeft<16>(weight)));
#else
    // The fraction, the position's low byte, into the high byte of both halves (0x80 picks 0),
    // then halved: two steps in place of four. Byte lookups stay within 128-bit blocks.
    const hn::Repartition<uint8_t, DI> d8;
    alignas(16) static constexpr uint8_t kFractionHigh[16] = {0x80, 0, 0x80, 0, 0x80, 4,  0x80, 4,
                                                              0x80, 8, 0x80, 8, 0x80, 12, 0x80, 12};
    const auto spread =
        hn::TableLookupBytesOr0(hn::BitCast(d8, position), hn::LoadDup128(d8, kFractionHigh));
    return hn::BitCast(DS16(), hn::ShiftRight<1>(hn::BitCast(D16(), spread)));
#endif
  }

  // The lanes of each sample's column and the one right of it in the vector's width of columns
  // from `first` (the vector's first column, held to the picture); false where some lie beyond.
  HWY_INLINE bool withinOneVector(VI column, VI right, VI& first, VI& left, VI& rightIndex) const {
    const DI di;
    first = hn::Min(firstColumnOf(column), lastBase);
    left = hn::Sub(column, first);
    rightIndex = hn::Sub(right, first);
    // Read unsigned, a lane left of the first column is far out of range.
    const int lanes = static_cast<int>(hn::Lanes(di));
    return allBelow(left, lanes, rightIndex, lanes);
  }
  // Each lane's left and right texel, taken from a vector of columns weighed down already.
  static HWY_INLINE void pickPair(VI mixed, VI left, VI rightIndex, V32& leftMix, V32& rightMix) {
    const DI di;
    leftMix = hn::BitCast(D32(), hn::TableLookupLanes(mixed, hn::IndicesFromVec(di, left)));
    rightMix = hn::BitCast(D32(), hn::TableLookupLanes(mixed, hn::IndicesFromVec(di, rightIndex)));
  }

  // Square to the view, where the vector's columns lie within a vector's width: the span's two
  // texel rows loaded there and weighed down each column, each lane's left and right column
  // taken from them. False elsewhere.
  HWY_INLINE bool fetchMixedRows(const Sampler& s, VI column, VI right, V32& leftMix,
                                 V32& rightMix) const {
    const DI di;
    VI base, left, rightIndex;
    if (s.width < static_cast<int>(hn::Lanes(di)) ||
        !withinOneVector(column, right, base, left, rightIndex)) {
      return false;
    }
    const auto* pixels = reinterpret_cast<const int32_t*>(s.pixels);
    const int first = hn::GetLane(base);
    const VI top = hn::LoadU(di, pixels + static_cast<ptrdiff_t>(filterRow) * s.width + first);
    const VI below = hn::LoadU(di, pixels + static_cast<ptrdiff_t>(filterBelow) * s.width + first);
    pickPair(hn::BitCast(
                 di, lerpTexelsV(hn::BitCast(D32(), top), hn::BitCast(D32(), below), filterWeight)),
             left, rightIndex, leftMix, rightMix);
    return true;
  }

  // The vector of a span's weighed columns from the vector's first column (held to the picture),
  // and each lane's place in it (`left`): what fetchMixedRows weighs, worked out ahead. False
  // where the lanes' columns or the `Next` columns after each lie outside it.
  template <int Next>
  HWY_INLINE bool fromMixedRow(const MixedRow& mixed, VI column, VI& texels, VI& left) const {
    const DI di;
    const int lanes = static_cast<int>(hn::Lanes(di));
    const VI first = hn::Min(firstColumnOf(column), lastBase);
    left = hn::Sub(column, first);
    // Read unsigned, a lane left of the first column is far out of range.
    if (!allBelow(left, lanes, hn::Add(left, hn::Set(di, Next)), lanes)) return false;
    const int at = hn::GetLane(first);
    if (at < mixed.first || at + lanes > mixed.end) return false;
    texels = hn::LoadU(di, reinterpret_cast<const int32_t*>(mixed.texels) + (at - mixed.first));
    return true;
  }
  // The lookup of the lanes right of `left`'s. SSSE3's and SSE4's 32-bit lookups are byte
  // shuffles: their byte indices are the left ones four on.
  static HWY_INLINE LaneIndices nextLanes(LaneIndices leftLanes, VI left) {
#if HWY_ARCH_X86 && (HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3)
    (void)left;
    return LaneIndices{_mm_add_epi8(leftLanes.raw, _mm_set1_epi8(4))};
#else
    (void)leftLanes;
    return hn::IndicesFromVec(DI(), hn::Add(left, hn::Set(DI(), 1)));
#endif
  }

  // Square to the view, the columns that the filtered samples at pixel numbers k0 to k1 of the
  // span `l` read (and a column more each side), weighed down into `out` (kMixedColumns of them
  // at most), where they number no more than `samples`: below that the span would weigh more
  // columns than it reads.
  MixedRow mixRow(const SpanLines& l, const Sampler& s, float k0, float k1, int samples,
                  uint32_t* out) const {
    const D32 d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    if (s.width < lanes) return {};
    const float w = wAt(l, 0.0f);
    const int a = filterPosition((l.u + k0 * l.du) * w, s.lastU) >> 8;
    const int b = filterPosition((l.u + k1 * l.du) * w, s.lastU) >> 8;
    // At least a vector's width, within the picture.
    const int first = std::clamp(std::min(a, b) - 1, 0, s.width - lanes);
    const int end =
        std::clamp(std::max(a, b) + 3, first + lanes, std::min(s.width, first + kMixedColumns));
    if (end - first > samples) return {};
    const uint32_t* top = s.pixels + static_cast<ptrdiff_t>(filterRow) * s.width;
    const uint32_t* below = s.pixels + static_cast<ptrdiff_t>(filterBelow) * s.width;
    for (int c = first; c < end; c += lanes) {
      const int at = std::min(c, end - lanes);  // the last vector overlaps the one before
      hn::StoreU(lerpTexelsV(hn::LoadU(d, top + at), hn::LoadU(d, below + at), filterWeight), d,
                 out + (at - first));
    }
    return {out, first, end};
  }

  // The four texels a filtered sample weighs. A magnified picture's vector of samples lies
  // within a vector's width of columns and two neighbouring rows: three row loads and lane
  // permutes stand in for the four gathers there.
  HWY_INLINE void fetchFour(const Sampler& s, VI column, VI right, VI texelRow, VI below,
                            V32& topLeft, V32& topRight, V32& belowLeft, V32& belowRight) const {
    const DI di;
    const D32 d;
    const int lanes = static_cast<int>(hn::Lanes(di));
    const auto* pixels = reinterpret_cast<const int32_t*>(s.pixels);
    if (s.width >= lanes) {
      VI base, left, rightIndex;
      const VI top = firstRowOf(texelRow);
      const VI down = hn::Sub(texelRow, top);
      // Laid out as the likely way: GCC otherwise moves the loads out of the loop's line.
      if (HWY_LIKELY(withinOneVector(column, right, base, left, rightIndex) &&
                     allBelow(down, 2, down, 2))) {
        const int firstTop = hn::GetLane(top);
        const int32_t* row0 =
            pixels + static_cast<ptrdiff_t>(firstTop) * s.width + hn::GetLane(base);
        const int32_t* row1 = firstTop + 1 < s.height ? row0 + s.width : row0;
        const int32_t* row2 = firstTop + 2 < s.height ? row1 + s.width : row1;
        const VI r0 = hn::LoadU(di, row0), r1 = hn::LoadU(di, row1), r2 = hn::LoadU(di, row2);
        const auto lowerRow = hn::Eq(down, hn::Set(di, 1));
        // A lane's upper row is the top one or the next, its lower one the next after that.
        const auto pick = [&](VI x, V32& upper, V32& lower) VANTOREL_INLINE {
          const auto at = hn::IndicesFromVec(di, x);
          const VI t0 = hn::TableLookupLanes(r0, at), t1 = hn::TableLookupLanes(r1, at);
          const VI t2 = hn::TableLookupLanes(r2, at);
          upper = hn::BitCast(d, hn::IfThenElse(lowerRow, t1, t0));
          lower = hn::BitCast(d, hn::IfThenElse(lowerRow, t2, t1));
        };
        pick(left, topLeft, belowLeft);
        pick(rightIndex, topRight, belowRight);
        return;
      }
    }
    const VI width = hn::Set(di, s.width);
    const VI topAt = hn::Mul(texelRow, width), belowAt = hn::Mul(below, width);
    const auto gather = [&](VI rowAt, VI x) VANTOREL_INLINE {
      return hn::BitCast(d, hn::GatherIndex(di, pixels, hn::Add(rowAt, x)));
    };
    topLeft = gather(topAt, column);
    topRight = gather(topAt, right);
    belowLeft = gather(belowAt, column);
    belowRight = gather(belowAt, right);
  }

  // Where every wanted lane's texel lies within a vector's width of columns of one or two
  // neighbouring rows (a magnified picture), row loads and lane permutes stand in for the gather.
  template <bool Every>
  HWY_INLINE VI fetch(const Sampler& s, VI column, VI texelRow, hn::Mask<DI> pass) const {
    const DI di;
    const int lanes = static_cast<int>(hn::Lanes(di));
    const auto* pixels = reinterpret_cast<const int32_t*>(s.pixels);
    if (s.width >= lanes) {
      const VI base = hn::Min(firstColumnOf(column), lastBase);
      const VI top = SquareToView ? spanRow : firstRowOf(texelRow);
      const VI index = hn::Sub(column, base);
      const VI down = hn::Sub(texelRow, top);
      // Read unsigned, a lane left of the first or above the top row is far out of range.
      const auto near =
          SquareToView ? lanesBelow(index, lanes, index, lanes) : lanesBelow(index, lanes, down, 2);
      if (Every ? hn::AllTrue(di, near) : hn::AllFalse(di, hn::AndNot(near, pass))) {
        // Lanes outside `near` are not wanted: any index in range serves them.
        const auto lookup = hn::IndicesFromVec(di, Every ? index : hn::IfThenElseZero(near, index));
        const int firstTop = hn::GetLane(top);
        const int32_t* topRow =
            pixels + static_cast<ptrdiff_t>(firstTop) * s.width + hn::GetLane(base);
        VI texels = hn::TableLookupLanes(hn::LoadU(di, topRow), lookup);
        if constexpr (!SquareToView) {
          // The next row is read whether or not a lane wants it (the picture's last row reads
          // itself again): a branch on it would go each way by turns as a span crosses rows.
          const auto lower = hn::Eq(down, hn::Set(di, 1));
          const auto below = Every ? lower : hn::And(lower, pass);
          const int32_t* nextRow = firstTop + 1 < s.height ? topRow + s.width : topRow;
          texels =
              hn::IfThenElse(below, hn::TableLookupLanes(hn::LoadU(di, nextRow), lookup), texels);
        }
        return texels;
      }
    }
    const VI index = hn::Add(hn::Mul(texelRow, hn::Set(di, s.width)), column);
    return hn::GatherIndex(di, pixels, Every ? index : hn::IfThenElseZero(pass, index));
  }
};

// The depth test of a vector of pixels at pixel numbers k: the scalar zf <= stored.
HWY_INLINE hn::Mask<DI> depthPasses(VF zf, const uint32_t* zRow) {
  const D32 d;
  const auto stored = hn::Xor(hn::LoadU(d, zRow), hn::Set(d, DepthBuffer::kFarBits));
  return hn::RebindMask(DI(), hn::Le(zf, hn::BitCast(DF(), stored)));
}
#endif  // HWY_TARGET != HWY_SCALAR && !VANTOREL_SIZELESS_VECTORS

}  // namespace HWY_NAMESPACE
}  // namespace platform
HWY_AFTER_NAMESPACE();

#endif
