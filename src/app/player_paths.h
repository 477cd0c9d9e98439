// Where the game's files are: its pictures, the player's settings and their screenshots.
//
// The game tells an installed copy from one in the source tree by its own location: installed,
// the pictures sit in the share folder beside the program's bin folder
// (<prefix>/bin/vantorel and <prefix>/share/vantorel/img), wherever the prefix was moved.
// There the settings go to the player's configuration folder. Anywhere else (the build folder,
// a copy of the program alone) the game works in the working directory as it always has.
#pragma once

#include <istream>
#include <string>

struct PlayerPaths {
  bool installed = false;
  std::string dataFolder;    // the pictures' folder holds img/; empty: the working directory
  std::string configFolder;  // config.ini and window.ini; empty: the working directory
  std::string screenshotFolder;
};

// The environment the paths are worked out from (the values of HOME and XDG_CONFIG_HOME, the
// folder of the running program).
struct PathEnvironment {
  std::string home;
  std::string xdgConfigHome;
  std::string programFolder;
};

PathEnvironment currentEnvironment();
PlayerPaths findPlayerPaths(const PathEnvironment& env);

// The share folder of an installed game whose program is in `programFolder`; empty when the
// program does not sit in an installed layout.
std::string installedDataFolder(const std::string& programFolder);
// The folder of the player's configuration files: $XDG_CONFIG_HOME (when absolute) or
// ~/.config, and "vantorel" in it.
std::string userConfigFolder(const PathEnvironment& env);
// The desktop's pictures folder as user-dirs.dirs names it, else ~/Pictures.
std::string picturesFolder(const PathEnvironment& env);
// XDG_PICTURES_DIR from the text of a user-dirs.dirs file; empty when it is missing or not in
// the file's one safe form (a quoted "$HOME/..." or absolute path).
std::string picturesDirFrom(std::istream& userDirs, const std::string& home);
