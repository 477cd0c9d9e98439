// The game: the frame's start-up, main loop and shutdown in a real SDL window.
#include <ctime>

#include "frame/frame.h"
#include "platform/backend_sdl.h"
#include "platform/quit_signals.h"

int main() {
  // First of all: a quit signal at any point of start-up ends the game normally.
  platform::catchQuitSignals();
  auto backend = platform::makeSdlBackend();
  platform::useBackend(backend.get());
  platform::seedRandom(static_cast<uint32_t>(std::time(nullptr)));
  return runGame();
}
