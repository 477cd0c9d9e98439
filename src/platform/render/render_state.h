// What the 2D renderer shares with the rest of the platform layer behind platform.h: the
// surfaces behind handles, the draw target, the blend state, and the hooks that text.cpp and the
// renderer's life cycle use. Not part of the game's door; the game sees only platform.h.
#pragma once
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <cstdint>
#include <memory>

#include "platform/render/surface.h"

namespace platform {

// The image or screen behind `handle` (DX_SCREEN_BACK is the back buffer); nullptr when the
// handle is not a live one or the renderer is not running. Queued effects are drawn first, so
// its pixels are up to date.
Surface* surfaceOf(int handle);
// Where drawing goes now, queued effects drawn; nullptr while the renderer is not running.
Surface* drawTarget();
// The same, leaving the queued effects queued: only for a drawing that joins the queue or draws
// it first, or that reads no pixels.
Surface* peekDrawTarget();

// Draws the queued effects (see render3d.cpp). Everything that reads or changes pixels, depths or
// images outside the 3D pipeline calls it first; it is called for every drawing, so the common
// case, nothing queued, is checked here, inline.
void drawQueuedEffects();
extern bool g_effectsQueued;
inline void finishEffects() {
  if (g_effectsQueued) drawQueuedEffects();
}
// Makes room for the effect queue once, when the renderer starts.
void reserveEffects();

// For measuring effect drawing on its own, apart from the rest of the frame and from the second
// thread: while recording, every queue of effects drawn is also kept, and replayEffects draws all
// of them again, on the calling thread, onto `target`. The pictures and the depth buffer they read
// must still be alive; queues drawn onto a target of another size are left out.
class EffectRecording {
 public:
  EffectRecording();
  ~EffectRecording();
  EffectRecording(const EffectRecording&) = delete;
  EffectRecording& operator=(const EffectRecording&) = delete;
  size_t effectCount() const;
  struct Queues;
  std::unique_ptr<Queues> queues;
};
void recordEffects(EffectRecording* into);  // nullptr stops recording
// With `bandsFromBottom` of 0 or more, each queue is drawn as the two threads share it out, one
// after the other: the part that works up from the bottom takes that many bands (or all of them),
// the part that works down from the top the rest.
void replayEffects(EffectRecording& recording, Surface& target, int bandsFromBottom = -1);

// For measuring what the filter costs: while off, effects queued are sampled at their nearest
// texel, in the same blocks, without the magnified copies (as before the filter). On unless a
// benchmark turns it off between frames.
void setEffectFiltering(bool on);
bool effectFiltering();

struct BlendState {
  int mode = 0;  // DX_BLENDMODE_*
  int param = 255;
};
BlendState blendState();

// Draws anti-aliased coverage (one byte a pixel, `pitch` bytes a row) in `colour` (0x00RRGGBB)
// with its top-left at (x, y) of the draw target, clipped, through the current blend mode. The
// coverage is the source alpha; a copy blend still blends it so glyph edges stay smooth. The
// place is 64-bit so that text may run past the int range.
void blendCoverage(int64_t x, int64_t y, const uint8_t* coverage, int width, int height, int pitch,
                   uint32_t colour);

// Text state, owned by text.cpp and driven by startRenderer / stopRenderer.
void resetText();
void releaseText();
// Glyphs rasterized since the renderer started; each one is cached afterwards.
uint64_t glyphsRasterized();

}  // namespace platform
