// Any camera and any 3D drawing the game's calls can express (positions, angles and texture
// coordinates of any value, NaN and infinities included; indices past the vertex list; every
// blend mode and depth setting): nothing faults, and the fast loops (vector kernels, effect spans,
// the helper thread) leave exactly the pixels and depths of the reference loops.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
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

constexpr int kWidth = 320;
constexpr int kHeight = 200;
// Indices are drawn from 0 to kMaxVertices + 1, so even a full list of 8 vertices can be given
// indices 8 and 9, which point past its end.
constexpr int kMaxVertices = 8;
constexpr int kMaxDraws = 4;

// Handles made once at start-up and shared by every input; a scene keeps only a position in this
// array.
std::array<int, 3> g_textures;

// Soft round pictures with clear margins, as the effects use, in three sizes.
int softTexture(int width, int height, uint32_t seed) {
  const int image = MakeGraph(width, height);
  platform::Surface* s = platform::surfaceOf(image);
  require(s != nullptr);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Doubled offsets from the centre stay whole numbers for odd and even sizes alike. In the 5
      // by 3 picture limit is 12 + 4 = 16: the centre has r2 = 0 and alpha 255, the middle of the
      // top row r2 = 4 and alpha 255 - 63 = 192, a corner r2 = 20 and alpha 0.
      const int dx = 2 * x + 1 - width, dy = 2 * y + 1 - height;
      const int r2 = dx * dx + dy * dy, limit = width * width / 2 + height * height / 2;
      const uint32_t alpha = r2 >= limit ? 0u : static_cast<uint32_t>(255 - 255 * r2 / limit);
      // The + 1 keeps the factor from being zero at the first texel, and the unsigned product
      // wraps, so a seed gives the same colours in every run.
      const uint32_t colour = (seed * 2654435761u * static_cast<uint32_t>(x * 31 + y * 7 + 1)) >> 8;
      s->pixels[static_cast<size_t>(y) * width + x] = (alpha << 24) | (colour & 0xFFFFFFu);
    }
  }
  s->markAllDrawn();
  return image;
}

float anyFloat(FuzzedDataProvider& in, float range) {
  return anyReal<float, uint32_t>(in, range);
}

VECTOR anyVector(FuzzedDataProvider& in, float range) {
  // Separate initialisers are evaluated left to right; as arguments of VGet their order would be
  // unspecified, and a saved input could decode differently under another compiler.
  const float x = anyFloat(in, range), y = anyFloat(in, range), z = anyFloat(in, range);
  return VGet(x, y, z);
}

struct Draw {
  int mode, param;
  bool testDepth, writeDepth, trans, triangle;
  int texture;
  std::vector<VERTEX3D> vertices;
  std::vector<unsigned short> indices;
};

// One input decoded to plain values, so that both renderings replay exactly the same calls.
struct Scene {
  VECTOR eye;
  float pitch, heading, twist, fov, nearZ, farZ;
  std::vector<Draw> draws;
};

Scene sceneOf(FuzzedDataProvider& in) {
  Scene scene;
  scene.eye = anyVector(in, 500);
  scene.pitch = anyFloat(in, 3.2f);
  scene.heading = anyFloat(in, 6.4f);
  scene.twist = anyFloat(in, 3.2f);
  scene.fov = anyFloat(in, 3.2f);
  scene.nearZ = anyFloat(in, 50);
  scene.farZ = anyFloat(in, 40000);
  const int draws = in.ConsumeIntegralInRange(1, kMaxDraws);
  // An empty input yields no draws, and the comparison then covers just the prepared background.
  for (int d = 0; d < draws && in.remaining_bytes() > 0; ++d) {
    Draw draw;
    constexpr int kModes[] = {DX_BLENDMODE_NOBLEND, DX_BLENDMODE_ALPHA, DX_BLENDMODE_ADD};
    draw.mode = kModes[in.ConsumeIntegralInRange(0, 2)];
    // Reaches past both ends of the 0 to 255 scale.
    draw.param = in.ConsumeIntegralInRange(-10, 300);
    draw.testDepth = in.ConsumeBool();
    draw.writeDepth = in.ConsumeBool();
    draw.trans = in.ConsumeBool();
    draw.triangle = in.ConsumeIntegralInRange(0, 3) == 0;  // a flat triangle, else textured
    draw.texture = in.ConsumeIntegralInRange(0, 2);
    // At least one vertex, because drawScene takes indices modulo the size of this list.
    const int count = in.ConsumeIntegralInRange(1, kMaxVertices);
    for (int v = 0; v < count; ++v) {
      VERTEX3D vertex{};
      vertex.pos = anyVector(in, 800);
      vertex.u = anyFloat(in, 2.5f);
      vertex.v = anyFloat(in, 2.5f);
      // Full opaque white gets a flag of its own, since four random bytes would hit it about once
      // in four thousand million tries.
      const bool white = in.ConsumeBool();
      vertex.dif = white ? GetColorU8(255, 255, 255, 255)
                         : GetColorU8(in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(),
                                      in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>());
      draw.vertices.push_back(vertex);
    }
    const int triangles = in.ConsumeIntegralInRange(1, 2);
    for (int k = 0; k < triangles * 3; ++k) {
      draw.indices.push_back(in.ConsumeIntegralInRange<unsigned short>(0, kMaxVertices + 1));
    }
    scene.draws.push_back(std::move(draw));
  }
  return scene;
}

struct Frame {
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> depth;
};

// Runs twice per input in one process, so whatever an earlier scene left behind must be set again
// before drawing, or the two frames could differ for reasons other than the kernels.
Frame drawScene(const Scene& scene) {
  platform::resetCamera();  // a call refused below leaves the start state, not the last input's
  SetupCamera_Perspective(scene.fov);
  SetCameraNearFar(scene.nearZ, scene.farZ);
  SetCameraPositionAndAngle(scene.eye, scene.pitch, scene.heading, scene.twist);
  SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
  ClearDrawScreen();
  platform::Surface& back = platform::g_context.back;
  for (size_t i = 0; i < back.pixels.size(); ++i) {
    // A varied background makes a stray or wrongly blended pixel show where a flat one might hide
    // it; pixel 1, for instance, becomes 0xFF9E3779.
    back.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  }
  for (const Draw& draw : scene.draws) {
    SetDrawBlendMode(draw.mode, draw.param);
    SetUseZBuffer3D(draw.testDepth ? TRUE : FALSE);
    SetWriteZBuffer3D(draw.writeDepth ? TRUE : FALSE);
    const auto vertexCount = static_cast<int>(draw.vertices.size());
    if (draw.triangle) {
      // The flat triangle takes corners by value, so its indices are wrapped here: index 9 among 4
      // vertices gives vertex 1. The indexed call below gets them raw, together with the vertex
      // count.
      const auto at = [&](size_t k) {
        return draw.vertices[draw.indices[k] % draw.vertices.size()];
      };
      DrawTriangle3D(at(0).pos, at(1).pos, at(2).pos, 0x40A0E0, draw.trans ? TRUE : FALSE);
    } else {
      DrawPolygonIndexed3D(draw.vertices.data(), vertexCount, draw.indices.data(),
                           static_cast<int>(draw.indices.size() / 3), g_textures[draw.texture],
                           draw.trans ? TRUE : FALSE);
    }
  }
  // Effects wait in a queue until something reads the pixels, as this does.
  Frame frame{platform::backBuffer().pixels, {}};
  // Read after the pixels, once the queue has been drawn, and copied out because the next
  // rendering reuses the same buffer.
  const uint32_t* depth = platform::g_context.depth.forReading();
  frame.depth.assign(depth, depth + back.pixels.size());
  return frame;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::startRenderer(kWidth, kHeight);
  // The renderer is started first, as these pictures are made through its graph calls.
  g_textures = {softTexture(5, 3, 1), softTexture(64, 64, 2), softTexture(120, 120, 3)};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const Scene scene = sceneOf(in);
  // The switch outlives the call, so it is set before each rendering; the loops under test are
  // left on afterwards.
  platform::useReferenceKernels(true);
  const Frame expected = drawScene(scene);
  platform::useReferenceKernels(false);
  const Frame drawn = drawScene(scene);
  // Exact equality with no tolerance: one differing bit in a colour or a depth stops the run.
  require(drawn.pixels == expected.pixels);
  require(drawn.depth == expected.depth);
  return 0;
}
