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

// Cockpit display: fixed panels.
void DrawFlash(cairo_t* cr);            // flash.png, 1024 x 600, added over the view
void DrawRadar(cairo_t* cr);            // radar.png, 140 x 140
void DrawConnect(cairo_t* cr);          // connect.png, 150 x 72
void DrawLinkId(cairo_t* cr);           // id.png, 100 x 20
void DrawSituation(cairo_t* cr);        // situation.png, 114 x 32
void DrawMachineDiagram(cairo_t* cr);   // senjyutuki_ste.png, 200 x 198
void DrawThrusterOverlay(cairo_t* cr);  // senjyutuki_jet.png, 200 x 198
void DrawAgSystem(cairo_t* cr);         // ag_system.png, 140 x 80

// Cockpit display: gauge cluster.
void DrawMeterFrame(cairo_t* cr);    // metergaid.png, 390 x 395
void DrawSpeedBox(cairo_t* cr);      // speed.png, 78 x 18
void DrawCompassStrip(cairo_t* cr);  // news.png, 1974 x 20

// Cockpit display: weapon panels.
void DrawLeftArmStrips(cairo_t* cr);   // arms_l.png, 376 x 156: cells 188 x 39
void DrawRightArmStrips(cairo_t* cr);  // arms_r.png, 376 x 156
void DrawLeftSelection(cairo_t* cr);   // armedselection_l.png, 114 x 100
void DrawRightSelection(cairo_t* cr);  // armedselection_r.png, 114 x 100
void DrawArmStatus(cairo_t* cr);       // armsstatus.png, 660 x 400: cells 220 x 100

// Weapon effects, each mapped whole onto a camera-facing square.
void DrawPlainBullet(cairo_t* cr);   // bullet36n.png, 36 x 36
void DrawMarkedBullet(cairo_t* cr);  // bullet36l.png, 36 x 36
void DrawSmokePuff0(cairo_t* cr);    // smook120_0.png, 120 x 120
void DrawSmokePuff1(cairo_t* cr);    // smook120_1.png, 120 x 120
void DrawSmokePuff2(cairo_t* cr);    // smook120_2.png, 120 x 120

}  // namespace artgen
