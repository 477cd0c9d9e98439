// Images and screens by handle, the draw target, clearing and screen copies, and the renderer's
// one start and one stop. Depends on context.h (the record it manages) and the PNG decoder.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/data_folder.h"
#include "platform/platform.h"
#include "platform/render/context.h"
#include "platform/render/magnified.h"

namespace platform {

Context g_context;

namespace {

bool g_trackDrawn = true;

const Surface g_noSurface;

Slot* slotOf(int handle) {
  if (handle < 0) return nullptr;
  const int index = handle & kIndexMask;
  if (static_cast<size_t>(index) >= g_context.slots.size()) return nullptr;
  Slot& slot = g_context.slots[static_cast<size_t>(index)];
  return slot.live && slot.handle(index) == handle ? &slot : nullptr;
}

// A free slot whose storage holds `pixelCount` pixels, the smallest such; else any free slot;
// else a new one. A freed slot keeps its storage because the cockpit display makes and deletes
// full-screen temporaries every frame and must not allocate once warmed up. -1 when full.
int freeSlotFor(size_t pixelCount) {
  finishEffects();  // a queued effect may read a freed slot's storage, or a slot that moves
  auto& slots = g_context.slots;
  int best = -1;
  int anyFree = -1;
  for (size_t i = 0; i < slots.size(); ++i) {
    const Slot& slot = slots[i];
    if (slot.live || slot.retired()) continue;
    const size_t capacity = slot.surface.pixels.capacity();
    if (anyFree < 0) anyFree = static_cast<int>(i);
    if (capacity >= pixelCount &&
        (best < 0 || capacity < slots[static_cast<size_t>(best)].surface.pixels.capacity())) {
      best = static_cast<int>(i);
    }
  }
  if (best >= 0) return best;
  if (anyFree >= 0) return anyFree;
  if (slots.size() > static_cast<size_t>(kIndexMask)) return -1;
  slots.emplace_back();
  return static_cast<int>(slots.size() - 1);
}

int claimSlot(int index) {
  Slot& slot = g_context.slots[static_cast<size_t>(index)];
  ++slot.generation;
  slot.live = true;
  return slot.handle(index);
}

bool validSize(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxPngSide && height <= kMaxPngSide;
}

int makeSurface(int width, int height, bool hasAlpha, uint32_t fill) {
  if (!g_context.running || !validSize(width, height)) return -1;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  const int index = freeSlotFor(count);
  if (index < 0) return -1;
  Surface& surface = g_context.slots[static_cast<size_t>(index)].surface;
  // Storage of a clear screen of the same width is zero outside its drawn area, so only that
  // part needs clearing; the cockpit remakes such screens every frame.
  const bool clearOnlyDrawn = hasAlpha && fill == kTransparent && surface.hasAlpha &&
                              surface.width == width && drawnTracking();
  if (clearOnlyDrawn) {
    const Area old = surface.drawnArea();
    for (int y = old.y0; y < std::min(old.y1, height); ++y) {
      std::fill(surface.row(y) + old.x0, surface.row(y) + old.x1, kTransparent);
    }
    surface.pixels.resize(count, kTransparent);  // within the kept storage when big enough
  } else {
    surface.pixels.assign(count, fill);
  }
  surface.width = width;
  surface.height = height;
  surface.hasAlpha = hasAlpha;
  surface.markChanged();
  surface.markClear();
  if (!hasAlpha) surface.markAllDrawn();
  return claimSlot(index);
}

}  // namespace

void useDrawnTracking(bool on) {
  g_trackDrawn = on;
}

bool drawnTracking() {
  return g_trackDrawn;
}

namespace {
// The largest change of one channel between two pixels as it shows (colour times coverage), or of
// their coverage.
int stepBetween(uint32_t a, uint32_t b) {
  const int alphaA = static_cast<int>(a >> 24), alphaB = static_cast<int>(b >> 24);
  int step = std::abs(alphaA - alphaB);
  for (const int shift : {0, 8, 16}) {
    const int shownA = static_cast<int>((a >> shift) & 0xFFu) * alphaA;
    const int shownB = static_cast<int>((b >> shift) & 0xFFu) * alphaB;
    step = std::max(step, (std::abs(shownA - shownB) + 254) / 255);
  }
  return step;
}
}  // namespace

void measureSteepness(Surface& surface) {
  int steepest = 0;
  for (int y = 0; y < surface.height && steepest < 255; ++y) {
    const uint32_t* row = surface.row(y);
    const uint32_t* below = y + 1 < surface.height ? surface.row(y + 1) : nullptr;
    for (int x = 0; x < surface.width; ++x) {
      if (x + 1 < surface.width) steepest = std::max(steepest, stepBetween(row[x], row[x + 1]));
      if (below) steepest = std::max(steepest, stepBetween(row[x], below[x]));
    }
  }
  surface.steepness = static_cast<uint8_t>(std::min(steepest, 255));
}

Surface* imageOf(int handle) {
  Slot* slot = slotOf(handle);
  return slot ? &slot->surface : nullptr;
}

namespace {
Surface* peekSurface(int handle) {
  if (!g_context.running) return nullptr;
  return handle == DX_SCREEN_BACK ? &g_context.back : imageOf(handle);
}
}  // namespace

Surface* surfaceOf(int handle) {
  finishEffects();
  return peekSurface(handle);
}

Surface* drawTarget() {
  return surfaceOf(g_context.target);
}

Surface* peekDrawTarget() {
  return peekSurface(g_context.target);
}

const Surface& backBuffer() {
  finishEffects();
  return g_context.running ? g_context.back : g_noSurface;
}

void startRenderer(int width, int height) {
  if (g_context.running) stopRenderer();
  Context& c = g_context;
  c.back.width = std::max(width, 0);
  c.back.height = std::max(height, 0);
  c.back.hasAlpha = false;
  const size_t count = static_cast<size_t>(c.back.width) * static_cast<size_t>(c.back.height);
  c.back.pixels.assign(count, kOpaqueBlack);
  c.depth.allocate(count);
  c.rowNearest.assign(static_cast<size_t>(c.back.height), 0.0f);
  c.rowNearestVersion.assign(static_cast<size_t>(c.back.height), 0);  // older than any version
  c.scratch.assign(static_cast<size_t>(kMaxPngSide), 0u);
  c.rows.start(static_cast<size_t>(kMaxPngSide));
  reserveEffects();
  c.slots.reserve(64);
  c.target = DX_SCREEN_BACK;
  c.blend = BlendState{DX_BLENDMODE_NOBLEND, 255};
  c.running = true;
  resetCamera();
  resetText();
}

void stopRenderer() {
  finishEffects();
  Context& c = g_context;
  c.running = false;
  c.back = Surface{};
  c.depth.release();
  std::vector<uint32_t>().swap(c.scratch);
  c.rows.stop();
  // The slots stay with their generations, so handles of this run stay dead in the next.
  for (Slot& slot : c.slots) {
    slot.surface = Surface{};
    slot.live = false;
  }
  c.target = DX_SCREEN_BACK;
  releaseText();
}

}  // namespace platform

using platform::g_context;

int LoadGraph(const char* path, int notUse3DFlag) {
  (void)notUse3DFlag;
  if (!g_context.running || !path) return -1;
  std::string file(path);
  std::replace(file.begin(), file.end(), '\\', '/');
  platform::Surface loaded;
  if (!platform::decodePng(platform::dataPath(file), loaded)) return -1;
  // A picture whose every pixel is opaque draws as a plain copy.
  if (loaded.hasAlpha) {
    loaded.hasAlpha = std::any_of(loaded.pixels.begin(), loaded.pixels.end(),
                                  [](uint32_t p) { return platform::alphaOf(p) != 255; });
  }
  platform::preparePicture(loaded);
  const int index = platform::freeSlotFor(0);
  if (index < 0) return -1;
  g_context.slots[static_cast<size_t>(index)].surface = std::move(loaded);
  return platform::claimSlot(index);
}

int MakeScreen(int width, int height, int useAlphaChannel) {
  const bool alpha = useAlphaChannel != FALSE;
  return platform::makeSurface(width, height, alpha,
                               alpha ? platform::kTransparent : platform::kOpaqueBlack);
}

int MakeGraph(int width, int height, int notUse3DFlag) {
  (void)notUse3DFlag;
  return platform::makeSurface(width, height, true, platform::kTransparent);
}

int DeleteGraph(int handle) {
  platform::finishEffects();  // a queued effect may read this image
  platform::Slot* slot = platform::slotOf(handle);
  if (!g_context.running || !slot) return -1;
  slot->live = false;  // the pixel storage stays for the next image of its size
  slot->surface.magnified.reset();
  if (slot->retired()) slot->surface = platform::Surface{};
  if (g_context.target == handle) g_context.target = DX_SCREEN_BACK;
  return 0;
}

int GetGraphSize(int handle, int* width, int* height) {
  const platform::Surface* s = platform::surfaceOf(handle);
  if (!s) return -1;
  if (width) *width = s->width;
  if (height) *height = s->height;
  return 0;
}

int SetDrawScreen(int handle) {
  platform::Surface* target = platform::surfaceOf(handle);
  if (!target) return -1;
  target->markChanged();  // whatever is drawn on it next is not measured
  g_context.target = handle;
  return 0;
}

// Clearing the back buffer clears its depth buffer with it.
int ClearDrawScreen() {
  platform::Surface* dst = platform::drawTarget();
  if (!dst) return -1;
  if (dst->hasAlpha) {
    // Outside the drawn area every pixel is already clear.
    const platform::Area area = dst->drawnArea();
    for (int y = area.y0; y < area.y1; ++y) {
      std::fill(dst->row(y) + area.x0, dst->row(y) + area.x1, platform::kTransparent);
    }
    dst->markClear();
  } else {
    std::fill(dst->pixels.begin(), dst->pixels.end(), platform::kOpaqueBlack);
  }
  if (dst == &g_context.back) g_context.depth.clear();
  return 0;
}

int GetDrawScreenGraph(int x1, int y1, int x2, int y2, int handle, int useClientFlag) {
  (void)useClientFlag;
  platform::Surface* src = platform::drawTarget();
  platform::Surface* dst = platform::imageOf(handle);
  if (!src || !dst) return -1;
  dst->markChanged();
  const int64_t w = static_cast<int64_t>(x2) - x1;
  const int64_t h = static_cast<int64_t>(y2) - y1;
  const platform::Range cols = platform::intersect(platform::stepsInside(x1, w, src->width),
                                                   platform::stepsInside(0, w, dst->width));
  const platform::Range rows = platform::intersect(platform::stepsInside(y1, h, src->height),
                                                   platform::stepsInside(0, h, dst->height));
  if (cols.empty() || rows.empty()) return 0;
  // The copied rectangle in destination coordinates, and the part of it the source drew on.
  const platform::Area copied{static_cast<int>(cols.lo), static_cast<int>(rows.lo),
                              static_cast<int>(cols.hi), static_cast<int>(rows.hi)};
  const platform::Area from = src->drawnArea();
  const auto within = [](int64_t v, int lo, int hi) {
    return static_cast<int>(std::clamp<int64_t>(v, lo, hi));
  };
  const platform::Area drawnPart{within(from.x0 - int64_t{x1}, copied.x0, copied.x1),
                                 within(from.y0 - int64_t{y1}, copied.y0, copied.y1),
                                 within(from.x1 - int64_t{x1}, copied.x0, copied.x1),
                                 within(from.y1 - int64_t{y1}, copied.y0, copied.y1)};
  const platform::Area old = dst->drawnArea();
  const bool oldInside =
      old.x0 >= copied.x0 && old.y0 >= copied.y0 && old.x1 <= copied.x1 && old.y1 <= copied.y1;
  const bool oldApart = old.empty() || old.x1 <= copied.x0 || old.x0 >= copied.x1 ||
                        old.y1 <= copied.y0 || old.y0 >= copied.y1;
  // Into a destination clear under the rectangle only the source's drawn part carries pixels.
  const platform::Area moved =
      (src != dst && src->hasAlpha && dst->hasAlpha && oldApart && platform::drawnTracking())
          ? drawnPart
          : copied;
  if (!oldInside || old.empty()) {
    if (!drawnPart.empty()) dst->markDrawn(drawnPart.x0, drawnPart.y0, drawnPart.x1, drawnPart.y1);
  } else {
    dst->markClear();
    dst->markDrawn(drawnPart.x0, drawnPart.y0, drawnPart.x1, drawnPart.y1);
  }
  if (!dst->hasAlpha) dst->markAllDrawn();
  if (moved.empty()) return 0;
  const int i0 = moved.x0;
  const int n = moved.x1 - moved.x0;
  const auto copyRow = [&](int j) {
    uint32_t* out = dst->row(j) + i0;
    std::memmove(out, src->row(y1 + j) + x1 + i0, static_cast<size_t>(n) * sizeof(uint32_t));
    if (!dst->hasAlpha) {
      for (int i = 0; i < n; ++i) out[i] |= platform::kOpaque;
    }
  };
  // Copying a screen into itself moves rows down when y1 < 0: go bottom-up so that no row is
  // overwritten before it is read (memmove covers the overlap within a row).
  if (src == dst && y1 < 0) {
    for (int j = moved.y1 - 1; j >= moved.y0; --j) copyRow(j);
  } else {
    for (int j = moved.y0; j < moved.y1; ++j) copyRow(j);
  }
  return 0;
}

// Every image can be a draw target and a copy destination here, so the flag changes nothing.
int SetDrawValidGraphCreateFlag(int) {
  return 0;
}
