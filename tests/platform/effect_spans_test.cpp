// Where smoke and tracer pictures can show: the disc a picture's visible texels lie in, and the
// columns of an effect's rows that can reach it. Leaving out a pixel whose texel shows would
// change the picture, so the columns are checked against every pixel's texel, found the way the
// span loops find it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/render/spans.h"

namespace {

using platform::Plane;
using platform::Range;
using platform::Sampler;
using platform::ShownDisc;

struct Picture {
  int width, height;
  std::vector<uint32_t> pixels;

  Sampler sampler(uint32_t forceOpaque = 0) const {
    return {
        pixels.data(), width, height, static_cast<float>(width - 1), static_cast<float>(height - 1),
        forceOpaque};
  }
};

// Clear but for the texels listed (column, row), which are grey with alpha 200.
Picture pictureWith(int width, int height, std::initializer_list<std::array<int, 2>> shown) {
  Picture p{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0x00FFFFFFu)};
  for (const auto& [u, v] : shown) p.pixels[static_cast<size_t>(v) * width + u] = 0xC8808080u;
  return p;
}

// A round picture: every texel whose square lies within `radius` of the centre shows.
Picture roundPicture(int side, double radius) {
  Picture p = pictureWith(side, side, {});
  const double centre = side / 2.0;
  for (int v = 0; v < side; ++v) {
    for (int u = 0; u < side; ++u) {
      const double du = std::max(std::abs(u - centre), std::abs(u + 1 - centre));
      const double dv = std::max(std::abs(v - centre), std::abs(v + 1 - centre));
      if (du * du + dv * dv <= radius * radius) {
        p.pixels[static_cast<size_t>(v) * side + u] = 0x40A0A0A0u;
      }
    }
  }
  return p;
}

TEST(ShownDiscTest, CoversTheFarCornerOfEveryTexelThatShows) {
  struct Case {
    const char* what;
    Picture picture;
    bool known;
    double radius;
  };
  const Case cases[] = {
      // Centre (4, 4); the texel (5, 2) reaches out to its corner (6, 2).
      {"one texel", pictureWith(8, 8, {{5, 2}}), true, std::sqrt(8.0)},
      {"two texels, the farther counts", pictureWith(8, 8, {{4, 4}, {1, 5}}), true,
       std::sqrt(9.0 + 4.0)},
      {"a run of texels: its far end counts", pictureWith(8, 8, {{1, 4}, {2, 4}, {3, 4}}), true,
       std::sqrt(9.0 + 1.0)},
      {"nothing shows", pictureWith(8, 8, {}), true, 0.0},
      {"a texel in the top row", pictureWith(8, 8, {{4, 0}}), false, 0.0},
      {"a texel in the last column", pictureWith(8, 8, {{7, 4}}), false, 0.0},
      {"a texel in the bottom row", pictureWith(8, 8, {{3, 7}}), false, 0.0},
      {"too small to have a margin", pictureWith(2, 2, {}), false, 0.0},
  };
  for (const Case& c : cases) {
    const ShownDisc disc = platform::shownDiscOf(c.picture.sampler());
    EXPECT_EQ(disc.known, c.known) << c.what;
    if (c.known) {
      EXPECT_DOUBLE_EQ(disc.radius, c.radius) << c.what;
      EXPECT_DOUBLE_EQ(disc.centreU, 4.0) << c.what;
    }
  }
  // A picture drawn as opaque shows everywhere.
  EXPECT_FALSE(platform::shownDiscOf(pictureWith(8, 8, {{4, 4}}).sampler(platform::kOpaque)).known);
}

// One effect's planes over a 240 x 140 screen: the picture's centre near (`cx`, `cy`), `scale`
// pixels a texel, turned by `angle`, and 1 / w leaning by (qx, qy) a pixel.
struct Effect {
  Plane z{0.5, 0.0, 0.0}, q;
  std::array<Plane, platform::kAttrs> attrs{};
};

Effect effectOf(double cx, double cy, double scale, double angle, double q0, double qx, double qy,
                int side) {
  Effect e;
  e.q = {q0 - qx * cx - qy * cy, qx, qy};
  // Over w, the attribute is q0 (0.5 + rotated offset / (scale side)) at the centre and leans
  // with its own slope: a picture seen in perspective.
  const double c = std::cos(angle) / (scale * side), s = std::sin(angle) / (scale * side);
  e.attrs[0] = {q0 * (0.5 - c * cx - s * cy) + 0.5 * (e.q.base - q0), q0 * c + 0.5 * qx,
                q0 * s + 0.5 * qy};
  e.attrs[1] = {q0 * (0.5 + s * cx - c * cy) + 0.5 * (e.q.base - q0), -q0 * s + 0.5 * qx,
                q0 * c + 0.5 * qy};
  return e;
}

TEST(ShownColumnsTest, KeepEveryPixelWhoseTexelShowsAndLittleElse) {
  constexpr int kWidth = 240, kRows = 140, kSide = 48;
  const Picture picture = roundPicture(kSide, 18.0);
  const Sampler sampler = picture.sampler();
  const ShownDisc disc = platform::shownDiscOf(sampler);
  ASSERT_TRUE(disc.known);
  const platform::Texturing tex{nullptr, true, 255, 255, 255};
  std::mt19937 random(20261214);
  const auto uniform = [&random](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };
  long shownPixels = 0, leftOut = 0, blockShown = 0;
  for (int round = 0; round < 40; ++round) {
    // Magnified and shrunk, square to the view and leaning.
    const double scale = round % 4 == 0 ? uniform(0.4, 1.0) : uniform(1.0, 6.0);
    const bool square = round % 5 == 0;
    const Effect e = effectOf(uniform(40, 200), uniform(20, 120), scale, uniform(0, 6.3),
                              uniform(1, 2), square ? 0.0 : uniform(-0.002, 0.002),
                              square ? 0.0 : uniform(-0.002, 0.002), kSide);
    const platform::ShownRows rows =
        platform::shownRowsOf(disc, e.q, e.attrs[0], e.attrs[1], kSide, kSide, 0, kWidth, 0, kRows);
    ASSERT_TRUE(rows.known) << "round " << round;
    const platform::TexturedSpan span{&e.z, &e.q, &e.attrs, &sampler, &tex, true};
    for (int y = 0; y < kRows; ++y) {
      const int x0 = static_cast<int>(random() % 40);
      const Range part = platform::shownColumns(rows, y, {x0, kWidth});
      const platform::SpanLines l = platform::linesOf(span, x0, y);
      // Sampled once per block of two columns and two or four rows (anchored at column 0), from
      // the block's top-left pixel: every pixel whose sample shows is kept too.
      const int sampleRow = platform::blockRow(y, round % 2 == 0 ? 2 : 4);
      const Range blockPart =
          platform::blockShownColumns(platform::shownRootsOf(rows, sampleRow), {x0, kWidth});
      const platform::SpanLines sample = platform::linesOf(span, 0, sampleRow);
      int firstNear = kWidth, lastNear = -1;  // pixels within a texel more than the radius
      for (int x = x0; x < kWidth; ++x) {
        const float k = static_cast<float>(x - x0);
        const float w = platform::wAt(l, k);
        const float u = (l.u + k * l.du) * w, v = (l.v + k * l.dv) * w;
        const bool inside = x >= part.lo && x < part.hi;
        if ((sampler.at(u, v) & platform::kOpaque) != 0) {
          ++shownPixels;
          ASSERT_TRUE(inside) << "round " << round << ", pixel (" << x << ", " << y << ")";
        }
        leftOut += inside ? 0 : 1;
        const auto kSample = static_cast<float>(platform::blockColumn(x));
        const float wSample = platform::wAt(sample, kSample);
        if ((sampler.at((sample.u + kSample * sample.du) * wSample,
                        (sample.v + kSample * sample.dv) * wSample) &
             platform::kOpaque) != 0) {
          ++blockShown;
          ASSERT_TRUE(x >= blockPart.lo && x < blockPart.hi)
              << "round " << round << ", block-sampled pixel (" << x << ", " << y << ")";
        }
        if (std::hypot(u - disc.centreU, v - disc.centreV) <= disc.radius + 1.0) {
          firstNear = std::min(firstNear, x);
          lastNear = x;
        }
      }
      // The margin is half a texel and a pixel or two, never more.
      if (part.empty()) continue;
      if (lastNear >= 0) {
        EXPECT_GE(part.lo, firstNear - 2) << "round " << round << ", row " << y;
        EXPECT_LE(part.hi, lastNear + 3) << "round " << round << ", row " << y;
      } else {
        EXPECT_LE(part.hi - part.lo, 4) << "round " << round << ", row " << y;
      }
    }
  }
  EXPECT_GT(shownPixels, 10000);
  EXPECT_GT(blockShown, 10000);
  EXPECT_GT(leftOut, 100000);
}

TEST(ShownColumnsTest, DrawWholeSpansWhereNoMarginCanBePromised) {
  const Picture picture = roundPicture(48, 18.0);
  const ShownDisc disc = platform::shownDiscOf(picture.sampler());
  const Effect leaning = effectOf(100, 60, 2.0, 0.3, 1.0, 0.001, 0.0, 48);
  // 1 / w reaching 0 within the box (the effect cut by the near plane).
  Effect throughZero = leaning;
  throughZero.q = {1.0, -0.01, 0.0};
  // A picture with no clear margin.
  const ShownDisc none = platform::shownDiscOf(roundPicture(48, 40.0).sampler());
  EXPECT_FALSE(none.known);
  const auto whole = [](const platform::ShownRows& rows) {
    const Range part = platform::shownColumns(rows, 60, {5, 230});
    return part.lo == 5 && part.hi == 230;
  };
  EXPECT_FALSE(whole(platform::shownRowsOf(disc, leaning.q, leaning.attrs[0], leaning.attrs[1], 48,
                                           48, 0, 240, 0, 140)));
  EXPECT_TRUE(whole(platform::shownRowsOf(disc, throughZero.q, throughZero.attrs[0],
                                          throughZero.attrs[1], 48, 48, 0, 240, 0, 140)));
  EXPECT_TRUE(whole(platform::shownRowsOf(none, leaning.q, leaning.attrs[0], leaning.attrs[1], 48,
                                          48, 0, 240, 0, 140)));
}

}  // namespace
