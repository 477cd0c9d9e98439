// The renderer's full-screen work beside two peers in the same run: pixman and SDL2's software
// renderer. Each case draws the same 1024 x 600 work three ways; compare the times of one case.
// Run it on one processor (taskset -c 0): the peers draw on one thread.
// pixman works on premultiplied colour and SDL on its own blend rules, so only the time is
// compared, not the pixels.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "by_turns.h"
#include "platform/platform.h"
#include "platform/render/magnified.h"
#include "platform/render/render_state.h"
#include "platform/render/surface.h"

namespace {

constexpr int kW = 1024;
constexpr int kH = 600;
constexpr float kTurn = 0.3f;

// pixman's 16.16 fixed point (its own macro is a C cast).
pixman_fixed_t toFixed(double v) {
  return static_cast<pixman_fixed_t>(v * 65536.0);
}

enum class Work { OverOpaque, OverClearScreen, OverAlpha, Add, Turned };

bool alphaTarget(Work w) {
  return w == Work::OverAlpha || w == Work::OverClearScreen;
}

// A cockpit-like overlay: a third clear, a third solid, a third in soft gradients.
std::vector<uint32_t> overlayPixels(int w, int h) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int band = (x / 64 + y / 50) % 3;
      const uint32_t a = band == 0   ? 0u
                         : band == 1 ? 255u
                                     : static_cast<uint32_t>((x * 3 + y) % 254 + 1);
      p[static_cast<size_t>(y) * w + x] =
          platform::packArgb(a, (x * 5) & 255, (y * 3) & 255, (x + y) & 255);
    }
  }
  return p;
}

// What each target holds before every pass: opaque; an alpha screen just cleared, as the cockpit
// display draws into it; or one half clear and half translucent, the hardest case.
std::vector<uint32_t> targetPixels(Work work) {
  std::vector<uint32_t> p(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint32_t a = !alphaTarget(work)              ? 255u
                         : work == Work::OverClearScreen ? 0u
                         : y < kH / 2                    ? 0u
                                                         : static_cast<uint32_t>(x % 200 + 30);
      p[static_cast<size_t>(y) * kW + x] = platform::packArgb(a, 40, (x / 4) & 255, 90);
    }
  }
  return p;
}

std::vector<uint32_t> premultiplied(const std::vector<uint32_t>& p) {
  std::vector<uint32_t> out(p.size());
  for (size_t i = 0; i < p.size(); ++i) {
    const uint32_t a = platform::alphaOf(p[i]);
    const auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
    out[i] = platform::packArgb(a, m(platform::redOf(p[i])), m(platform::greenOf(p[i])),
                                m(platform::blueOf(p[i])));
  }
  return out;
}

// Refills the target outside the timing so every pass blends onto the same pixels.
template <typename Restore>
void refill(benchmark::State& state, Restore restore) {
  state.PauseTiming();
  restore();
  state.ResumeTiming();
}

// ---------------------------------------------------------------------------------------------
// Ours.
// ---------------------------------------------------------------------------------------------
struct Ours {
  int picture = -1;
  int target = DX_SCREEN_BACK;
  Ours(bool alpha, const std::vector<uint32_t>& src, int w, int h) {
    platform::startRenderer(kW, kH);
    picture = MakeGraph(w, h);
    platform::surfaceOf(picture)->pixels = src;
    platform::surfaceOf(picture)->markAllDrawn();             // written directly above
    platform::preparePicture(*platform::surfaceOf(picture));  // as loading a picture does
    target = alpha ? MakeScreen(kW, kH, TRUE) : DX_SCREEN_BACK;
    SetDrawScreen(target);
  }
  ~Ours() { platform::stopRenderer(); }
  platform::Surface& dst() { return *platform::surfaceOf(target); }
};

void BM_Ours(benchmark::State& state, Work work) {
  const auto src = overlayPixels(kW, kH);
  const auto base = targetPixels(work);
  Ours ours(alphaTarget(work), src, kW, kH);
  SetDrawBlendMode(work == Work::Add ? DX_BLENDMODE_ADD : DX_BLENDMODE_ALPHA, 255);
  for (auto _ : state) {
    refill(state, [&] {
      ours.dst().pixels = base;
      ours.dst().markAllDrawn();
    });
    if (work == Work::Turned) {
      DrawRotaGraph2(kW / 2, kH / 2, kW / 2, kH / 2, 1.0, kTurn, ours.picture, TRUE);
    } else {
      DrawGraph(0, 0, ours.picture, TRUE);
    }
    benchmark::DoNotOptimize(ours.dst().pixels.data());
  }
}

// ---------------------------------------------------------------------------------------------
// pixman.
// ---------------------------------------------------------------------------------------------
void BM_Pixman(benchmark::State& state, Work work) {
  auto src = premultiplied(overlayPixels(kW, kH));
  const auto base = premultiplied(targetPixels(work));
  std::vector<uint32_t> dst = base;
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, src.data(), kW * 4);
  pixman_image_t* d = pixman_image_create_bits(
      alphaTarget(work) ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, kW, kH, dst.data(), kW * 4);
  if (work == Work::Turned) {
    pixman_transform_t t;
    const double c = std::cos(kTurn), sn = std::sin(kTurn);
    // Destination to source: about the centre, by -kTurn.
    pixman_transform_init_translate(&t, toFixed(-kW / 2.0), toFixed(-kH / 2.0));
    pixman_transform_rotate(&t, nullptr, toFixed(c), toFixed(-sn));
    pixman_transform_translate(&t, nullptr, toFixed(kW / 2.0), toFixed(kH / 2.0));
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  }
  const pixman_op_t op = work == Work::Add ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
  for (auto _ : state) {
    refill(state, [&] { std::memcpy(dst.data(), base.data(), dst.size() * 4); });
    pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
}

// ---------------------------------------------------------------------------------------------
// SDL2's software renderer.
// ---------------------------------------------------------------------------------------------
struct Sdl {
  std::vector<uint32_t> dstPixels;
  SDL_Surface* target = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;

  Sdl(const std::vector<uint32_t>& base, std::vector<uint32_t>& src, int w, int h)
      : dstPixels(base) {
    target = SDL_CreateRGBSurfaceWithFormatFrom(dstPixels.data(), kW, kH, 32, kW * 4,
                                                SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(target);
    SDL_Surface* picture =
        SDL_CreateRGBSurfaceWithFormatFrom(src.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    texture = SDL_CreateTextureFromSurface(renderer, picture);
    SDL_FreeSurface(picture);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  }
  ~Sdl() {
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
  }
};

void BM_Sdl(benchmark::State& state, Work work) {
  auto src = overlayPixels(kW, kH);
  const auto base = targetPixels(work);
  Sdl sdl(base, src, kW, kH);
  SDL_SetTextureBlendMode(sdl.texture, work == Work::Add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
  for (auto _ : state) {
    refill(state, [&] { std::memcpy(sdl.dstPixels.data(), base.data(), base.size() * 4); });
    if (work == Work::Turned) {
      SDL_RenderCopyEx(sdl.renderer, sdl.texture, nullptr, nullptr, kTurn * 180.0 / M_PI, nullptr,
                       SDL_FLIP_NONE);
    } else {
      SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
    }
    SDL_RenderFlush(sdl.renderer);
    benchmark::DoNotOptimize(sdl.dstPixels.data());
  }
}

// ---------------------------------------------------------------------------------------------
// 3D: the ground grid at the start position, and a textured quad filling the screen.
// ---------------------------------------------------------------------------------------------
void startCamera() {
  SetUseZBuffer3D(TRUE);
  SetWriteZBuffer3D(TRUE);
  SetupCamera_Perspective(1.0471976f);
  SetCameraNearFar(1.0f, 30000.0f);
  SetCameraPositionAndAngle(VGet(0, 180, 0), 4.0f * 0.017453292f, 0, 0);
}

struct GridLine {
  VECTOR a, b;
  int colour;
};

std::vector<GridLine> groundGrid() {
  std::vector<GridLine> lines;
  const int grey = GetColor(200, 200, 200);
  for (int i = -200; i <= 200; ++i) {
    const float c = 1000.0f * i;
    lines.push_back(
        {VGet(c, 0, 200000), VGet(c, 0, -200000), i == 0 ? GetColor(127, 127, 255) : grey});
    lines.push_back(
        {VGet(200000, 0, c), VGet(-200000, 0, c), i == 0 ? GetColor(255, 127, 127) : grey});
  }
  return lines;
}

void BM_OursGrid(benchmark::State& state) {
  platform::startRenderer(kW, kH);
  startCamera();
  const auto lines = groundGrid();
  for (auto _ : state) {
    for (const GridLine& l : lines) DrawLine3D(l.a, l.b, l.colour);
    benchmark::DoNotOptimize(platform::backBuffer().pixels.data());
  }
  platform::stopRenderer();
}

// The peer gets the grid already projected and clipped: only its 2D line drawing is timed.
void BM_SdlGrid(benchmark::State& state) {
  platform::startRenderer(kW, kH);
  startCamera();
  struct Segment {
    SDL_FPoint a, b;
    int colour;
  };
  std::vector<Segment> segments;
  const VECTOR eye = VGet(0, 180, 0);
  const VECTOR dir = VGet(0, -std::sin(4.0f * 0.017453292f), std::cos(4.0f * 0.017453292f));
  for (const GridLine& l : groundGrid()) {
    // Distance along the view is linear along the line: keep the part between near and far.
    const float da = VDot(VSub(l.a, eye), dir), db = VDot(VSub(l.b, eye), dir);
    const float t0 = std::clamp((1.0f - da) / (db - da), 0.0f, 1.0f);
    const float t1 = std::clamp((30000.0f - da) / (db - da), 0.0f, 1.0f);
    const VECTOR pa = VAdd(l.a, VScale(VSub(l.b, l.a), std::min(t0, t1)));
    const VECTOR pb = VAdd(l.a, VScale(VSub(l.b, l.a), std::max(t0, t1)));
    if (t0 == t1) continue;
    const VECTOR sa = ConvWorldPosToScreenPos(pa), sb = ConvWorldPosToScreenPos(pb);
    segments.push_back({{sa.x, sa.y}, {sb.x, sb.y}, l.colour});
  }
  platform::stopRenderer();
  std::vector<uint32_t> base(static_cast<size_t>(kW) * kH, 0xFF000000u);
  std::vector<uint32_t> src(4, 0xFFFFFFFFu);
  Sdl sdl(base, src, 2, 2);
  for (auto _ : state) {
    for (const Segment& s : segments) {
      SDL_SetRenderDrawColor(sdl.renderer, static_cast<Uint8>(s.colour >> 16),
                             static_cast<Uint8>(s.colour >> 8), static_cast<Uint8>(s.colour), 255);
      SDL_RenderDrawLineF(sdl.renderer, s.a.x, s.a.y, s.b.x, s.b.y);
    }
    SDL_RenderFlush(sdl.renderer);
    benchmark::DoNotOptimize(sdl.dstPixels.data());
  }
  state.counters["segments"] = static_cast<double>(segments.size());
}

// A 512 x 300 picture stretched over the screen, blended like a bullet: magnified twice each way,
// so our renderer filters it between its four nearest texels, as pixman's bilinear filter does
// (BM_PixmanQuadFiltered); pixman's and SDL's nearest-texel quads are the older peers.
constexpr int kTexW = 512;
constexpr int kTexH = 300;

void BM_OursQuad(benchmark::State& state) {
  const auto src = overlayPixels(kTexW, kTexH);
  const auto base = targetPixels(Work::OverOpaque);
  Ours ours(false, src, kTexW, kTexH);
  startCamera();
  SetCameraPositionAndAngle(VGet(0, 0, 0), 0, 0, 0);
  SetWriteZBuffer3D(FALSE);
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, 255);
  // At distance 100 the view spans +-100 tan 30 deg high and 1024 / 600 of that wide.
  const float h = 100.0f * std::tan(0.5235988f);
  const float w = h * kW / kH;
  VERTEX3D v[4];
  const float corners[4][4] = {{-w, h, 0, 0}, {-w, -h, 0, 1}, {w, -h, 1, 1}, {w, h, 1, 0}};
  for (int k = 0; k < 4; ++k) {
    v[k] = VERTEX3D{VGet(corners[k][0], corners[k][1], 100),
                    VGet(0, 0, -1),
                    GetColorU8(255, 255, 255, 255),
                    GetColorU8(0, 0, 0, 0),
                    corners[k][2],
                    corners[k][3],
                    0,
                    0};
  }
  const unsigned short index[6] = {0, 2, 1, 0, 3, 2};
  for (auto _ : state) {
    refill(state, [&] {
      ours.dst().pixels = base;
      ours.dst().markAllDrawn();
    });
    DrawPolygonIndexed3D(v, 4, index, 2, ours.picture, TRUE);
    benchmark::DoNotOptimize(ours.dst().pixels.data());
  }
}

void pixmanQuad(benchmark::State& state, pixman_filter_t filter) {
  auto src = premultiplied(overlayPixels(kTexW, kTexH));
  const auto base = targetPixels(Work::OverOpaque);
  std::vector<uint32_t> dst = base;
  pixman_image_t* s =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kTexW, kTexH, src.data(), kTexW * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, dst.data(), kW * 4);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, toFixed(static_cast<double>(kTexW) / kW),
                              toFixed(static_cast<double>(kTexH) / kH));
  pixman_image_set_transform(s, &t);
  pixman_image_set_filter(s, filter, nullptr, 0);
  for (auto _ : state) {
    refill(state, [&] { std::memcpy(dst.data(), base.data(), dst.size() * 4); });
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
}

void BM_PixmanQuad(benchmark::State& state) {
  pixmanQuad(state, PIXMAN_FILTER_NEAREST);
}

void BM_PixmanQuadFiltered(benchmark::State& state) {
  pixmanQuad(state, PIXMAN_FILTER_BILINEAR);
}

void BM_SdlQuad(benchmark::State& state) {
  auto src = overlayPixels(kTexW, kTexH);
  const auto base = targetPixels(Work::OverOpaque);
  Sdl sdl(base, src, kTexW, kTexH);
  SDL_SetTextureBlendMode(sdl.texture, SDL_BLENDMODE_BLEND);
  const SDL_Color white{255, 255, 255, 255};
  const SDL_Vertex v[4] = {{{0, 0}, white, {0, 0}},
                           {{0, kH}, white, {0, 1}},
                           {{kW, kH}, white, {1, 1}},
                           {{kW, 0}, white, {1, 0}}};
  const int index[6] = {0, 2, 1, 0, 3, 2};
  for (auto _ : state) {
    refill(state, [&] { std::memcpy(sdl.dstPixels.data(), base.data(), base.size() * 4); });
    SDL_RenderGeometry(sdl.renderer, sdl.texture, v, 4, index, 6);
    SDL_RenderFlush(sdl.renderer);
    benchmark::DoNotOptimize(sdl.dstPixels.data());
  }
}

// ---------------------------------------------------------------------------------------------
// Smoke: layers of a soft round picture, each magnified over most of the screen on a square that
// faces the eye from off the view's axis (so its mapping is a true perspective one), blended at a
// weight of 160 as a fading puff is. The game's heaviest smoke frame is about fourteen such layers.
// ---------------------------------------------------------------------------------------------
constexpr int kPuffSide = 120;
constexpr int kSmokeLayers = 14;
constexpr int kPuffWeight = 160;

// A soft puff: alpha falling from the middle to nothing at 52 texels, a little uneven.
std::vector<uint32_t> puffPixels() {
  std::vector<uint32_t> p(static_cast<size_t>(kPuffSide) * kPuffSide);
  for (int y = 0; y < kPuffSide; ++y) {
    for (int x = 0; x < kPuffSide; ++x) {
      const double dx = x + 0.5 - kPuffSide / 2.0, dy = y + 0.5 - kPuffSide / 2.0;
      const double r = std::sqrt(dx * dx + dy * dy) / 52.0 + 0.04 * std::sin(x * 0.7 + y * 0.3);
      const double a = r >= 1.0 ? 0.0 : 255.0 * std::pow(1.0 - std::max(r, 0.0), 1.5);
      const auto grey = static_cast<uint32_t>(190 + (x * 7 + y * 3) % 40);
      p[static_cast<size_t>(y) * kPuffSide + x] =
          platform::packArgb(static_cast<uint32_t>(a), grey, grey, grey + 10);
    }
  }
  return p;
}

// Each layer's square, in the order drawn: corners and their texture positions.
std::vector<std::array<VERTEX3D, 4>> smokeSquares() {
  std::vector<std::array<VERTEX3D, 4>> squares;
  for (int i = 0; i < kSmokeLayers; ++i) {
    const VECTOR centre = VGet(40.0f * std::sin(i * 1.3f), 25.0f * std::cos(i * 0.9f),
                               120.0f + 8.0f * static_cast<float>(i));
    const VECTOR toEye = VNorm(VScale(centre, -1.0f));
    const VECTOR right = VNorm(VCross(VGet(0, 1, 0), toEye));
    const VECTOR up = VCross(toEye, right);
    const float half = 110.0f;
    const float corner[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
    std::array<VERTEX3D, 4> q{};
    for (int k = 0; k < 4; ++k) {
      q[static_cast<size_t>(k)] = VERTEX3D{
          VAdd(centre, VAdd(VScale(right, corner[k][0] * half), VScale(up, corner[k][1] * half))),
          toEye,
          GetColorU8(255, 255, 255, 255),
          GetColorU8(0, 0, 0, 0),
          corner[k][2],
          corner[k][3],
          0,
          0};
    }
    squares.push_back(q);
  }
  return squares;
}

void startSmokeCamera() {
  SetUseZBuffer3D(FALSE);
  SetWriteZBuffer3D(FALSE);
  SetupCamera_Perspective(1.0471976f);
  SetCameraNearFar(1.0f, 30000.0f);
  SetCameraPositionAndAngle(VGet(0, 0, 0), 0, 0, 0);
}

// The dusky sky the smoke is seen against.
std::vector<uint32_t> skyPixels() {
  std::vector<uint32_t> p(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y) {
    const auto shade = static_cast<uint32_t>(y / 8);
    for (int x = 0; x < kW; ++x) {
      p[static_cast<size_t>(y) * kW + x] =
          platform::packArgb(255, 30 + shade, 40 + shade, 70 + shade);
    }
  }
  return p;
}

// Our renderer's smoke: the fourteen squares over the sky, drawn and their queue finished.
class OursSmoke {
 public:
  OursSmoke() : src_(puffPixels()), base_(skyPixels()), ours_(false, src_, kPuffSide, kPuffSide) {
    startSmokeCamera();
    SetDrawBlendMode(DX_BLENDMODE_ALPHA, kPuffWeight);
    squares_ = smokeSquares();
  }
  void refill() {
    ours_.dst().pixels = base_;
    ours_.dst().markAllDrawn();
  }
  void draw() {
    const unsigned short index[6] = {0, 1, 2, 0, 2, 3};
    for (const auto& q : squares_) DrawPolygonIndexed3D(q.data(), 4, index, 2, ours_.picture, TRUE);
    platform::finishEffects();
    benchmark::DoNotOptimize(ours_.dst().pixels.data());
  }

 private:
  std::vector<uint32_t> src_, base_;
  Ours ours_;
  std::vector<std::array<VERTEX3D, 4>> squares_;
};

void BM_OursSmoke(benchmark::State& state) {
  OursSmoke smoke;
  for (auto _ : state) {
    refill(state, [&] { smoke.refill(); });
    smoke.draw();
  }
}

// The same fourteen layers filtered and at the nearest texel by turns (by_turns.h).
void BM_OursSmokeFilterCost(benchmark::State& state) {
  OursSmoke smoke;
  by_turns::filterCost(
      state, [&](bool) { smoke.refill(); }, [&](bool) { smoke.draw(); });
}

// The squares' corners on the screen, found by the renderer's own projection.
std::vector<std::array<SDL_FPoint, 4>> smokeCorners() {
  platform::startRenderer(kW, kH);
  startSmokeCamera();
  std::vector<std::array<SDL_FPoint, 4>> corners;
  for (const auto& q : smokeSquares()) {
    std::array<SDL_FPoint, 4> c{};
    for (size_t k = 0; k < 4; ++k) {
      const VECTOR s = ConvWorldPosToScreenPos(q[k].pos);
      c[k] = {s.x, s.y};
    }
    corners.push_back(c);
  }
  platform::stopRenderer();
  return corners;
}

// The projective map taking the screen corners c[k] to the picture's corners, solved as the
// 8 x 8 linear system of its unknowns (the ninth, h22, is 1).
pixman_f_transform screenToPicture(const std::array<SDL_FPoint, 4>& c) {
  const double u[4] = {0, kPuffSide, kPuffSide, 0}, v[4] = {0, 0, kPuffSide, kPuffSide};
  double m[8][9] = {};
  for (int k = 0; k < 4; ++k) {
    const double x = c[static_cast<size_t>(k)].x, y = c[static_cast<size_t>(k)].y;
    const double rowU[9] = {x, y, 1, 0, 0, 0, -u[k] * x, -u[k] * y, u[k]};
    const double rowV[9] = {0, 0, 0, x, y, 1, -v[k] * x, -v[k] * y, v[k]};
    std::copy(rowU, rowU + 9, m[2 * k]);
    std::copy(rowV, rowV + 9, m[2 * k + 1]);
  }
  for (int col = 0; col < 8; ++col) {  // Gauss-Jordan with partial pivoting
    int pivot = col;
    for (int r = col + 1; r < 8; ++r) {
      if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
    }
    std::swap(m[col], m[pivot]);
    for (int r = 0; r < 8; ++r) {
      if (r == col) continue;
      const double f = m[r][col] / m[col][col];
      for (int k = col; k < 9; ++k) m[r][k] -= f * m[col][k];
    }
  }
  pixman_f_transform t{};
  for (int i = 0; i < 8; ++i) t.m[i / 3][i % 3] = m[i][8] / m[i][i];
  t.m[2][2] = 1.0;
  return t;
}

// The same squares through pixman's projective transform (its general path, a division a
// pixel), each over its box on the screen with a solid mask for the weight.
void BM_PixmanSmoke(benchmark::State& state) {
  auto src = premultiplied(puffPixels());
  const auto base = premultiplied(skyPixels());
  std::vector<uint32_t> dst = base;
  pixman_image_t* s =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kPuffSide, kPuffSide, src.data(), kPuffSide * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, dst.data(), kW * 4);
  const pixman_color_t weight{0, 0, 0, static_cast<uint16_t>(kPuffWeight * 257)};
  pixman_image_t* mask = pixman_image_create_solid_fill(&weight);
  pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  struct Layer {
    pixman_transform_t transform;
    int x0, y0, x1, y1;
  };
  std::vector<Layer> layers;
  for (const auto& c : smokeCorners()) {
    Layer l{};
    const pixman_f_transform f = screenToPicture(c);
    pixman_transform_from_pixman_f_transform(&l.transform, &f);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const SDL_FPoint& p : c) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x),
      y1 = std::max(y1, p.y);
    }
    l.x0 = std::clamp(static_cast<int>(std::floor(x0)), 0, kW);
    l.y0 = std::clamp(static_cast<int>(std::floor(y0)), 0, kH);
    l.x1 = std::clamp(static_cast<int>(std::ceil(x1)), 0, kW);
    l.y1 = std::clamp(static_cast<int>(std::ceil(y1)), 0, kH);
    layers.push_back(l);
  }
  double pixels = 0;
  for (const Layer& l : layers) pixels += double(l.x1 - l.x0) * (l.y1 - l.y0);
  for (auto _ : state) {
    refill(state, [&] { std::memcpy(dst.data(), base.data(), dst.size() * 4); });
    for (Layer& l : layers) {
      pixman_image_set_transform(s, &l.transform);
      // Source and destination share the screen's coordinates: the transform maps them.
      pixman_image_composite32(PIXMAN_OP_OVER, s, mask, d, l.x0, l.y0, 0, 0, l.x0, l.y0,
                               l.x1 - l.x0, l.y1 - l.y0);
    }
    benchmark::DoNotOptimize(dst.data());
  }
  state.counters["Mpixels"] = pixels / 1e6;
  pixman_image_unref(mask);
  pixman_image_unref(s);
  pixman_image_unref(d);
}

// The same squares through SDL's geometry drawing, which maps each triangle affinely: less work a
// pixel than a perspective map.
void BM_SdlSmoke(benchmark::State& state) {
  auto src = puffPixels();
  const auto base = skyPixels();
  Sdl sdl(base, src, kPuffSide, kPuffSide);
  SDL_SetTextureBlendMode(sdl.texture, SDL_BLENDMODE_BLEND);
  const SDL_Color weighted{255, 255, 255, static_cast<Uint8>(kPuffWeight)};
  const float texture[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<SDL_Vertex> vertices;
  for (const auto& c : smokeCorners()) {
    for (size_t k = 0; k < 4; ++k) {
      vertices.push_back({c[k], weighted, {texture[k][0], texture[k][1]}});
    }
  }
  const int index[6] = {0, 1, 2, 0, 2, 3};
  for (auto _ : state) {
    refill(state, [&] { std::memcpy(sdl.dstPixels.data(), base.data(), base.size() * 4); });
    for (size_t q = 0; q < vertices.size(); q += 4) {
      SDL_RenderGeometry(sdl.renderer, sdl.texture, vertices.data() + q, 4, index, 6);
    }
    SDL_RenderFlush(sdl.renderer);
    benchmark::DoNotOptimize(sdl.dstPixels.data());
  }
}

#define PEERS(name, work)                                                  \
  BENCHMARK_CAPTURE(BM_Ours, name, work)->Unit(benchmark::kMillisecond);   \
  BENCHMARK_CAPTURE(BM_Pixman, name, work)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(BM_Sdl, name, work)->Unit(benchmark::kMillisecond)

PEERS(alpha_over_opaque, Work::OverOpaque);
PEERS(alpha_over_cleared_screen, Work::OverClearScreen);
PEERS(alpha_over_translucent, Work::OverAlpha);
PEERS(additive, Work::Add);
PEERS(turned_0_3rad, Work::Turned);
BENCHMARK(BM_OursGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursQuad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanQuad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanQuadFiltered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlQuad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursSmoke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursSmokeFilterCost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanSmoke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlSmoke)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
