// The cockpit camera at the machine's eye point and the world it sees: the ground grid and the
// machine's own marker triangle.
#pragma once

class CFighter;

// Sets the camera from the machine and draws the grid, then the marker.
void drawWorld(const CFighter& fighter);
// 401 lines each way, 1000 units apart, over +-200000 on the ground; the axes in colour.
void drawGroundGrid();
// A filled triangle 100 units above the machine, turned, leant and banked with it.
void drawFighterMarker(const CFighter& fighter);
