// A run of the game.
#include "app/game_session.h"

#include <cstdio>
#include <memory>

#include "app/player_paths.h"
#include "app/recorder.h"
#include "app/window_settings.h"
#include "frame/frame.h"
#include "platform/backend_sdl.h"
#include "platform/data_folder.h"
#include "settings/config_location.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A file the command line asks the game to write, opened before anything starts.
bool openOutput(const std::string& path, const char* what, File& file) {
  if (path.empty()) return true;
  file.reset(std::fopen(path.c_str(), "w"));
  if (!file) std::fprintf(stderr, "vantorel: cannot write the %s file '%s'\n", what, path.c_str());
  return file != nullptr;
}

// The main loop, through the recorder when the run is recorded.
int runLoop(platform::Backend& backend, std::FILE* record, std::FILE* states, uint32_t seed) {
  if (!record && !states) {
    platform::useBackend(&backend);
    return runGame();
  }
  std::unique_ptr<Recorder> recorder;
  if (record) recorder = std::make_unique<Recorder>(backend, record, seed);
  PlayHooks hooks(recorder.get(), states);
  platform::useBackend(recorder ? static_cast<platform::Backend*>(recorder.get()) : &backend);
  const int code = runGame(&hooks);
  bool lost = recorder && !recorder->finish();
  if (lost) std::fprintf(stderr, "vantorel: the recording could not all be written\n");
  if (states && (hooks.statesLost() || std::fflush(states) != 0)) {
    std::fprintf(stderr, "vantorel: the state lines could not all be written\n");
    lost = true;
  }
  return code == 0 && lost ? kRefusedExitCode : code;
}

}  // namespace

int playGame(const CommandLine& line, uint32_t seed) {
  File record;
  File states;
  if (!openOutput(line.recordPath, "recording", record) ||
      !openOutput(line.statePath, "state", states)) {
    return kRefusedExitCode;
  }

  const PlayerPaths paths = findPlayerPaths(currentEnvironment());
  platform::setDataFolder(paths.dataFolder);
  setConfigFolder(paths.configFolder);
  // Installed, the working directory is never written to, even with nowhere else to go.
  if (paths.installed && paths.configFolder.empty()) setNoConfigFolder();

  platform::SdlOptions options;
  options.placement = readWindowSettings(configFilePath(kWindowSettingsName));
  if (line.fullscreen >= 0) options.placement.fullscreen = line.fullscreen == 1;
  options.screenshotFolder = paths.screenshotFolder;

  auto backend = platform::makeSdlBackend(options);
  platform::seedRandom(seed);
  const int code = runLoop(*backend, record.get(), states.get(), seed);
  platform::useBackend(nullptr);
  // Only a run that opened its window has a mode to keep.
  if (code == 0 && makeConfigFolder()) {
    writeWindowSettings(configFilePath(kWindowSettingsName), backend->placement());
  }
  return code;
}
