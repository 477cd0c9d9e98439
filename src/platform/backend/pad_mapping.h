// Pads by position: which SDL game-controller input carries which of the game's button numbers,
// and the settings and mapping files that make those positions hold on every pad SDL can map.
// Depends on SDL2 and the back-end interface.
#pragma once
#if !defined(VANTOREL_PLATFORM_INTERNAL)
#error "internal to src/platform: other folders include platform/platform.h"
#endif

#include <SDL.h>

#include <filesystem>
#include <vector>

#include "platform/backend.h"

namespace platform {

// Face buttons report by where they sit on the pad, not by what is printed on them. Must run
// before SDL starts its game-controller subsystem: SDL picks between a pad's label and position
// mappings while it loads its database there, and never looks again.
void setPadHints();

// "gamecontrollerdb.txt" in each folder, for pads SDL's own database lacks. Where several
// folders describe the same pad, the earlier folder wins; a mapping in SDL_GAMECONTROLLERCONFIG
// (read by SDL when the subsystem starts) wins over every file.
void loadPadMappings(const std::vector<std::filesystem::path>& folders);

// Where the game looks for mapping files: beside the executable, then the working directory.
std::vector<std::filesystem::path> padMappingFolders();

// The pad in the joypad mask layout (button numbers by position) with sticks in -1000..1000.
PadState readController(SDL_GameController* pad);

// One stick axis from SDL's -32768..32767 to -1000..1000, exactly 0 inside the dead zone.
int stickReading(Sint16 raw);

}  // namespace platform
