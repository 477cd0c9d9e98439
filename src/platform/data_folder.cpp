// The folder relative picture paths are read from.
#include "platform/data_folder.h"

#include <utility>

namespace platform {
namespace {
std::string g_dataFolder;
}  // namespace

void setDataFolder(std::string folder) {
  g_dataFolder = std::move(folder);
}

const std::string& dataFolder() {
  return g_dataFolder;
}

std::string dataPath(const std::string& path) {
  if (g_dataFolder.empty() || path.empty() || path[0] == '/') return path;
  if (g_dataFolder.back() == '/') return g_dataFolder + path;
  return g_dataFolder + '/' + path;
}

}  // namespace platform
