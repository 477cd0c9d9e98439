// The platform layer: the only door from the game to the machine.
// Windows, drawing, text, input, clock and random numbers behind the names and types the game
// was written against. Everything lives on the main thread; nothing here throws.
#pragma once

#include <cstdint>

constexpr int TRUE = 1;
constexpr int FALSE = 0;

// ---------------------------------------------------------------------------------------------
// Math: vectors and 4x4 matrices applied to row vectors, translation in the fourth row.
// ---------------------------------------------------------------------------------------------
struct VECTOR {
  float x, y, z;
};

struct MATRIX {
  float m[4][4];
};

VECTOR VGet(float x, float y, float z);
VECTOR VAdd(VECTOR a, VECTOR b);
VECTOR VSub(VECTOR a, VECTOR b);
VECTOR VScale(VECTOR v, float s);
float VDot(VECTOR a, VECTOR b);
VECTOR VCross(VECTOR a, VECTOR b);
// v divided by its float length; no guard against a zero vector (callers guard).
VECTOR VNorm(VECTOR v);
// 0 when the squared length is below 1e-7, else the float length.
float VSize(VECTOR v);
// Turns `in` about the y axis: out.x = cos a * x - sin a * z, out.z = cos a * z + sin a * x.
void VectorRotationY(VECTOR* out, const VECTOR* in, float angle);
// (v, 1) * m, first three components; the fourth column is ignored.
void VectorTransform(VECTOR* out, const VECTOR* in, const MATRIX* m);
VECTOR VTransform(VECTOR in, const MATRIX& m);

MATRIX MGetIdent();
MATRIX MScale(const MATRIX& m, float s);  // every element times s
MATRIX MGetTranslate(VECTOR v);
MATRIX MMult(const MATRIX& a, const MATRIX& b);  // a applied first
MATRIX MInverse(const MATRIX& m);                // identity when |det| < 1e-7
// Rz(z) * Rx(x) * Ry(y) for row vectors: a point turns about z first, then x, then y.
int CreateRotationZXYMatrix(MATRIX* out, float xAngle, float yAngle, float zAngle);
// Recovers the angles CreateRotationZXYMatrix was given.
int GetMatrixZXYRotation(const MATRIX* m, float* xAngle, float* yAngle, float* zAngle);
// Left-handed view matrix looking from eye to at.
int CreateLookAtMatrix(MATRIX* out, const VECTOR* eye, const VECTOR* at, const VECTOR* up);

// ---------------------------------------------------------------------------------------------
// System: window, start-up, message pump, clock, random numbers.
// ---------------------------------------------------------------------------------------------
int ChangeWindowMode(int windowed);
int SetGraphMode(int width, int height, int colourBits, int refreshRate);
int SetMainWindowText(const char* utf8Title);
int SetWindowIconID(int iconId);  // icon 100 is img/icon.png
int DxLib_Init();
int DxLib_End();
int SetDXArchiveKeyString(const char* key);
int ProcessMessage();  // 0 while the window is open, -1 once it was closed
int ScreenFlip();
int GetNowCount();      // milliseconds, 31-bit
int WaitTimer(int ms);  // sleeps, keeping the message pump running
int GetRand(int max);   // uniform 0..max inclusive
int GetWindowActiveFlag();
namespace platform {
// True once a quit signal (SIGTERM, SIGINT, SIGHUP) asked the game to end; the message pump then
// reports the window closed.
bool quitSignalled();
}  // namespace platform

// ---------------------------------------------------------------------------------------------
// Input: DirectInput key codes, the first joypad's button mask and sticks (-1000..1000).
// ---------------------------------------------------------------------------------------------
constexpr int DX_INPUT_PAD1 = 1;

namespace platform {
// Bit of GetJoypadInputState's mask that carries button number n (0..27): pad buttons 0..23 sit
// at bits 4..27, the direction pad at bits 3 (up), 0 (down), 1 (left) and 2 (right).
constexpr int padMaskBit(int buttonNumber) {
  constexpr int kDirectionBits[4] = {3, 0, 1, 2};
  return buttonNumber < 24 ? buttonNumber + 4 : kDirectionBits[buttonNumber - 24];
}
}  // namespace platform
int GetHitKeyStateAll(char* keys256);
int GetJoypadNum();
int GetJoypadInputState(int pad);
int GetJoypadAnalogInput(int* x, int* y, int pad);       // -1 when there is no such pad
int GetJoypadAnalogInputRight(int* x, int* y, int pad);  // -1 when there is no such pad

// ---------------------------------------------------------------------------------------------
// 2D drawing: images and screens by handle (-1 = none), blend modes, text.
// ---------------------------------------------------------------------------------------------
constexpr int DX_SCREEN_BACK = -2;
constexpr int DX_BLENDMODE_NOBLEND = 0;
constexpr int DX_BLENDMODE_ALPHA = 1;
constexpr int DX_BLENDMODE_ADD = 2;

int GetColor(int red, int green, int blue);  // 0x00RRGGBB

int LoadGraph(const char* path, int notUse3DFlag = FALSE);  // '\\' in path reads as '/'
int MakeScreen(int width, int height, int useAlphaChannel = FALSE);
int MakeGraph(int width, int height, int notUse3DFlag = FALSE);
int DeleteGraph(int handle);
int GetGraphSize(int handle, int* width, int* height);
int SetDrawScreen(int handle);
int ClearDrawScreen();
int GetDrawScreenGraph(int x1, int y1, int x2, int y2, int handle, int useClientFlag = TRUE);
int SetDrawValidGraphCreateFlag(int flag);
int SetDrawBlendMode(int mode, int param);

int DrawGraph(int x, int y, int handle, int transFlag);
int DrawRectGraph(int destX, int destY, int srcX, int srcY, int width, int height, int handle,
                  int transFlag, int turnFlag);
// Scaled by `scale` and turned by `angle` radians (clockwise on screen) so that the image's
// pixel (pivotX, pivotY) lands on (x, y).
int DrawRotaGraph2(int x, int y, int pivotX, int pivotY, double scale, double angle, int handle,
                   int transFlag, int turnFlag = FALSE);
int DrawLine(int x1, int y1, int x2, int y2, int colour, int thickness = 1);
int DrawBox(int x1, int y1, int x2, int y2, int colour, int fillFlag);

int ChangeFont(const char* fontName, int charSet = -1);
int SetFontSize(int size);
int SetFontThickness(int thickness);
// A non-zero edge colour draws a one-pixel edge in that colour around every glyph, under the
// text; 0 draws none.
int DrawString(int x, int y, const char* text, int colour, int edgeColour = 0);
int DrawFormatString(int x, int y, int colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int DrawFormatString2(int x, int y, int colour, int edgeColour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// ---------------------------------------------------------------------------------------------
// 3D state: the depth buffer used and written by 3D drawing.
// ---------------------------------------------------------------------------------------------
int SetUseZBuffer3D(int flag);
int SetWriteZBuffer3D(int flag);

// ---------------------------------------------------------------------------------------------
// 3D drawing: camera, depth-tested lines and triangles, textured indexed polygons.
// ---------------------------------------------------------------------------------------------
struct COLOR_U8 {
  uint8_t b, g, r, a;
};
struct COLOR_F {
  float r, g, b, a;
};
struct VERTEX3D {
  VECTOR pos;
  VECTOR norm;
  COLOR_U8 dif;  // vertex colour and alpha, multiplied into the texture
  COLOR_U8 spc;
  float u, v;
  float su, sv;
};
struct MATERIALPARAM {
  COLOR_F Diffuse;
  COLOR_F Ambient;
  COLOR_F Specular;
  COLOR_F Emissive;
  float Power;
};

COLOR_U8 GetColorU8(int red, int green, int blue, int alpha);
COLOR_F GetColorF(float red, float green, float blue, float alpha);
int SetMaterialParam(MATERIALPARAM material);

// Vertical field of view in radians; the aspect is that of the 1024 x 600 drawing area.
int SetupCamera_Perspective(float fov);
// Eye at `eye`, looking along (cos v sin h, -sin v, cos v cos h), twisted by t about that axis.
int SetCameraPositionAndAngle(VECTOR eye, float vRotate, float hRotate, float tRotate);
int SetCameraNearFar(float nearDistance, float farDistance);
// Where a world point lands on the draw target: x and y in pixels (pixel (i, j) covers
// [i, i + 1) x [j, j + 1)), z the depth, inside 0..1 between the near and far planes.
VECTOR ConvWorldPosToScreenPos(VECTOR world);

int DrawLine3D(VECTOR p1, VECTOR p2, int colour);
int DrawTriangle3D(VECTOR p1, VECTOR p2, VECTOR p3, int colour, int fillFlag);
// Triangle list of `polygonCount` * 3 indices into `vertices`, textured with `image`; an image
// of -1 draws nothing and returns -1.
int DrawPolygonIndexed3D(const VERTEX3D* vertices, int vertexCount, const unsigned short* indices,
                         int polygonCount, int image, int transFlag);
