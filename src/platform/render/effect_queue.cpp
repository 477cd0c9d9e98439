// The effect queue: effects (plain pictures blended over an opaque target, depth tested but not
// written: the smoke and the tracers) are queued and drawn together band of rows by band, shared
// with the helper thread, the first time anything else reads or changes pixels, depths or images.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/magnified.h"
#include "platform/render/pipeline.h"
#include "platform/render/simd.h"

namespace platform {
namespace {

// Effects (see effectSpan) change only the pixels of their target and read nothing that any of
// them changes, so they are queued and drawn together, row by row: each row of the target is
// blended by every queued effect over it while it is in the cache, and the helper thread is
// handed the whole queue at once instead of a part of each big triangle. Anything else that reads
// or changes pixels, depths or images draws the queue first (finishEffects), so what it sees is
// what drawing each effect at once would leave.
struct QueuedEffect {
  std::array<Edge, 3> edges;
  int rowFirst, rowEnd;
  Plane z, q;
  std::array<Plane, kAttrs> attrs;
  Sampler sampler;
  ShownRows shown;  // where its picture can show
  Texturing tex;
  const uint32_t* depthTested;  // the depth buffer where the effect is depth tested
  uint32_t param;
  BlockSampling block;

  TexturedSpan span() const { return {&z, &q, &attrs, &sampler, &tex, true, block}; }
};

// Enough effects for the heaviest frame's smoke and tracers; a full queue is drawn and begun
// again.
constexpr size_t kQueuedEffects = 512;
constexpr size_t kEffectWords = (kQueuedEffects + 63) / 64;

// A picture's disc, found once while effects are queued: no picture changes until they are drawn.
struct KnownDisc {
  const uint32_t* pixels;
  int width, height;
  ShownDisc disc;
};
constexpr size_t kKnownDiscs = 8;      // a frame's effects use a handful of pictures
constexpr double kTrimmedArea = 4096;  // pixels

struct EffectQueue {
  std::vector<QueuedEffect> effects;  // reserved once: queueing never allocates
  std::vector<int> byFirstRow;        // the effects' numbers in order of their first rows
  std::vector<int> byLastRow;         // and from the last of their last rows
  Surface* target = nullptr;
  double area = 0.0;  // of all the queued triangles
  int rowEnd = 0;     // past the last row of any
  std::array<KnownDisc, kKnownDiscs> discs{};
  size_t discCount = 0;

  ShownDisc discOf(const Sampler& s) {
    if (s.forceOpaque != 0) return {};
    for (size_t i = 0; i < discCount; ++i) {
      const KnownDisc& known = discs[i];
      if (known.pixels == s.pixels && known.width == s.width && known.height == s.height) {
        return known.disc;
      }
    }
    const ShownDisc disc = shownDiscOf(s);
    if (discCount < kKnownDiscs) discs[discCount++] = {s.pixels, s.width, s.height, disc};
    return disc;
  }
};

EffectQueue g_effects;
EffectRecording* g_recording = nullptr;

}  // namespace

struct EffectRecording::Queues {
  struct Drawn {
    EffectQueue queue;  // its target left out: only the target's size is kept
    int width, height;
  };
  std::vector<Drawn> drawn;

  void keep(const EffectQueue& queue) {
    drawn.push_back({queue, queue.target->width, queue.target->height});
    drawn.back().queue.target = nullptr;
  }
};

namespace {

// The queue is drawn in bands of rows (of 1 << kBandShift): in each band, effects join a set of
// live ones at their first rows and leave it after their last, and each live effect in the order
// they were drawn blends its rows of the band. Every pixel still sees the effects in their order.
// An effect's spans of a band are all worked out before any is drawn: each is a short chain of
// dependent steps, and side by side they overlap.
// With `share`, two threads draw the bands between them: part 0 works down from the top band and
// part 1 up from the bottom one, each taking one band at a time from a shared count until every
// band is taken, so they meet wherever the work splits evenly. A thread whose processor is busy
// with other work, or slow to wake, draws fewer bands (with halves dealt out in advance the faster
// thread waited for the other), and each thread's bands are neighbours: taking single bands by
// turns, each skipped every other band and found less of the texel rows it wanted in its cache.
// Without `share`, every band is drawn here, from the top.
struct BandShare {
  std::atomic<int> taken{0};
};

constexpr int kBandRows = 1 << kBandShift;

int firstBandOf(const EffectQueue& queue) {
  return queue.effects[static_cast<size_t>(queue.byFirstRow[0])].rowFirst & -kBandRows;
}

int bandsOf(const EffectQueue& queue) {
  return (queue.rowEnd - firstBandOf(queue) + kBandRows - 1) / kBandRows;
}

void drawEffectBands(const EffectQueue& queue, BandShare* share, int part, uint32_t* scratch) {
  static_assert(kBandRows <= kMaxEffectRows);
  const EffectRowsLoop drawRows = loops().effectRows;
  const std::vector<QueuedEffect>& effects = queue.effects;
  Surface& dst = *queue.target;
  const int firstBand = firstBandOf(queue);
  const int bands = bandsOf(queue);
  const bool upward = share && part == 1;
  // Effects join the live set in the order the walk reaches them: by first row going down, by
  // last row going up.
  const std::vector<int>& joining = upward ? queue.byLastRow : queue.byFirstRow;
  std::array<uint64_t, kEffectWords> live{};
  const size_t words = (effects.size() + 63) / 64;
  size_t next = 0;  // in `joining`
  for (int step = 0; step < bands; ++step) {
    if (share && share->taken.fetch_add(1, std::memory_order_relaxed) >= bands) break;
    const int band = firstBand + (upward ? bands - 1 - step : step) * kBandRows;
    const int bandEnd = band + kBandRows;
    for (; next < effects.size(); ++next) {
      const auto i = static_cast<size_t>(joining[next]);
      if (upward ? effects[i].rowEnd <= band : effects[i].rowFirst >= bandEnd) break;
      live[i / 64] |= uint64_t{1} << (i % 64);
    }
    for (size_t word = 0; word < words; ++word) {
      for (uint64_t bits = live[word]; bits != 0; bits &= bits - 1) {
        const size_t i = word * 64 + static_cast<size_t>(std::countr_zero(bits));
        const QueuedEffect& e = effects[i];
        if (upward ? e.rowFirst >= band : e.rowEnd <= bandEnd) {
          live[word] &= ~(uint64_t{1} << (i % 64));  // the walk's last band of it
        }
        const int y0 = std::max(band, e.rowFirst), y1 = std::min(bandEnd, e.rowEnd);
        std::array<EffectRow, kBandRows> rows;
        int count = 0;
        ShownRoots sampleRoots{0.0, 0.0, false};  // of a block-sampled effect's sample row
        for (int y = y0; y < y1; ++y) {
          const Range span = spanOf(e.edges, y, dst.width);
          Range shown = span;
          if (e.shown.known && e.block.on()) {
            const int sampleRow = blockRow(y, e.block.height);
            if (y == y0 || y == sampleRow) sampleRoots = shownRootsOf(e.shown, sampleRow);
            shown = blockShownColumns(sampleRoots, span);
          } else {
            shown = shownColumns(e.shown, y, span);
          }
          if (shown.empty()) continue;
          const uint32_t* zRow =
              e.depthTested ? e.depthTested + static_cast<size_t>(y) * dst.width : nullptr;
          rows[static_cast<size_t>(count++)] = {dst.row(y), zRow,  static_cast<int>(span.lo),
                                                y,          shown, dst.width};
        }
        drawRows(e.span(), rows.data(), count, e.param, scratch);
      }
    }
  }
}

// A queue drawn by both threads, sharing out its bands.
struct SharedEffects {
  const EffectQueue* queue;
  mutable BandShare share;
};

// Either part takes bands until none is left, so a part drawn late finds nothing to do.
void sharedEffectBands(const void* context, int part, uint32_t* scratch) {
  const auto& shared = *static_cast<const SharedEffects*>(context);
  drawEffectBands(*shared.queue, &shared.share, part, scratch);
}

}  // namespace

// Whether this triangle is an effect: a plain picture blended over an opaque target, not
// writing depth.
bool blendedEffect(bool plain, const Choice& c, const DepthUse& depth) {
  return plain && c.op == kOver && c.trans && !c.dstAlpha && !(depth.buffer && depth.write);
}

// An effect is queued (but for the reference loops, which draw everything at once), unless its
// picture is its own target: it then reads rows it writes, which must be drawn in order on one
// thread.
bool isEffect(bool plain, const Choice& c, const DepthUse& depth, bool selfTextured) {
  return blendedEffect(plain, c, depth) && !selfTextured && !referenceKernels();
}

namespace {
std::atomic<bool> g_effectFiltering{true};
}  // namespace

void setEffectFiltering(bool on) {
  g_effectFiltering.store(on, std::memory_order_relaxed);
}
bool effectFiltering() {
  return g_effectFiltering.load(std::memory_order_relaxed);
}

// How a magnified effect is sampled (see BlockSampling): its blocks' height by its
// magnification and how steep its picture shows at its `weight`, its samples measured from the
// even column at or left of its leftmost corner. `blocks`: whether it may be block-sampled (a
// blended effect showing its picture's coverage); otherwise only filtered.
BlockSampling blockSamplingOf(const Setup& s, const ScreenVertex* const v[3],
                              const Surface& texture, bool blocks, uint32_t weight) {
  std::array<double, 3> u{}, w{};
  for (int i = 0; i < 3; ++i) {
    u[i] = v[i]->attrOverW[0] / v[i]->invW * texture.width;
    w[i] = v[i]->attrOverW[1] / v[i]->invW * texture.height;
  }
  const double texelArea = std::abs((u[1] - u[0]) * (w[2] - w[0]) - (u[2] - u[0]) * (w[1] - w[0]));
  const bool filtering = effectFiltering();
  const bool filtered = filtering && s.area >= kFilteredMagnification * texelArea;
  const int shownSteepness = static_cast<int>(texture.steepness * std::min(weight, 255u));
  const int height = blocks ? blockHeightFor(s.area, texelArea, shownSteepness) : 0;
  if (height == 0) return {-1, 0, filtered, 0};
  // Where a copy's steps stay unseen the blocks' do too: copies serve block-sampled effects.
  const int copyFactor =
      filtering && texture.magnified ? copyFactorFor(s.area, texelArea, shownSteepness) : 0;
  const double left = std::floor(std::min({s.px[0], s.px[1], s.px[2]}));
  return {blockColumn(static_cast<int>(std::clamp(left, 0.0, 1048576.0))), height, filtering,
          copyFactor};
}

void queueEffect(Surface& dst, const Setup& s, const Plane& zPlane, const Plane& qPlane,
                 const std::array<Plane, kAttrs>& attrPlanes, const Sampler& sampler,
                 const Texturing& tex, const DepthUse& depth, uint32_t param, BlockSampling block,
                 const Sampler& picture, const Plane& pictureU, const Plane& pictureV) {
  EffectQueue& queue = g_effects;
  if (queue.target != &dst || queue.effects.size() == kQueuedEffects) finishEffects();
  if (queue.effects.empty()) {
    queue.target = &dst;
    queue.area = 0.0;
    queue.rowEnd = 0;
    queue.discCount = 0;
  }
  queue.area += s.area;
  queue.rowEnd = std::max(queue.rowEnd, s.rowEnd);
  queue.effects.push_back({s.edges, s.rowFirst, s.rowEnd, zPlane, qPlane, attrPlanes, sampler,
                           ShownRows{}, tex, depth.test ? depth.buffer : nullptr, param, block});
  // Small effects (distant tracers) are drawn whole: trimming them would cost more than it saves.
  if (s.area >= kTrimmedArea) {
    // The box of the pixel centres the triangle can cover, and of the pixels block samples are
    // taken at: up to a column left of and three rows above a block's others.
    const double columnsBeyond = block.on() ? 1.0 : 0.0;
    const double rowsBeyond = block.on() ? block.height - 1.0 : 0.0;
    const double boxX0 =
        std::max(0.0, std::floor(std::min({s.px[0], s.px[1], s.px[2]}))) - columnsBeyond;
    const double boxX1 =
        std::min(static_cast<double>(dst.width), std::ceil(std::max({s.px[0], s.px[1], s.px[2]})));
    // A filtered sample reads the texels whose centres lie within one texel of it each way:
    // their squares, within 0.71 of it. The disc grows by a texel.
    // A magnified copy's sample reads the picture's texels that the filter reads.
    ShownDisc filteredDisc = queue.discOf(picture);
    if (block.filtered && filteredDisc.known) filteredDisc.radius += 1.0;
    queue.effects.back().shown =
        shownRowsOf(filteredDisc, qPlane, pictureU, pictureV, picture.width, picture.height, boxX0,
                    boxX1, s.rowFirst - rowsBeyond, s.rowEnd);
  }
  g_effectsQueued = true;
}

bool nearerThanRow(const SpanLines& l, const uint32_t* zRow, int x0, int x1, int y) {
  Context& c = g_context;
  const auto index = static_cast<size_t>(y);
  if (c.rowNearestVersion[index] != c.depth.version()) {
    c.rowNearest[index] = nearestDepthOf(zRow, c.back.width);
    c.rowNearestVersion[index] = c.depth.version();
  }
  // A span's depths run one way (each float step is monotonic): its deepest is at one end.
  const float deepest = std::max(depthAt(l, 0.0f), depthAt(l, static_cast<float>(x1 - x0 - 1)));
  return deepest <= c.rowNearest[index];
}

void reserveEffects() {
  g_effects.effects.reserve(kQueuedEffects);
  g_effects.byFirstRow.reserve(kQueuedEffects);
  g_effects.byLastRow.reserve(kQueuedEffects);
}

bool g_effectsQueued = false;

void drawQueuedEffects() {
  EffectQueue& queue = g_effects;
  g_effectsQueued = false;
  if (queue.effects.empty()) return;
  const auto effect = [&](int i) -> const QueuedEffect& {
    return queue.effects[static_cast<size_t>(i)];
  };
  queue.byFirstRow.clear();
  for (size_t i = 0; i < queue.effects.size(); ++i) queue.byFirstRow.push_back(static_cast<int>(i));
  queue.byLastRow = queue.byFirstRow;  // within the reserved storage: no allocation
  std::sort(queue.byFirstRow.begin(), queue.byFirstRow.end(),
            [&](int a, int b) { return effect(a).rowFirst < effect(b).rowFirst; });
  std::sort(queue.byLastRow.begin(), queue.byLastRow.end(),
            [&](int a, int b) { return effect(a).rowEnd > effect(b).rowEnd; });
  if (g_recording) g_recording->queues->keep(queue);
  if (queue.area * 0.5 < kSplitPixels) {
    drawEffectBands(queue, nullptr, 0, g_context.scratch.data());
  } else {
    SharedEffects shared{&queue, {}};
    g_context.rows.split(&sharedEffectBands, &shared, g_context.scratch.data());
  }
  queue.effects.clear();
  queue.target = nullptr;
}

EffectRecording::EffectRecording() : queues(std::make_unique<Queues>()) {}
EffectRecording::~EffectRecording() {
  if (g_recording == this) g_recording = nullptr;
}
size_t EffectRecording::effectCount() const {
  size_t count = 0;
  for (const Queues::Drawn& drawn : queues->drawn) count += drawn.queue.effects.size();
  return count;
}

void recordEffects(EffectRecording* into) {
  finishEffects();  // what was queued before belongs to no recording
  g_recording = into;
}

void replayEffects(EffectRecording& recording, Surface& target, int bandsFromBottom) {
  for (EffectRecording::Queues::Drawn& drawn : recording.queues->drawn) {
    if (drawn.width != target.width || drawn.height != target.height) continue;
    EffectQueue& queue = drawn.queue;
    queue.target = &target;
    uint32_t* scratch = g_context.scratch.data();
    if (bandsFromBottom < 0) {
      drawEffectBands(queue, nullptr, 0, scratch);
    } else {
      const int bands = bandsOf(queue);
      const int fromBottom = std::min(bandsFromBottom, bands);
      BandShare bottom, top;
      bottom.taken = bands - fromBottom;  // leaves `fromBottom` bands to take
      drawEffectBands(queue, &bottom, 1, scratch);
      top.taken = fromBottom;
      drawEffectBands(queue, &top, 0, scratch);
    }
    queue.target = nullptr;
  }
}

}  // namespace platform
