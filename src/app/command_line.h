// The game's command line.
#pragma once

#include <string>

struct CommandLine {
  enum class Action { Play, Help, Version, Refuse };
  Action action = Action::Play;
  int fullscreen = -1;     // -1: as the last run left it; 0: windowed; 1: full screen
  std::string recordPath;  // --record: the run's input written as a replay script
  std::string statePath;   // --state: the replay state line of every pass
  std::string error;       // why the line was refused
};

// Reads the options; the last of --fullscreen and --windowed wins.
CommandLine parseCommandLine(int argc, const char* const* argv);
// The usage text printed by --help and after a refused option.
const char* usageText();
