// The folder of config.ini and the game's other settings files.
#include "settings/config_location.h"

#include <utility>

#include "platform/folders.h"

namespace {

std::string g_configFolder;
bool g_noConfigFolder = false;

}  // namespace

void setConfigFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  g_configFolder = std::move(folder);
  g_noConfigFolder = false;
}

void setNoConfigFolder() {
  g_configFolder.clear();
  g_noConfigFolder = true;
}

const std::string& configFolder() {
  return g_configFolder;
}

std::string configFilePath(const std::string& name) {
  if (g_noConfigFolder) return "";
  if (g_configFolder.empty()) return name;
  return g_configFolder + '/' + name;
}

bool makeConfigFolder() {
  // Configuration folders are private to the player.
  if (g_noConfigFolder) return false;
  return g_configFolder.empty() || platform::makeFolders(g_configFolder, 0700);
}
