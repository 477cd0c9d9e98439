// Where the game's read-only files (the pictures) are looked up. Run from the source tree the
// game reads them from the working directory; installed, from its share folder. Only relative
// paths move: an absolute path is read as given.
#pragma once

#include <string>

namespace platform {

// Empty (the start value): relative paths are read from the working directory.
void setDataFolder(std::string folder);
const std::string& dataFolder();
// `path` as the game names it ("img/title.png"), where it is to be read from.
std::string dataPath(const std::string& path);

}  // namespace platform
