// The pictures the game loads, one drawing function each. Every function draws the whole
// picture onto a fresh, transparent canvas of the picture's size.
#pragma once

#include <cairo.h>

namespace artgen {

// Menu backdrops.
void DrawBackdrop(cairo_t* cr);   // allbg.png, 1024 x 600, opaque
void DrawTitle(cairo_t* cr);      // title.png, 512 x 600
void DrawManual(cairo_t* cr);     // manual.png, 1024 x 600
void DrawKeyConfig(cairo_t* cr);  // config.png, 1024 x 600
void DrawIcon(cairo_t* cr);       // icon.png, 32 x 32

// Label sheets: cells of 200 x 50, normal label left, highlighted label right.
void DrawMenuLabels(cairo_t* cr);    // string.png, 400 x 350
void DrawActionLabels(cairo_t* cr);  // constr.png, 400 x 550
void DrawButtonLabels(cairo_t* cr);  // connum.png, 400 x 1250

// Weapon effects, each mapped whole onto a camera-facing square.
void DrawPlainBullet(cairo_t* cr);   // bullet36n.png, 36 x 36
void DrawMarkedBullet(cairo_t* cr);  // bullet36l.png, 36 x 36
void DrawSmokePuff0(cairo_t* cr);    // smook120_0.png, 120 x 120
void DrawSmokePuff1(cairo_t* cr);    // smook120_1.png, 120 x 120
void DrawSmokePuff2(cairo_t* cr);    // smook120_2.png, 120 x 120

}  // namespace artgen
