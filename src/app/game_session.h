// One run of the game in its window: the folders found, the window opened as it was left, the
// main loop run, the window's mode kept for the next run.
#pragma once

#include <cstdint>

#include "app/command_line.h"

// Exit code for a command line the game refuses, and for output it was asked for and cannot
// write (a --record or --state file).
constexpr int kRefusedExitCode = 2;

// Runs the game; the exit code: 0, -1 where the window cannot be had, kRefusedExitCode where a
// file the command line names cannot be written.
int playGame(const CommandLine& line, uint32_t seed);
