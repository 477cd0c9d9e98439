// Vector and matrix operations: known values, the rotation built from elementary turns, the
// angle read-back, inversion and the look-at view.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/platform.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDeg = kPi / 180.0f;
constexpr float kTol = 1e-5f;

void expectVector(VECTOR actual, VECTOR expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

void expectMatrix(const MATRIX& actual, const MATRIX& expected, float tol = kTol) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tol) << "element " << r << c;
    }
  }
}

// Elementary turns for row vectors, written out independently of the combined formula.
MATRIX rotX(float a) {
  const float s = std::sin(a), c = std::cos(a);
  return MATRIX{{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
}
MATRIX rotY(float a) {
  const float s = std::sin(a), c = std::cos(a);
  return MATRIX{{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}
MATRIX rotZ(float a) {
  const float s = std::sin(a), c = std::cos(a);
  return MATRIX{{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

TEST(Vectors, BasicOperations) {
  const VECTOR a = VGet(1, 2, 3);
  const VECTOR b = VGet(-4, 5, 0.5f);
  expectVector(VAdd(a, b), VGet(-3, 7, 3.5f));
  expectVector(VSub(a, b), VGet(5, -3, 2.5f));
  expectVector(VScale(a, -2), VGet(-2, -4, -6));
  EXPECT_FLOAT_EQ(VDot(a, b), -4 + 10 + 1.5f);
  expectVector(VCross(a, b), VGet(2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4));
  expectVector(VCross(VGet(1, 0, 0), VGet(0, 1, 0)), VGet(0, 0, 1));
  expectVector(VNorm(VGet(3, 0, -4)), VGet(0.6f, 0, -0.8f));
}

TEST(Vectors, SizeIsZeroBelowTheThreshold) {
  struct Case {
    VECTOR v;
    float size;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0.0f},
      {{3e-4f, 0, 0}, 0.0f},          // squared 9e-8, below 1e-7
      {{2e-4f, 2e-4f, 1e-4f}, 0.0f},  // squared 9e-8
      {{4e-4f, 0, 0}, 4e-4f},         // squared 1.6e-7
      {{0, -3, 4}, 5.0f},
      {{1000, 2000, 2000}, 3000.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(VSize(c.v), c.size) << c.v.x << " " << c.v.y << " " << c.v.z;
  }
}

TEST(Vectors, RotationYTable) {
  struct Case {
    float angle;
    VECTOR in, out;
  };
  const Case cases[] = {
      {0.0f, {1, 2, 3}, {1, 2, 3}},
      {kPi / 2, {1, 2, 3}, {-3, 2, 1}},
      {-kPi / 2, {1, 2, 3}, {3, 2, -1}},
      {kPi, {1, 2, 3}, {-1, 2, -3}},
      // The fighter's forward from its heading h: turning (0, 0, 1) by -h gives (sin h, 0, cos h).
      {-0.3f, {0, 0, 1}, {std::sin(0.3f), 0, std::cos(0.3f)}},
  };
  for (const Case& c : cases) {
    VECTOR out;
    VectorRotationY(&out, &c.in, c.angle);
    expectVector(out, c.out);
  }
  // In place.
  VECTOR v = VGet(1, 2, 3);
  VectorRotationY(&v, &v, kPi / 2);
  expectVector(v, VGet(-3, 2, 1));
}

TEST(Matrices, TransformIgnoresTheFourthColumn) {
  const MATRIX m{{{1, 2, 3, 100}, {4, 5, 6, 200}, {7, 8, 9, 300}, {10, 11, 12, 400}}};
  const VECTOR in = VGet(1, -1, 2);
  const VECTOR expected = VGet(1 - 4 + 14 + 10, 2 - 5 + 16 + 11, 3 - 6 + 18 + 12);
  expectVector(VTransform(in, m), expected);
  VECTOR out;
  VectorTransform(&out, &in, &m);
  expectVector(out, expected);
}

TEST(Matrices, IdentityScaleTranslateAndProductOrder) {
  const MATRIX m{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
  expectMatrix(MMult(MGetIdent(), m), m);
  expectMatrix(MMult(m, MGetIdent()), m);

  const MATRIX scaled = MScale(m, 0.5f);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(scaled.m[r][c], m.m[r][c] * 0.5f);
  }

  const MATRIX t = MGetTranslate(VGet(10, 20, 30));
  expectMatrix(t, MATRIX{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});

  // A applied first: turn (1, 0, 0) a quarter about y to (0, 0, -1), then move it.
  const MATRIX turnThenMove = MMult(rotY(kPi / 2), t);
  expectVector(VTransform(VGet(1, 0, 0), turnThenMove), VGet(10, 20, 29));
  const MATRIX moveThenTurn = MMult(t, rotY(kPi / 2));
  expectVector(VTransform(VGet(1, 0, 0), moveThenTurn), VGet(30, 20, -11));
}

// X, Y, Z in degrees: pitch, heading, roll.
struct Angles {
  float x, y, z;
};

TEST(Rotation, MatchesZThenXThenYTurns) {
  const Angles cases[] = {{0, 0, 0},     {90, 0, 0},      {0, 90, 0},    {0, 0, 90},
                          {30, -45, 10}, {-20, 170, -70}, {80, -179, 80}};
  for (const Angles& a : cases) {
    MATRIX m;
    CreateRotationZXYMatrix(&m, a.x * kDeg, a.y * kDeg, a.z * kDeg);
    const MATRIX expected = MMult(MMult(rotZ(a.z * kDeg), rotX(a.x * kDeg)), rotY(a.y * kDeg));
    SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
    expectMatrix(m, expected);
  }
}

TEST(Rotation, AngleConventionsTheFighterRelies) {
  MATRIX m;
  // Positive pitch tips the nose down.
  CreateRotationZXYMatrix(&m, 0.25f, 0, 0);
  EXPECT_NEAR(m.m[2][1], -std::sin(0.25f), kTol);
  // The heading turns the nose from +z towards +x.
  CreateRotationZXYMatrix(&m, 0, 0.4f, 0);
  expectVector(VTransform(VGet(0, 0, 1), m), VGet(std::sin(0.4f), 0, std::cos(0.4f)));
  // Positive roll raises the right side.
  CreateRotationZXYMatrix(&m, 0, 0, 0.3f);
  EXPECT_GT(VTransform(VGet(1, 0, 0), m).y, 0.0f);
}

TEST(Rotation, ReadBackInvertsCreate) {
  const Angles cases[] = {
      {0, 0, 0},      {10, 20, 30},  {-80, 179, 80},   {80, -179, -80}, {45, 90, -45},
      {-45, -90, 45}, {60, 135, 70}, {-70, -135, -60}, {5, 180, -5},    {0, -170, 79},
      {79, 0, 0},     {-33, 12, 89}, {12, -100, -89},  {1, 1, 1},       {-1, 0, 60},
  };
  for (const Angles& a : cases) {
    MATRIX m;
    CreateRotationZXYMatrix(&m, a.x * kDeg, a.y * kDeg, a.z * kDeg);
    float x = 0, y = 0, z = 0;
    GetMatrixZXYRotation(&m, &x, &y, &z);
    SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
    EXPECT_NEAR(x, a.x * kDeg, 1e-4f);
    // +-180 degrees of heading are the same turn.
    EXPECT_NEAR(std::remainder(y - a.y * kDeg, 2 * kPi), 0.0f, 1e-4f);
    EXPECT_NEAR(z, a.z * kDeg, 1e-4f);
  }
}

// The rotation for the angles with every element that float rounding left near zero made
// exactly zero, as for a matrix put together from exact right-angle turns.
MATRIX exactRotation(const Angles& a) {
  MATRIX m;
  CreateRotationZXYMatrix(&m, a.x * kDeg, a.y * kDeg, a.z * kDeg);
  for (auto& row : m.m) {
    for (float& v : row) v = std::fabs(v) < 1e-6f ? 0.0f : v;
  }
  return m;
}

TEST(Rotation, ReadBackAtRightAngles) {
  // Roll at +-90 degrees: cos Z is zero and the pitch must still come back.
  for (const Angles a : {Angles{30, 40, 90}, Angles{-50, -120, -90}, Angles{0, 0, 90}}) {
    const MATRIX m = exactRotation(a);
    float x = 0, y = 0, z = 0;
    GetMatrixZXYRotation(&m, &x, &y, &z);
    SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
    EXPECT_NEAR(x, a.x * kDeg, 1e-4f);
    EXPECT_NEAR(y, a.y * kDeg, 1e-4f);
    EXPECT_NEAR(z, a.z * kDeg, 1e-4f);
  }
  // Pitch at +-90 degrees: heading and roll cannot be told apart, but the angles read back
  // must build the same rotation again.
  for (const Angles a : {Angles{90, 30, 20}, Angles{-90, -60, 45}, Angles{90, 0, 0}}) {
    for (const bool exact : {false, true}) {
      MATRIX m;
      CreateRotationZXYMatrix(&m, a.x * kDeg, a.y * kDeg, a.z * kDeg);
      if (exact) m = exactRotation(a);
      float x = 0, y = 0, z = 0;
      GetMatrixZXYRotation(&m, &x, &y, &z);
      MATRIX again;
      CreateRotationZXYMatrix(&again, x, y, z);
      SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z << " exact " << exact);
      expectMatrix(again, m, 1e-5f);
    }
  }
}

TEST(Inverse, UndoesRotationAndTranslation) {
  MATRIX rotation;
  CreateRotationZXYMatrix(&rotation, 0.3f, -1.2f, 0.7f);
  const MATRIX m = MMult(rotation, MGetTranslate(VGet(120, -40, 3000)));
  const MATRIX inv = MInverse(m);
  // Float rounding of a translation in the thousands leaves a few 1e-4 in the fourth row.
  expectMatrix(MMult(inv, m), MGetIdent(), 1e-3f);
  expectMatrix(MMult(m, inv), MGetIdent(), 1e-3f);
  expectVector(VTransform(VTransform(VGet(5, 6, 7), m), inv), VGet(5, 6, 7), 1e-3f);
}

TEST(Inverse, GeneralMatrixWithAFourthColumn) {
  // Every element non-zero, determinant 78: exercises each cofactor.
  const MATRIX m{{{2, 1, 1, 3}, {1, 3, 2, 1}, {4, 1, 5, 2}, {1, 2, 1, 6}}};
  const MATRIX inv = MInverse(m);
  expectMatrix(MMult(m, inv), MGetIdent(), 1e-5f);
  expectMatrix(MMult(inv, m), MGetIdent(), 1e-5f);
}

TEST(Inverse, SingularGivesIdentity) {
  const MATRIX equalRows{{{1, 2, 3, 4}, {1, 2, 3, 4}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
  expectMatrix(MInverse(equalRows), MGetIdent(), 0.0f);
  // Determinant 1e-8: below the threshold although the matrix is invertible.
  expectMatrix(MInverse(MScale(MGetIdent(), 0.01f)), MGetIdent(), 0.0f);
  // Determinant 1e-4: inverted.
  expectMatrix(MInverse(MScale(MGetIdent(), 0.1f)), MScale(MGetIdent(), 10.0f), 1e-4f);
}

TEST(LookAt, MapsTheTargetOntoPositiveZ) {
  const VECTOR eye = VGet(100, 50, -200);
  const VECTOR at = VGet(300, 50, 0);
  const VECTOR up = VGet(0, 1, 0);
  MATRIX view;
  CreateLookAtMatrix(&view, &eye, &at, &up);
  const float distance = std::sqrt(200.0f * 200.0f * 2);
  expectVector(VTransform(at, view), VGet(0, 0, distance), 1e-3f);
  expectVector(VTransform(eye, view), VGet(0, 0, 0), 1e-3f);
  // Left-handed: looking along (1, 0, 1) with y up, the right-hand side is (1, 0, -1).
  expectVector(VTransform(VAdd(eye, VGet(1, 0, -1)), view), VGet(std::sqrt(2.0f), 0, 0), 1e-3f);
  expectVector(VTransform(VAdd(eye, VGet(0, 7, 0)), view), VGet(0, 7, 0), 1e-3f);
  EXPECT_EQ(view.m[0][3], 0.0f);
  EXPECT_EQ(view.m[3][3], 1.0f);
}

TEST(LookAt, TiltedUpVectorIsOrthogonalised) {
  // From the origin along +z with an up vector leaning forward: the view's y axis is the
  // up vector with its forward part removed, so the view is just the identity.
  const VECTOR eye = VGet(0, 0, 0);
  const VECTOR at = VGet(0, 0, 5);
  const VECTOR up = VGet(0, 2, 3);
  MATRIX view;
  CreateLookAtMatrix(&view, &eye, &at, &up);
  expectMatrix(view, MGetIdent());
}

// ---------------------------------------------------------------------------------------------
// Exact single-precision rounding. The fighter's motion, the muzzle and the billboards depend on
// these operations rounding each product and sum on its own, in the order written (the build
// forbids fused multiply-adds for this). Each result is compared bit for bit with the formula
// written out term by term, over many values where a fused or reordered sum would differ.
// ---------------------------------------------------------------------------------------------
struct Lcg {
  uint32_t state = 12345;
  float next() {  // -1000..1000 with a full spread of low bits
    state = state * 1664525u + 1013904223u;
    return (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 2000.0f;
  }
};

uint32_t bitsOf(float f) {
  return std::bit_cast<uint32_t>(f);
}

void expectSameBits(VECTOR actual, float x, float y, float z) {
  EXPECT_EQ(bitsOf(actual.x), bitsOf(x));
  EXPECT_EQ(bitsOf(actual.y), bitsOf(y));
  EXPECT_EQ(bitsOf(actual.z), bitsOf(z));
}

TEST(ExactRounding, VectorOperationsRoundEachStep) {
  Lcg r;
  for (int i = 0; i < 2000; ++i) {
    const VECTOR a = VGet(r.next(), r.next(), r.next());
    const VECTOR b = VGet(r.next(), r.next(), r.next());
    const float s = r.next() / 100.0f;
    volatile float ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
    // Products first, each rounded, then summed left to right.
    const float pxx = ax * bx, pyy = ay * by, pzz = az * bz;
    const float dot1 = pxx + pyy;
    EXPECT_EQ(bitsOf(VDot(a, b)), bitsOf(dot1 + pzz));
    const float yz = ay * bz, zy = az * by, zx = az * bx, xz = ax * bz, xy = ax * by, yx = ay * bx;
    expectSameBits(VCross(a, b), yz - zy, zx - xz, xy - yx);
    const float xx = ax * ax, yy = ay * ay, zz = az * az;
    const float xxyy = xx + yy;
    const float length = std::sqrt(xxyy + zz);
    expectSameBits(VNorm(a), ax / length, ay / length, az / length);
    EXPECT_EQ(bitsOf(VSize(a)), bitsOf(length));
    const float sn = std::sin(s), cs = std::cos(s);
    const float cx = cs * ax, sz = sn * az, cz = cs * az, sx = sn * ax;
    VECTOR turned;
    VectorRotationY(&turned, &a, s);
    expectSameBits(turned, cx - sz, ay, cz + sx);
    if (HasFailure()) return;
  }
}

TEST(ExactRounding, TransformAndProductRoundEachStep) {
  Lcg r;
  for (int i = 0; i < 500; ++i) {
    MATRIX m, n;
    for (auto& row : m.m) {
      for (float& e : row) e = r.next() / 500.0f;
    }
    for (auto& row : n.m) {
      for (float& e : row) e = r.next() / 500.0f;
    }
    const VECTOR v = VGet(r.next(), r.next(), r.next());
    VECTOR out;
    VectorTransform(&out, &v, &m);
    float expected[3];
    for (int c = 0; c < 3; ++c) {
      volatile float t0 = v.x * m.m[0][c], t1 = v.y * m.m[1][c], t2 = v.z * m.m[2][c];
      const float sum01 = t0 + t1;
      const float sum012 = sum01 + t2;
      expected[c] = sum012 + m.m[3][c];
    }
    expectSameBits(out, expected[0], expected[1], expected[2]);
    const MATRIX p = MMult(m, n);
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 4; ++col) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) {
          volatile float term = m.m[row][k] * n.m[k][col];
          sum = sum + term;
        }
        EXPECT_EQ(bitsOf(p.m[row][col]), bitsOf(sum)) << row << "," << col;
      }
    }
    if (HasFailure()) return;
  }
}

}  // namespace
