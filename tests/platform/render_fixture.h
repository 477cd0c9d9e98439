// Shared helpers of the renderer tests: a running renderer, pictures made pixel by pixel, and
// direct reads of what landed where.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/render/render_state.h"
#include "platform/render/surface.h"

class RendererTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 16;
  static constexpr int kHeight = 12;

  void SetUp() override { platform::startRenderer(kWidth, kHeight); }
  void TearDown() override { platform::stopRenderer(); }

  static platform::Surface& surface(int handle) {
    platform::Surface* s = platform::surfaceOf(handle);
    EXPECT_NE(s, nullptr) << "handle " << handle;
    static platform::Surface none;
    return s ? *s : none;
  }
  static platform::Surface& back() { return surface(DX_SCREEN_BACK); }

  // An image with an alpha channel holding `pixels` row after row.
  static int makeImage(int width, int height, const std::vector<uint32_t>& pixels) {
    const int handle = MakeGraph(width, height);
    EXPECT_GE(handle, 0);
    surface(handle).pixels = pixels;
    surface(handle).markAllDrawn();  // written behind the renderer's back
    return handle;
  }

  // Every pixel distinct and opaque, so a test can tell which one landed where.
  static std::vector<uint32_t> numbered(int width, int height) {
    std::vector<uint32_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.push_back(0xFF000000u | (0x010203u * (i + 1)));
    return pixels;
  }

  static void fill(platform::Surface& s, uint32_t colour) {
    std::fill(s.pixels.begin(), s.pixels.end(), colour);
    s.markAllDrawn();
  }

  static uint32_t at(const platform::Surface& s, int x, int y) { return s.row(y)[x]; }
};
