// window.ini, beside config.ini: how the window was left (full screen, maximised, its size), so
// the next run opens the same way. config.ini keeps the pad bindings alone.
#pragma once

#include <string>
#include <string_view>

#include "platform/window_placement.h"

constexpr const char* kWindowSettingsName = "window.ini";

// Lines "mode=window|maximized|fullscreen", "width=W", "height=H"; anything else, and values
// out of range, leave the default of that line.
platform::WindowPlacement parseWindowSettings(std::string_view text);
std::string windowSettingsText(const platform::WindowPlacement& placement);

// A missing, unreadable or strange file gives the defaults.
platform::WindowPlacement readWindowSettings(const std::string& path);
// Replaces the file in one step (written beside it first, then renamed over it); false when
// nothing was written, and the old file is then as it was.
bool writeWindowSettings(const std::string& path, const platform::WindowPlacement& placement);
