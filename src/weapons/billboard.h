// Camera-facing textured squares, the shape of every bullet and smoke puff: their corners,
// vertices and two triangles, how they are turned towards the eye point after each move, and
// the one material all 3D polygons are drawn with. Depends on the platform's math and 3D types.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr int kQuadCorners = 4;
constexpr int kQuadIndices = 6;
constexpr int kQuadTriangles = 2;

// A square of half-size `halfSize` in its own plane (z = 0), image upright, its vertices sitting
// on the corners (so at the world origin until the owner is first placed), and its two triangles.
void initQuad(VECTOR (&corner)[kQuadCorners], VERTEX3D (&vertex)[kQuadCorners],
              uint16_t (&index)[kQuadIndices], float halfSize);

// The placement of a quad at `pos` whose face looks back at `viewPos`, its +y as close to world
// up as that allows. Straight above, below or at the eye the facing is undefined; the quad then
// keeps the turn of `last` and only moves to `pos`, so it never gets NaN corners.
MATRIX facingMatrix(VECTOR pos, VECTOR viewPos, const MATRIX& last);

// Corners through the placement into world space; `scaling`, when given, is applied first.
void placeCorners(const VECTOR (&corner)[kQuadCorners], VERTEX3D (&vertex)[kQuadCorners],
                  const MATRIX& billboard, const MATRIX* scaling);

// Both bullets and puffs carry `corner`, `vertex`, `index`, `pos` and `billboard`.
template <class Owner>
void initQuad(Owner& owner, float halfSize) {
  initQuad(owner.corner, owner.vertex, owner.index, halfSize);
}

// Bullets: turned and placed at their full size.
template <class Owner>
void faceCamera(Owner& owner, VECTOR viewPos) {
  owner.billboard = facingMatrix(owner.pos, viewPos, owner.billboard);
  placeCorners(owner.corner, owner.vertex, owner.billboard, nullptr);
}

// Puffs: the corners are scaled about the centre by `scale` before the turn.
template <class Owner>
void faceCamera(Owner& owner, VECTOR viewPos, float scale) {
  const MATRIX scaling = MScale(MGetIdent(), scale);
  owner.billboard = facingMatrix(owner.pos, viewPos, owner.billboard);
  placeCorners(owner.corner, owner.vertex, owner.billboard, &scaling);
}

// Draws one prepared quad with `image` as its texture (nothing for an image of -1).
template <class Owner>
void drawQuad(const Owner& owner) {
  DrawPolygonIndexed3D(owner.vertex, kQuadCorners, owner.index, kQuadTriangles, owner.image, TRUE);
}

// Black diffuse with a white emissive colour: the effects show at full brightness whatever the
// lights and their fixed normals. Set once at start-up.
void setPolygonMaterial();
