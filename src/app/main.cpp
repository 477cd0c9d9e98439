// The game: the frame's start-up, main loop and shutdown in a real SDL window.
#include <cstdio>
#include <ctime>

#include "app/command_line.h"
#include "app/game_session.h"
#include "platform/quit_signals.h"

int main(int argc, char** argv) {
  // First of all: a quit signal at any point of start-up ends the game normally.
  platform::catchQuitSignals();
  const CommandLine line = parseCommandLine(argc, argv);
  switch (line.action) {
    case CommandLine::Action::Help:
      std::fputs(usageText(), stdout);
      return 0;
    case CommandLine::Action::Version:
      std::printf("vantorel %s\n", VANTOREL_VERSION);
      return 0;
    case CommandLine::Action::Refuse:
      std::fprintf(stderr, "vantorel: %s\n%s", line.error.c_str(), usageText());
      return kRefusedExitCode;
    case CommandLine::Action::Play:
      break;
  }
  return playGame(line, static_cast<uint32_t>(std::time(nullptr)));
}
