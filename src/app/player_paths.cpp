// Finding the game's folders.
#include "app/player_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The pictures' folder seen from the program's folder in an installed layout, worked out by the
// build from the install folders so that a packager's own layout is found as well.
#ifdef VANTOREL_DATA_FROM_BIN
constexpr const char* kDataFromBin = VANTOREL_DATA_FROM_BIN;
#else
constexpr const char* kDataFromBin = "../share/vantorel";
#endif

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string homeFolder() {
  std::string home = variable("HOME");
  if (home.empty()) {
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) home = entry->pw_dir;
  }
  return home;
}

// The text between the quotes of a user-dirs.dirs value, its backslash escapes undone; false
// when it is not one quoted word.
bool unquote(const std::string& value, std::string& text) {
  if (value.size() < 2 || value.front() != '"') return false;
  text.clear();
  for (size_t i = 1; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"') return value.find_first_not_of(" \t\r", i + 1) == std::string::npos;
    if (c == '\\' && i + 1 < value.size()) {
      text += value[++i];
    } else {
      text += c;
    }
  }
  return false;
}

}  // namespace

std::string installedDataFolder(const std::string& programFolder) {
  if (programFolder.empty()) return "";
  std::error_code error;
  const fs::path data = fs::path(programFolder) / kDataFromBin;
  if (!fs::is_directory(data / "img", error)) return "";
  const fs::path clean = fs::weakly_canonical(data, error);
  return error ? data.lexically_normal().string() : clean.string();
}

std::string userConfigFolder(const PathEnvironment& env) {
  // XDG base directories: a relative value counts as unset.
  if (!env.xdgConfigHome.empty() && env.xdgConfigHome[0] == '/') {
    return env.xdgConfigHome + "/vantorel";
  }
  if (env.home.empty()) return "";
  return env.home + "/.config/vantorel";
}

std::string picturesDirFrom(std::istream& userDirs, const std::string& home) {
  std::string line;
  std::string found;
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
  while (std::getline(userDirs, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0) continue;
    std::string path;
    if (!unquote(line.substr(start + kKey.size()), path)) continue;
    if (path.rfind("$HOME", 0) == 0 && (path.size() == 5 || path[5] == '/')) {
      if (home.empty()) continue;
      path = home + path.substr(5);
    } else if (path.empty() || path[0] != '/') {
      continue;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    found = path;  // the last such line wins, as the shell that sources it would have it
  }
  return found;
}

std::string picturesFolder(const PathEnvironment& env) {
  const std::string configHome = !env.xdgConfigHome.empty() && env.xdgConfigHome[0] == '/'
                                     ? env.xdgConfigHome
                                     : (env.home.empty() ? "" : env.home + "/.config");
  if (!configHome.empty()) {
    std::ifstream file(configHome + "/user-dirs.dirs");
    if (file) {
      const std::string dir = picturesDirFrom(file, env.home);
      if (!dir.empty()) return dir;
    }
  }
  return env.home.empty() ? "" : env.home + "/Pictures";
}

PathEnvironment currentEnvironment() {
  PathEnvironment env;
  env.home = homeFolder();
  env.xdgConfigHome = variable("XDG_CONFIG_HOME");
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) env.programFolder = program.parent_path().string();
  return env;
}

PlayerPaths findPlayerPaths(const PathEnvironment& env) {
  PlayerPaths paths;
  paths.dataFolder = installedDataFolder(env.programFolder);
  paths.installed = !paths.dataFolder.empty();
  if (paths.installed) paths.configFolder = userConfigFolder(env);
  const std::string pictures = picturesFolder(env);
  if (!pictures.empty()) paths.screenshotFolder = pictures + "/Vantorel";
  return paths;
}
