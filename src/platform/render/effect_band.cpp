// One of the four forms of an effect band's drawing (effect_band-inl.h), for every target: square
// to the view or not (VANTOREL_BAND_SQUARE_TO_VIEW), opaque or weighed by the effect's alpha
// (VANTOREL_BAND_WEIGHTED). The build compiles this file once for each form, so that the four,
// each a large body of inlined loops for every target, compile side by side; effect_loops.cpp
// chooses among them.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/render/effect_band.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/render/effect_band-inl.h"

#if !defined(VANTOREL_BAND_SQUARE_TO_VIEW) || !defined(VANTOREL_BAND_WEIGHTED)
#error "built once for each form, with VANTOREL_BAND_SQUARE_TO_VIEW and VANTOREL_BAND_WEIGHTED"
#endif

HWY_BEFORE_NAMESPACE();
namespace platform {
namespace HWY_NAMESPACE {
template void bandOf<VANTOREL_BAND_SQUARE_TO_VIEW != 0, VANTOREL_BAND_WEIGHTED != 0>(
    const TexturedSpan&, const BandRow*, const SpanLines*, const int*, int, uint32_t);
}  // namespace HWY_NAMESPACE
}  // namespace platform
HWY_AFTER_NAMESPACE();
