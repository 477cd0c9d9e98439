// The fast blend loops against the plain scalar ones: every drawing path, blend mode, parameter,
// source transparency and target kind must leave exactly the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/render/blend.h"
#include "platform/render/context.h"
#include "platform/render/simd.h"
#include "platform/render/surface.h"

namespace {

constexpr int kW = 67;  // odd sizes leave tails after every group of four or eight
constexpr int kH = 43;

// Runs of clear, solid and translucent pixels of every width, so that the grouped loops meet
// groups that are all clear, all solid, and mixed.
uint32_t sourcePixel(int x, int y) {
  const int run = (x / 5 + y / 3 + (x * y) % 7) % 4;
  const uint32_t alpha = run == 0   ? 0u
                         : run == 1 ? 255u
                                    : static_cast<uint32_t>((x * 37 + y * 11) % 256);
  return platform::packArgb(alpha, (x * 29 + 3) & 255, (y * 53 + x) & 255, (x * y + 7) & 255);
}

// The target before drawing: clear, opaque and translucent stretches, colour in the clear ones.
uint32_t targetPixel(int x, int y, bool hasAlpha) {
  const uint32_t colour = (static_cast<uint32_t>(x * 13 + y) & 255) << 16 |
                          (static_cast<uint32_t>(y * 7) & 255) << 8 | 0x40u;
  if (!hasAlpha) return platform::kOpaque | colour;
  const int band = (x / 9 + y / 4) % 3;
  const uint32_t alpha = band == 0   ? 0u
                         : band == 1 ? 255u
                                     : static_cast<uint32_t>((x * 17 + y * 5) % 256);
  return (alpha << 24) | colour;
}

struct Draw {
  const char* name;
  void (*run)(int image);
};

// A slanted quad; white and opaque vertices take the plain texel path.
void drawQuad3d(int image, bool white) {
  SetupCamera_Perspective(1.0f);
  SetCameraPositionAndAngle(VGet(0, 0, 0), 0.1f, 0.2f, 0.05f);
  VERTEX3D v[4];
  const float c[4][4] = {{-30, 20, 0, 0}, {-25, -22, 0, 1}, {28, -20, 1, 1}, {31, 24, 1, 0}};
  for (int k = 0; k < 4; ++k) {
    const COLOR_U8 colour =
        white ? GetColorU8(255, 255, 255, 255) : GetColorU8(255, 200 + k * 10, 255, 230 + k * 5);
    v[k] = VERTEX3D{VGet(c[k][0] + 5, c[k][1] - 8, 60 + c[k][0]),
                    VGet(0, 0, -1),
                    colour,
                    GetColorU8(0, 0, 0, 0),
                    c[k][2],
                    c[k][3],
                    0,
                    0};
  }
  const unsigned short index[6] = {0, 2, 1, 0, 3, 2};
  DrawPolygonIndexed3D(v, 4, index, 2, image, TRUE);
}

// A quad square to the view, its picture magnified: texel rows run along screen rows.
void drawFacingQuad3d(int image) {
  SetupCamera_Perspective(1.0f);
  SetCameraPositionAndAngle(VGet(0, 0, 0), 0, 0, 0);
  VERTEX3D v[4];
  const float c[4][4] = {{-40, 30, 0, 0}, {-40, -30, 0, 1}, {40, -30, 1, 1}, {40, 30, 1, 0}};
  for (int k = 0; k < 4; ++k) {
    v[k] = VERTEX3D{VGet(c[k][0], c[k][1], 40),
                    VGet(0, 0, -1),
                    GetColorU8(255, 255, 255, 255),
                    GetColorU8(0, 0, 0, 0),
                    c[k][2] * 0.7f + 0.1f,
                    c[k][3],
                    0,
                    0};
  }
  const unsigned short index[6] = {0, 2, 1, 0, 3, 2};
  DrawPolygonIndexed3D(v, 4, index, 2, image, TRUE);
}

// Lines level with the view, each at one depth (flat, one over another at the same depth,
// rising and falling across the target, near enough to pass every depth stripe or far enough to
// hide behind some), and one that recedes, so runs of one row, runs that change row and the stepped
// loop all meet.
void drawLines3d() {
  SetupCamera_Perspective(1.0f);
  SetCameraPositionAndAngle(VGet(0, 0, 0), 0, 0, 0);
  DrawLine3D(VGet(-90, -3, 50), VGet(90, -3, 50), GetColor(250, 40, 40));
  DrawLine3D(VGet(-20, -3, 50), VGet(40, -3, 50), GetColor(250, 250, 40));  // ties: drawn over
  DrawLine3D(VGet(-70, -20, 50), VGet(60, 10, 50), GetColor(40, 250, 40));
  DrawLine3D(VGet(2.5f, -0.4f, 1.5f), VGet(-2.0f, 0.3f, 1.5f), GetColor(40, 40, 250));
  DrawLine3D(VGet(-30, 5, 20), VGet(30, 12, 80), GetColor(200, 200, 200));
}

const Draw kDraws[] = {
    {"picture", [](int image) { DrawGraph(-3, 2, image, TRUE); }},
    {"opaque_picture", [](int image) { DrawGraph(5, -4, image, FALSE); }},
    {"mirrored_cell", [](int image) { DrawRectGraph(1, 1, 3, 2, 50, 30, image, TRUE, TRUE); }},
    {"turned", [](int image) { DrawRotaGraph2(33, 21, 30, 20, 1.0, 0.3, image, TRUE); }},
    {"turned_scaled_over",
     [](int image) { DrawRotaGraph2(30, 25, 10, 40, 1.7, -2.2, image, TRUE, TRUE); }},
    {"turned_small_opaque",
     [](int image) { DrawRotaGraph2(20, 10, 5, 5, 0.45, 1.1, image, FALSE); }},
    {"unturned", [](int image) { DrawRotaGraph2(40, 30, 33, 21, 1.0, 0.0, image, TRUE); }},
    {"unturned_over", [](int image) { DrawRotaGraph2(12, 9, 2, 3, 1.0, 0.0, image, TRUE, TRUE); }},
    {"box", [](int) { DrawBox(-2, 3, 60, 40, GetColor(200, 90, 30), TRUE); }},
    {"line", [](int) { DrawLine(0, 40, 66, 1, GetColor(20, 250, 130)); }},
    {"text", [](int) { DrawString(2, 5, "Wg 0123", GetColor(0, 255, 255)); }},
    {"quad_3d", [](int image) { drawQuad3d(image, false); }},
    {"plain_quad_3d", [](int image) { drawQuad3d(image, true); }},
    {"facing_quad_3d", drawFacingQuad3d},
    {"lines_3d", [](int) { drawLines3d(); }},
    {"triangle_3d",
     [](int) {
       SetupCamera_Perspective(1.0f);
       SetCameraPositionAndAngle(VGet(0, 0, 0), 0, 0, 0);
       DrawTriangle3D(VGet(-40, -30, 50), VGet(35, -10, 70), VGet(0, 40, 20),
                      GetColor(90, 160, 240), TRUE);
     }},
};

struct Case {
  const Draw* draw;
  int mode, param;
  bool alphaTarget;
};

std::string nameOf(const Case& c) {
  const char* modes[] = {"copy", "alpha", "add"};
  return std::string(c.draw->name) + "_" + modes[c.mode] + std::to_string(c.param) +
         (c.alphaTarget ? "_onto_alpha" : "_onto_opaque");
}

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (const Draw& d : kDraws) {
    for (const int mode : {DX_BLENDMODE_NOBLEND, DX_BLENDMODE_ALPHA, DX_BLENDMODE_ADD}) {
      for (const int param : {255, 254, 128, 77, 1, 0}) {
        if (mode == DX_BLENDMODE_NOBLEND && param != 255) continue;
        for (const bool alphaTarget : {false, true})
          cases.push_back({&d, mode, param, alphaTarget});
      }
    }
  }
  return cases;
}

class KernelTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { platform::startRenderer(kW, kH); }
  void TearDown() override {
    platform::useReferenceKernels(false);
    platform::stopRenderer();
  }

  // The target's pixels after the case is drawn with the fast or the reference loops.
  static std::vector<uint32_t> drawnWith(const Case& c, bool reference) {
    const int image = MakeGraph(kW, kH);
    platform::Surface& src = *platform::surfaceOf(image);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) src.row(y)[x] = sourcePixel(x, y);
    }
    src.markAllDrawn();  // written directly above
    const int target = c.alphaTarget ? MakeScreen(kW, kH, TRUE) : DX_SCREEN_BACK;
    platform::Surface& dst = *platform::surfaceOf(target);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) dst.row(y)[x] = targetPixel(x, y, c.alphaTarget);
    }
    dst.markAllDrawn();
    SetDrawScreen(target);
    SetUseZBuffer3D(TRUE);
    SetWriteZBuffer3D(TRUE);
    // Stripes of near and far depth, so that some 3D pixels are hidden and some are not.
    platform::DepthBuffer& depth = platform::g_context.depth;
    for (size_t i = 0; i < depth.size(); ++i) {
      platform::storeDepth(depth.forWriting(), i, (i / 3) % 4 == 0 ? 0.5f : 1.0f);
    }
    SetDrawBlendMode(c.mode, c.param);
    platform::useReferenceKernels(reference);
    c.draw->run(image);
    platform::useReferenceKernels(false);
    std::vector<uint32_t> pixels = dst.pixels;
    for (size_t i = 0; i < platform::g_context.depth.size(); ++i) {
      pixels.push_back(std::bit_cast<uint32_t>(platform::g_context.depth.at(i)));
    }
    SetDrawScreen(DX_SCREEN_BACK);
    DeleteGraph(image);
    if (target != DX_SCREEN_BACK) DeleteGraph(target);
    return pixels;
  }
};

// The fast loops of every instruction set compiled in that this processor runs.
TEST_P(KernelTest, FastLoopsLeaveTheReferencePixels) {
  const Case& c = GetParam();
  const std::vector<uint32_t> reference = drawnWith(c, true);
  int changed = 0;
  for (const int64_t target : platform::simdTargets()) {
    platform::useSimdTarget(target);
    const std::vector<uint32_t> fast = drawnWith(c, false);
    platform::useSimdTarget(platform::simdTargets().front());
    ASSERT_EQ(fast.size(), reference.size());
    for (size_t i = 0; i < fast.size(); ++i) {
      const int x = static_cast<int>(i % kW);
      const int y = static_cast<int>(i / kW) % kH;
      const char* what = i < kW * kH ? "pixel " : "depth ";
      if (i < kW * kH) changed += reference[i] != targetPixel(x, y, c.alphaTarget);
      ASSERT_EQ(fast[i], reference[i])
          << what << x << "," << y << ", " << platform::simdTargetName(target);
    }
  }
  // Only a parameter of 0 may leave everything as it was.
  if (c.param != 0 || c.mode == DX_BLENDMODE_NOBLEND) {
    EXPECT_GT(changed, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Everything, KernelTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return nameOf(param.param);
                         });

// The reciprocal division against plain division for every weight pair the over-alpha formula
// can meet, with the extreme colours and a few between.
TEST(OverAlpha, ReciprocalDivisionIsExact) {
  const uint32_t colours[] = {0, 1, 127, 128, 254, 255};
  for (uint32_t a = 1; a < 255; ++a) {
    for (uint32_t da = 0; da < 255; ++da) {
      for (const uint32_t sc : colours) {
        for (const uint32_t dc : colours) {
          const uint32_t s = platform::packArgb(0, sc, dc, sc ^ dc);
          const uint32_t d = platform::packArgb(da, dc, sc, 255 - dc);
          ASSERT_EQ(platform::overAlpha<false>(d, s, a), platform::overAlpha<true>(d, s, a))
              << "a " << a << " da " << da << " sc " << sc << " dc " << dc;
        }
      }
    }
  }
}

// A source and a target pixel of the alpha-pair grid: varied colours, or the extreme ones where
// the weighted quotients come closest to the next integer (255 over 0, 0 over 255, 254 over 1).
uint32_t pairSource(uint32_t x, uint32_t y, bool extreme) {
  if (!extreme) return platform::packArgb(x, (x * 7 + y) & 255, (y * 3) & 255, 255 - x);
  const uint32_t c = (x + y) % 2 == 0 ? 255 : 0;
  return platform::packArgb(x, c, 255 - c, y % 3 == 0 ? 254 : 1);
}

uint32_t pairTarget(uint32_t x, uint32_t y, bool extreme) {
  if (!extreme) return platform::packArgb(y, (x + y * 5) & 255, x, (x * y) & 255);
  const uint32_t c = (x + y) % 2 == 0 ? 0 : 255;
  return platform::packArgb(y, c, 255 - c, y % 3 == 0 ? 1 : 254);
}

// Every pair of source and target alpha, in groups of four and eight with varied and extreme
// colours, onto a target with alpha: the grouped loops against the plain one.
TEST(OverAlpha, EveryAlphaPairMatchesThePlainLoop) {
  platform::startRenderer(8, 8);
  for (const bool extreme : {false, true}) {
    for (const int mode : {DX_BLENDMODE_ALPHA, DX_BLENDMODE_ADD}) {
      for (const int param : {255, 131}) {
        std::vector<std::vector<uint32_t>> results;
        std::vector<int64_t> targets = platform::simdTargets();
        targets.insert(targets.begin(), 0);  // 0: the reference loops
        for (const int64_t target : targets) {
          const bool reference = target == 0;
          if (!reference) platform::useSimdTarget(target);
          const int image = MakeGraph(256, 256);
          const int screen = MakeScreen(256, 256, TRUE);
          for (uint32_t y = 0; y < 256; ++y) {
            for (uint32_t x = 0; x < 256; ++x) {
              platform::surfaceOf(image)->row(static_cast<int>(y))[x] = pairSource(x, y, extreme);
              platform::surfaceOf(screen)->row(static_cast<int>(y))[x] = pairTarget(x, y, extreme);
            }
          }
          platform::surfaceOf(image)->markAllDrawn();  // written directly above
          platform::surfaceOf(screen)->markAllDrawn();
          SetDrawScreen(screen);
          SetDrawBlendMode(mode, param);
          platform::useReferenceKernels(reference);
          DrawGraph(0, 0, image, TRUE);
          platform::useReferenceKernels(false);
          results.push_back(platform::surfaceOf(screen)->pixels);
          SetDrawScreen(DX_SCREEN_BACK);
          DeleteGraph(image);
          DeleteGraph(screen);
        }
        platform::useSimdTarget(targets[1]);
        for (size_t t = 1; t < results.size(); ++t) {
          for (size_t i = 0; i < results[0].size(); ++i) {
            ASSERT_EQ(results[t][i], results[0][i])
                << "source alpha " << i % 256 << " target alpha " << i / 256 << " param " << param
                << (extreme ? " extreme colours" : "") << ", "
                << platform::simdTargetName(targets[t]);
          }
        }
      }
    }
  }
  platform::stopRenderer();
}

// One row through the row kernels of the current blend state, the plain ones and the fast ones
// of every instruction set this processor runs, pixel for pixel alike.
class RowKernels : public ::testing::Test {
 protected:
  void SetUp() override { platform::startRenderer(8, 8); }
  void TearDown() override {
    platform::useReferenceKernels(false);
    platform::useSimdTarget(platform::simdTargets().front());
    platform::stopRenderer();
  }

  // The target row `dst` after the n source pixels from `src` are drawn onto it; false where the
  // state draws nothing.
  static bool drawRow(std::vector<uint32_t>& dst, const uint32_t* src, int n, bool trans,
                      bool dstAlpha, bool reference) {
    platform::Surface target;
    target.hasAlpha = dstAlpha;
    platform::useReferenceKernels(reference);
    const platform::Choice c = platform::choose(target, trans, false);
    platform::useReferenceKernels(false);
    if (!c.kernels) return false;
    c.kernels->forward(dst.data(), src, n, c.param);
    return true;
  }

  // Every target's result against the plain loops'.
  static void expectSameRows(const std::vector<uint32_t>& before, const uint32_t* src, int n,
                             bool trans, bool dstAlpha, const std::string& what) {
    std::vector<uint32_t> expected = before;
    ASSERT_TRUE(drawRow(expected, src, n, trans, dstAlpha, true)) << what;
    for (const int64_t target : platform::simdTargets()) {
      platform::useSimdTarget(target);
      std::vector<uint32_t> fast = before;
      ASSERT_TRUE(drawRow(fast, src, n, trans, dstAlpha, false));
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(fast[i], expected[i])
            << what << ", pixel " << i << " of " << n << ", source " << std::hex << src[i]
            << " target " << before[i] << std::dec << ", " << platform::simdTargetName(target);
      }
    }
  }
};

// Runs of clear, solid, translucent and random pixels: whole groups of each kind, and groups that
// mix them, at every length up to several groups of the widest vectors and at every alignment of
// the source.
TEST_F(RowKernels, RandomRowsMatchThePlainLoops) {
  std::mt19937 rng(20261219);
  const auto runsOf = [&](std::vector<uint32_t>& row, bool alphas) {
    for (size_t i = 0; i < row.size();) {
      const uint32_t kind = alphas ? rng() % 4 : 1;
      const size_t end = std::min(row.size(), i + 1 + rng() % 40);
      for (; i < end; ++i) {
        const uint32_t alpha = kind == 0   ? 0u
                               : kind == 1 ? 255u
                               : kind == 2 ? 1 + rng() % 254
                                           : rng() % 256;
        row[i] = (alpha << 24) | (rng() & 0xFFFFFFu);
      }
    }
  };
  constexpr int kLongest = 150;
  std::vector<uint32_t> src(kLongest + 3);
  std::vector<uint32_t> before(kLongest);
  for (const int mode : {DX_BLENDMODE_ALPHA, DX_BLENDMODE_ADD, DX_BLENDMODE_NOBLEND}) {
    for (const int param : {255, 254, 128, 1}) {
      if (mode == DX_BLENDMODE_NOBLEND && param != 255) continue;
      SetDrawBlendMode(mode, param);
      for (const bool trans : {false, true}) {
        for (const bool dstAlpha : {false, true}) {
          for (int trial = 0; trial < 150; ++trial) {
            const int n = static_cast<int>(rng() % (kLongest + 1));
            const int offset = static_cast<int>(rng() % 4);
            runsOf(src, true);
            runsOf(before, dstAlpha);
            expectSameRows(before, src.data() + offset, n, trans, dstAlpha,
                           "mode " + std::to_string(mode) + " param " + std::to_string(param) +
                               (trans ? " trans" : "") + (dstAlpha ? " onto alpha" : ""));
          }
        }
      }
    }
  }
}

// Every source channel, target channel and source alpha, over an opaque target and added: each
// row pairs every source red with every target red (green the other way round), one alpha a row.
TEST_F(RowKernels, EveryChannelAndWeightOverAndAdded) {
  std::vector<uint32_t> src(65536);
  std::vector<uint32_t> before(65536);
  for (const int mode : {DX_BLENDMODE_ALPHA, DX_BLENDMODE_ADD}) {
    for (const int param : {255, 77}) {
      SetDrawBlendMode(mode, param);
      for (uint32_t alpha = 0; alpha < 256; ++alpha) {
        for (uint32_t i = 0; i < 65536; ++i) {
          const uint32_t lo = i & 255, hi = i >> 8;
          src[i] = platform::packArgb(alpha, lo, hi, (i * 7) & 255);
          before[i] = platform::packArgb(255, hi, lo, (i * 13) & 255);
        }
        expectSameRows(before, src.data(), 65536, true, false,
                       "mode " + std::to_string(mode) + " param " + std::to_string(param) +
                           " alpha " + std::to_string(alpha));
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Over a translucent target each channel divides its change s - d: every source weight against
// every target alpha, side by side in every vector (so that no vector is all clear or all solid),
// with every change from -255 to 255 in one of the three channels.
TEST_F(RowKernels, EveryWeightPairAndChangeOntoAlpha) {
  constexpr int kPairs = 256 * 256;
  std::vector<uint32_t> src(kPairs);
  std::vector<uint32_t> before(kPairs);
  SetDrawBlendMode(DX_BLENDMODE_ALPHA, 255);
  // A change c as a (source, target) channel pair: c over 0, or 0 over -c.
  const auto sourceOf = [](int c) { return static_cast<uint32_t>(std::max(c, 0)); };
  const auto targetOf = [](int c) { return static_cast<uint32_t>(std::max(-c, 0)); };
  for (int first = -255; first <= 255; first += 3) {
    const int blue = first, green = std::min(first + 1, 255), red = std::min(first + 2, 255);
    for (uint32_t p = 0; p < kPairs; ++p) {
      const uint32_t a = p % 256, da = (p / 256 + p) % 256;
      src[p] = platform::packArgb(a, sourceOf(red), sourceOf(green), sourceOf(blue));
      before[p] = platform::packArgb(da, targetOf(red), targetOf(green), targetOf(blue));
    }
    expectSameRows(before, src.data(), kPairs, true, true, "changes from " + std::to_string(first));
    if (HasFatalFailure()) return;
  }
}

// The rounding every blend shares, against plain rounded division over its whole range.
TEST(Div255, RoundsEveryProductToNearest) {
  for (uint32_t x = 0; x <= 255 * 255; ++x) {
    ASSERT_EQ(platform::div255(x), (x + 127) / 255) << x;
  }
}

}  // namespace
