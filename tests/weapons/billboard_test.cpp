// Camera-facing quads: their set-up and their turn towards the eye point.
#include "weapons/billboard.h"

#include <gtest/gtest.h>

#include "weapons_rig.h"

namespace {

// The fields bullets and puffs share.
struct Quad {
  VECTOR pos{0, 0, 0};
  VECTOR corner[kQuadCorners];
  VERTEX3D vertex[kQuadCorners];
  uint16_t index[kQuadIndices];
  MATRIX billboard = MGetIdent();
  int image = -1;
};

Quad freshQuad(float halfSize, VECTOR pos) {
  Quad quad;
  initQuad(quad, halfSize);
  quad.pos = pos;
  return quad;
}

TEST(Billboard, FreshQuadSitsOnItsCornersAtTheOriginAndShowsTheImageUpright) {
  const Quad quad = freshQuad(20, VGet(5, 6, 7));
  const VECTOR corners[4] = {{-20, 20, 0}, {-20, -20, 0}, {20, -20, 0}, {20, 20, 0}};
  const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int k = 0; k < 4; ++k) {
    expectNear(quad.corner[k], corners[k], 0);
    expectNear(quad.vertex[k].pos, corners[k], 0);
    expectNear(quad.vertex[k].norm, VGet(0, 0, -1), 0);
    EXPECT_EQ(quad.vertex[k].u, uv[k][0]);
    EXPECT_EQ(quad.vertex[k].v, uv[k][1]);
    EXPECT_EQ(quad.vertex[k].su, 0);
    EXPECT_EQ(quad.vertex[k].sv, 0);
    const COLOR_U8 white = quad.vertex[k].dif;
    EXPECT_EQ(white.r + white.g + white.b + white.a, 4 * 255);
    EXPECT_EQ(quad.vertex[k].spc.a, 0);
  }
  const uint16_t triangles[6] = {0, 2, 1, 0, 3, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(quad.index[i], triangles[i]);
}

struct FacingCase {
  const char* name;
  VECTOR offset;   // quad position minus eye point
  VECTOR vertex0;  // where vertex 0 lands, relative to the quad's position
};

TEST(Billboard, QuadTurnsToFaceTheEyePoint) {
  const FacingCase cases[] = {
      {"ahead", {0, 0, 100}, {-20, 20, 0}},
      {"to the right", {100, 0, 0}, {0, 20, 20}},
      {"behind", {0, 0, -100}, {20, 20, 0}},
      {"to the left", {-100, 0, 0}, {0, 20, -20}},
  };
  const VECTOR eye = VGet(300, 180, -50);
  for (const auto& c : cases) {
    Quad quad = freshQuad(20, VAdd(eye, c.offset));
    faceCamera(quad, eye);
    expectNear(VSub(quad.vertex[0].pos, quad.pos), c.vertex0, 1e-4f);
    // The placement is kept: the turn, then the quad's position in the fourth row.
    EXPECT_FLOAT_EQ(quad.billboard.m[3][0], quad.pos.x) << c.name;
    EXPECT_FLOAT_EQ(quad.billboard.m[3][2], quad.pos.z) << c.name;
  }
}

TEST(Billboard, TiltedQuadLiesAcrossTheLineOfSightWithItsTopUp) {
  const VECTOR eye = VGet(0, 180, 0);
  Quad quad = freshQuad(20, VGet(70, 400, 300));
  faceCamera(quad, eye);
  const VECTOR sight = VSub(quad.pos, eye);
  for (const auto& vertex : quad.vertex) {
    EXPECT_NEAR(VDot(VSub(vertex.pos, quad.pos), VNorm(sight)), 0, 1e-3f);
    EXPECT_NEAR(VSize(VSub(vertex.pos, quad.pos)), 20 * std::sqrt(2.0f), 1e-3f);
  }
  // Vertex 0 is the image's top-left, vertex 1 its bottom-left.
  EXPECT_GT(quad.vertex[0].pos.y, quad.vertex[1].pos.y);
}

TEST(Billboard, PuffScaleGrowsTheCornersAboutTheCentre) {
  Quad quad = freshQuad(40, VGet(10, 20, 500));
  faceCamera(quad, VGet(10, 20, 0), 2.0f);
  const VECTOR expected[4] = {{-80, 80, 0}, {-80, -80, 0}, {80, -80, 0}, {80, 80, 0}};
  for (int k = 0; k < 4; ++k) expectNear(VSub(quad.vertex[k].pos, quad.pos), expected[k], 1e-4f);
}

TEST(Billboard, WithNoDirectionToFaceTheQuadKeepsItsLastTurnAndMoves) {
  const VECTOR eye = VGet(0, 180, 0);
  const VECTOR straight[] = {
      {0, 0, 0},        // at the eye point
      {0, 250, 0},      // straight above
      {0, -90, 0},      // straight below
      {1e-30f, 50, 0},  // so close to vertical the turn's axes cannot be normalised
  };
  for (const VECTOR& offset : straight) {
    Quad quad = freshQuad(20, VAdd(eye, VGet(100, 0, 0)));
    faceCamera(quad, eye);  // facing along +x
    quad.pos = VAdd(eye, offset);
    faceCamera(quad, eye);
    for (const auto& vertex : quad.vertex) EXPECT_TRUE(isFinite(vertex.pos));
    expectNear(VSub(quad.vertex[0].pos, quad.pos), VGet(0, 20, 20), 1e-4f);
  }
}

TEST(Billboard, FreshQuadWithNoDirectionStaysUnturnedAtItsPosition) {
  const VECTOR eye = VGet(0, 180, 0);
  Quad quad = freshQuad(20, eye);
  faceCamera(quad, eye, 1.5f);
  expectNear(quad.vertex[0].pos, VAdd(eye, VGet(-30, 30, 0)), 1e-4f);
}

}  // namespace
