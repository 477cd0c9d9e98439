// Where the player's files live: config.ini and the game's other settings files sit together in
// one folder. Run from the source tree that is the working directory; installed, the player's
// configuration folder, which is made the first time a file is written there.
#pragma once

#include <string>

// Empty (the start value): the working directory.
void setConfigFolder(std::string folder);
// There is no folder for the settings (an installed game for a player with no home): nothing is
// read, and nothing written, until the next setConfigFolder.
void setNoConfigFolder();
const std::string& configFolder();
// The path of the settings file `name` ("config.ini") in that folder; empty where there is none.
std::string configFilePath(const std::string& name);
// Makes the folder (and its missing parents) so a file can be written into it; true when it is
// there. The working directory is always there; no folder never is.
bool makeConfigFolder();
