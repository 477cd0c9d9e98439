// Vectors and 4x4 matrices for row vectors (v * M, translation in the fourth row).
// Depends on nothing but <cmath>. Everything is computed in float, as the game expects: the
// fighter's motion and the muzzle position are tuned to these exact roundings.
#include <cmath>

#include "platform/platform.h"

namespace {

// Below this magnitude a determinant counts as zero and MInverse gives up.
constexpr float kSingularDet = 1e-7f;
// Below this squared length VSize reports 0.
constexpr float kTinySquaredLength = 1e-7f;
// cos X below this (pitch at +-90 degrees) leaves the heading and roll mixed together.
constexpr float kGimbalLock = 1e-6f;

}  // namespace

VECTOR VGet(float x, float y, float z) {
  return VECTOR{x, y, z};
}

VECTOR VAdd(VECTOR a, VECTOR b) {
  return VECTOR{a.x + b.x, a.y + b.y, a.z + b.z};
}

VECTOR VSub(VECTOR a, VECTOR b) {
  return VECTOR{a.x - b.x, a.y - b.y, a.z - b.z};
}

VECTOR VScale(VECTOR v, float s) {
  return VECTOR{v.x * s, v.y * s, v.z * s};
}

float VDot(VECTOR a, VECTOR b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

VECTOR VCross(VECTOR a, VECTOR b) {
  return VECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

VECTOR VNorm(VECTOR v) {
  const float length = sqrtf(VDot(v, v));
  return VECTOR{v.x / length, v.y / length, v.z / length};
}

float VSize(VECTOR v) {
  const float squared = VDot(v, v);
  return squared < kTinySquaredLength ? 0.0f : sqrtf(squared);
}

void VectorRotationY(VECTOR* out, const VECTOR* in, float angle) {
  const float s = sinf(angle);
  const float c = cosf(angle);
  // Read everything first: out may be in.
  const VECTOR v = *in;
  *out = VECTOR{c * v.x - s * v.z, v.y, c * v.z + s * v.x};
}

void VectorTransform(VECTOR* out, const VECTOR* in, const MATRIX* m) {
  *out = VTransform(*in, *m);
}

VECTOR VTransform(VECTOR in, const MATRIX& m) {
  const auto& e = m.m;
  return VECTOR{in.x * e[0][0] + in.y * e[1][0] + in.z * e[2][0] + e[3][0],
                in.x * e[0][1] + in.y * e[1][1] + in.z * e[2][1] + e[3][1],
                in.x * e[0][2] + in.y * e[1][2] + in.z * e[2][2] + e[3][2]};
}

MATRIX MGetIdent() {
  MATRIX r{};
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

MATRIX MScale(const MATRIX& m, float s) {
  MATRIX r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) r.m[row][col] = m.m[row][col] * s;
  }
  return r;
}

MATRIX MGetTranslate(VECTOR v) {
  MATRIX r = MGetIdent();
  r.m[3][0] = v.x;
  r.m[3][1] = v.y;
  r.m[3][2] = v.z;
  return r;
}

MATRIX MMult(const MATRIX& a, const MATRIX& b) {
  MATRIX r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[row][k] * b.m[k][col];
      r.m[row][col] = sum;
    }
  }
  return r;
}

MATRIX MInverse(const MATRIX& m) {
  const auto& e = m.m;
  // The twelve 2x2 minors of the upper and lower row pairs; every cofactor is built from them.
  const float s0 = e[0][0] * e[1][1] - e[1][0] * e[0][1];
  const float s1 = e[0][0] * e[1][2] - e[1][0] * e[0][2];
  const float s2 = e[0][0] * e[1][3] - e[1][0] * e[0][3];
  const float s3 = e[0][1] * e[1][2] - e[1][1] * e[0][2];
  const float s4 = e[0][1] * e[1][3] - e[1][1] * e[0][3];
  const float s5 = e[0][2] * e[1][3] - e[1][2] * e[0][3];
  const float c5 = e[2][2] * e[3][3] - e[3][2] * e[2][3];
  const float c4 = e[2][1] * e[3][3] - e[3][1] * e[2][3];
  const float c3 = e[2][1] * e[3][2] - e[3][1] * e[2][2];
  const float c2 = e[2][0] * e[3][3] - e[3][0] * e[2][3];
  const float c1 = e[2][0] * e[3][2] - e[3][0] * e[2][2];
  const float c0 = e[2][0] * e[3][1] - e[3][0] * e[2][1];

  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (std::fabs(det) < kSingularDet) return MGetIdent();
  const float inv = 1.0f / det;

  MATRIX r;
  r.m[0][0] = (e[1][1] * c5 - e[1][2] * c4 + e[1][3] * c3) * inv;
  r.m[0][1] = (-e[0][1] * c5 + e[0][2] * c4 - e[0][3] * c3) * inv;
  r.m[0][2] = (e[3][1] * s5 - e[3][2] * s4 + e[3][3] * s3) * inv;
  r.m[0][3] = (-e[2][1] * s5 + e[2][2] * s4 - e[2][3] * s3) * inv;
  r.m[1][0] = (-e[1][0] * c5 + e[1][2] * c2 - e[1][3] * c1) * inv;
  r.m[1][1] = (e[0][0] * c5 - e[0][2] * c2 + e[0][3] * c1) * inv;
  r.m[1][2] = (-e[3][0] * s5 + e[3][2] * s2 - e[3][3] * s1) * inv;
  r.m[1][3] = (e[2][0] * s5 - e[2][2] * s2 + e[2][3] * s1) * inv;
  r.m[2][0] = (e[1][0] * c4 - e[1][1] * c2 + e[1][3] * c0) * inv;
  r.m[2][1] = (-e[0][0] * c4 + e[0][1] * c2 - e[0][3] * c0) * inv;
  r.m[2][2] = (e[3][0] * s4 - e[3][1] * s2 + e[3][3] * s0) * inv;
  r.m[2][3] = (-e[2][0] * s4 + e[2][1] * s2 - e[2][3] * s0) * inv;
  r.m[3][0] = (-e[1][0] * c3 + e[1][1] * c1 - e[1][2] * c0) * inv;
  r.m[3][1] = (e[0][0] * c3 - e[0][1] * c1 + e[0][2] * c0) * inv;
  r.m[3][2] = (-e[3][0] * s3 + e[3][1] * s1 - e[3][2] * s0) * inv;
  r.m[3][3] = (e[2][0] * s3 - e[2][1] * s1 + e[2][2] * s0) * inv;
  return r;
}

int CreateRotationZXYMatrix(MATRIX* out, float xAngle, float yAngle, float zAngle) {
  const float sx = sinf(xAngle), cx = cosf(xAngle);
  const float sy = sinf(yAngle), cy = cosf(yAngle);
  const float sz = sinf(zAngle), cz = cosf(zAngle);
  *out = MATRIX{{{sy * sx * sz + cy * cz, sz * cx, cy * sx * sz - sy * cz, 0.0f},
                 {sy * sx * cz - cy * sz, cx * cz, sy * sz + cy * sx * cz, 0.0f},
                 {cx * sy, -sx, cx * cy, 0.0f},
                 {0.0f, 0.0f, 0.0f, 1.0f}}};
  return 0;
}

int GetMatrixZXYRotation(const MATRIX* m, float* xAngle, float* yAngle, float* zAngle) {
  const auto& e = m->m;
  // Row 0 column 1 and row 1 column 1 are sz*cx and cz*cx; column 2 of row 2 and row 0 give
  // the heading. When cx vanishes (pitch at +-90 degrees) those are all zero and only the sum
  // or difference of heading and roll is left: roll is then taken as 0 and the whole turn
  // goes into the heading, read from row 0 (cos and -sin of it there).
  if (std::hypot(e[0][1], e[1][1]) < kGimbalLock) {
    *zAngle = 0.0f;
    *yAngle = atan2f(-e[0][2], e[0][0]);
    *xAngle = e[2][1] < 0.0f ? 1.5707963f : -1.5707963f;
    return 0;
  }
  *yAngle = atan2f(e[2][0], e[2][2]);
  *zAngle = atan2f(e[0][1], e[1][1]);
  // cx = m11 / cos Z = m01 / sin Z: the same value either way, so divide by whichever of
  // cos Z and sin Z is larger. Near a roll of +-90 degrees cos Z is close to zero and m11 / cos Z
  // would blow up (or divide by zero); sin Z is then close to +-1.
  const float cz = cosf(*zAngle);
  const float sz = sinf(*zAngle);
  const float cx = std::fabs(cz) >= std::fabs(sz) ? e[1][1] / cz : e[0][1] / sz;
  *xAngle = atan2f(-e[2][1], cx);
  return 0;
}

int CreateLookAtMatrix(MATRIX* out, const VECTOR* eye, const VECTOR* at, const VECTOR* up) {
  // The axes are crossed before any of them is normalised; normalising afterwards gives the
  // same directions with one rounding fewer on the way.
  const VECTOR zAxis = VSub(*at, *eye);
  const VECTOR xAxis = VCross(*up, zAxis);
  const VECTOR yAxis = VCross(zAxis, xAxis);
  const VECTOR x = VNorm(xAxis);
  const VECTOR y = VNorm(yAxis);
  const VECTOR z = VNorm(zAxis);
  *out = MATRIX{{{x.x, y.x, z.x, 0.0f},
                 {x.y, y.y, z.y, 0.0f},
                 {x.z, y.z, z.z, 0.0f},
                 {-VDot(x, *eye), -VDot(y, *eye), -VDot(z, *eye), 1.0f}}};
  return 0;
}
