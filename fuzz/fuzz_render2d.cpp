// Any 2D drawing the game's calls can express (positions, sizes and thicknesses anywhere in the
// int range; scales and angles of any value, NaN and infinities included; every blend mode,
// parameter and mirroring; text in both cockpit faces at any size), onto the opaque back buffer and
// onto a screen with an alpha channel: nothing faults, nothing outside a target is touched, and the
// fast kernels leave exactly the pixels of the reference kernels.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzzed_values.h"
#include "platform/platform.h"
#include "platform/render/blend.h"
#include "platform/render/context.h"
#include "platform/render/render_state.h"
#include "platform/render/surface.h"

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr int kMaxCalls = 8;

int g_screen = -1;       // a screen with an alpha channel, as the cockpit display draws into
int g_pictures[3] = {};  // soft with alpha, opaque, and one pixel

int picture(int width, int height, bool alpha, uint32_t seed) {
  const int image = MakeGraph(width, height);
  platform::Surface* s = platform::surfaceOf(image);
  require(s != nullptr);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t colour = (seed * 2654435761u * static_cast<uint32_t>(x * 31 + y * 7 + 1)) >> 8;
      const uint32_t a = alpha ? static_cast<uint32_t>((x * 37 + y * 11) % 256) : 255u;
      s->pixels[static_cast<size_t>(y) * width + x] = (a << 24) | (colour & 0xFFFFFFu);
    }
  }
  s->hasAlpha = alpha;
  s->markAllDrawn();
  return image;
}

// Mostly near the targets, now and then anywhere an int reaches.
int anyInt(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange(0, 15) == 0) return in.ConsumeIntegral<int>();
  return in.ConsumeIntegralInRange(-200, 300);
}

double anyDouble(FuzzedDataProvider& in, double range) {
  return anyReal<double, uint64_t>(in, range);
}

// The cockpit's faces and the kinds of text it draws: letters, counts over two lines and
// full-width characters.
const char* const kFaces[] = {"ＭＳ ゴシック", "ＭＳ Ｐゴシック"};
const char* const kTexts[] = {"WWg", "1986\n0400", "ＡＢｇ", ""};

struct Call {
  int kind;
  int mode, param;
  bool onScreen, trans, turn;
  int image;
  int a, b, c, d, e, f;
  double scale, angle;
};

std::vector<Call> callsOf(FuzzedDataProvider& in) {
  std::vector<Call> calls;
  const int count = in.ConsumeIntegralInRange(1, kMaxCalls);
  for (int k = 0; k < count && in.remaining_bytes() > 0; ++k) {
    Call call{};
    call.kind = in.ConsumeIntegralInRange(0, 5);
    constexpr int kModes[] = {DX_BLENDMODE_NOBLEND, DX_BLENDMODE_ALPHA, DX_BLENDMODE_ADD};
    call.mode = kModes[in.ConsumeIntegralInRange(0, 2)];
    call.param = in.ConsumeIntegralInRange(-10, 300);
    call.onScreen = in.ConsumeBool();
    call.trans = in.ConsumeBool();
    call.turn = in.ConsumeBool();
    call.image = g_pictures[in.ConsumeIntegralInRange(0, 2)];
    for (int* value : {&call.a, &call.b, &call.c, &call.d, &call.e, &call.f}) *value = anyInt(in);
    call.scale = anyDouble(in, 8.0);
    call.angle = anyDouble(in, 7.0);
    calls.push_back(call);
  }
  return calls;
}

void perform(const Call& call) {
  SetDrawScreen(call.onScreen ? g_screen : DX_SCREEN_BACK);
  SetDrawBlendMode(call.mode, call.param);
  const int trans = call.trans ? TRUE : FALSE;
  const int turn = call.turn ? TRUE : FALSE;
  switch (call.kind) {
    case 0:
      DrawGraph(call.a, call.b, call.image, trans);
      break;
    case 1:
      DrawRectGraph(call.a, call.b, call.c, call.d, call.e, call.f, call.image, trans, turn);
      break;
    case 2:
      DrawRotaGraph2(call.a, call.b, call.c, call.d, call.scale, call.angle, call.image, trans,
                     turn);
      break;
    case 3:
      DrawLine(call.a, call.b, call.c, call.d, static_cast<int>(call.e) & 0x00FFFFFF, call.f);
      break;
    case 4:
      DrawBox(call.a, call.b, call.c, call.d, static_cast<int>(call.e) & 0x00FFFFFF, turn);
      break;
    default: {
      ChangeFont(kFaces[call.turn ? 1 : 0]);
      SetFontSize(call.c % 41);  // sizes kept small: each one's glyphs stay in the cache
      SetFontThickness(call.d);
      // Every other text with an edge, in a colour of its own (0, no edge, included).
      const unsigned pick = static_cast<unsigned>(call.f);
      const int edge = (pick & 4) != 0 ? static_cast<int>(pick >> 8) & 0x00FFFFFF : 0;
      DrawString(call.a, call.b, kTexts[pick % 4], call.e & 0x00FFFFFF, edge);
      break;
    }
  }
}

struct Frame {
  std::vector<uint32_t> back, screen;
};

Frame drawCalls(const std::vector<Call>& calls) {
  SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
  SetDrawScreen(g_screen);
  ClearDrawScreen();
  SetDrawScreen(DX_SCREEN_BACK);
  ClearDrawScreen();
  platform::Surface& back = platform::g_context.back;
  for (size_t i = 0; i < back.pixels.size(); ++i) {
    back.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  }
  for (const Call& call : calls) perform(call);
  SetDrawScreen(DX_SCREEN_BACK);
  return {back.pixels, platform::surfaceOf(g_screen)->pixels};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::startRenderer(kWidth, kHeight);
  g_screen = MakeScreen(kWidth - 13, kHeight - 7, TRUE);
  g_pictures[0] = picture(23, 17, true, 1);
  g_pictures[1] = picture(40, 9, false, 2);
  g_pictures[2] = picture(1, 1, true, 3);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::vector<Call> calls = callsOf(in);
  platform::useReferenceKernels(true);
  const Frame expected = drawCalls(calls);
  platform::useReferenceKernels(false);
  const Frame drawn = drawCalls(calls);
  require(drawn.back == expected.back);
  require(drawn.screen == expected.screen);
  return 0;
}
