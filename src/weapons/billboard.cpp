// Camera-facing quads: set-up, facing and the shared material.
#include "weapons/billboard.h"

#include <cmath>

namespace {

struct CornerLayout {
  float x, y, u, v;
};

// Image top along +y, left edge along -x, so it reads upright to the camera.
constexpr CornerLayout kCorners[kQuadCorners] = {
    {-1, +1, 0, 0},
    {-1, -1, 0, 1},
    {+1, -1, 1, 1},
    {+1, +1, 1, 0},
};
constexpr uint16_t kTriangles[kQuadIndices] = {0, 2, 1, 0, 3, 2};

bool isFinite(const MATRIX& m) {
  for (const auto& row : m.m) {
    for (const float e : row) {
      if (!std::isfinite(e)) return false;
    }
  }
  return true;
}

}  // namespace

void initQuad(VECTOR (&corner)[kQuadCorners], VERTEX3D (&vertex)[kQuadCorners],
              uint16_t (&index)[kQuadIndices], float halfSize) {
  for (int k = 0; k < kQuadCorners; ++k) {
    const CornerLayout& layout = kCorners[k];
    corner[k] = VGet(layout.x * halfSize, layout.y * halfSize, 0.0f);
    VERTEX3D& out = vertex[k];
    out.pos = corner[k];
    out.norm = VGet(0.0f, 0.0f, -1.0f);
    out.dif = GetColorU8(255, 255, 255, 255);
    out.spc = GetColorU8(0, 0, 0, 0);
    out.u = layout.u;
    out.v = layout.v;
    out.su = 0.0f;
    out.sv = 0.0f;
  }
  for (int i = 0; i < kQuadIndices; ++i) index[i] = kTriangles[i];
}

MATRIX facingMatrix(VECTOR pos, VECTOR viewPos, const MATRIX& last) {
  const VECTOR eye = VGet(0.0f, 0.0f, 0.0f);
  const VECTOR toQuad = VSub(pos, viewPos);
  const VECTOR up = VGet(0.0f, 1.0f, 0.0f);
  MATRIX look;
  CreateLookAtMatrix(&look, &eye, &toQuad, &up);
  // The inverse of the look-at turn carries the quad's plane onto the plane facing the eye.
  MATRIX turn = MInverse(look);
  if (!isFinite(look) || !isFinite(turn)) {
    // No direction to face: keep the last turn, drop its old position.
    turn = last;
    turn.m[3][0] = turn.m[3][1] = turn.m[3][2] = 0.0f;
    turn.m[3][3] = 1.0f;
  }
  return MMult(turn, MGetTranslate(pos));
}

void placeCorners(const VECTOR (&corner)[kQuadCorners], VERTEX3D (&vertex)[kQuadCorners],
                  const MATRIX& billboard, const MATRIX* scaling) {
  for (int k = 0; k < kQuadCorners; ++k) {
    const VECTOR local = scaling ? VTransform(corner[k], *scaling) : corner[k];
    vertex[k].pos = VTransform(local, billboard);
  }
}

void setPolygonMaterial() {
  MATERIALPARAM material;
  material.Diffuse = GetColorF(0.0f, 0.0f, 0.0f, 1.0f);
  material.Ambient = GetColorF(0.0f, 0.0f, 0.0f, 0.0f);
  material.Specular = GetColorF(0.0f, 0.0f, 0.0f, 0.0f);
  material.Emissive = GetColorF(1.0f, 1.0f, 1.0f, 0.0f);
  material.Power = 20.0f;
  SetMaterialParam(material);
}
