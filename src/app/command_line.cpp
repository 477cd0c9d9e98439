// Reading the game's options.
#include "app/command_line.h"

#include <string_view>

namespace {

// "--record FILE" or "--record=FILE"; false when the option is not `name`.
bool takeValue(std::string_view name, int argc, const char* const* argv, int& i, std::string& value,
               std::string& error) {
  const std::string_view arg = argv[i];
  // substr clamps to the argument's length, so one shorter than the name simply fails to match.
  if (arg.substr(0, name.size()) != name) return false;
  if (arg.size() > name.size()) {
    // A longer word with the same start, such as "--recorder", is not this option and ends up
    // refused as unknown.
    if (arg[name.size()] != '=') return false;
    value = arg.substr(name.size() + 1);
  } else if (i + 1 < argc) {
    // Moving the caller's index on keeps its loop from reading the file name as an option. The
    // next argument is taken whatever it looks like: "--record --help" records to a file named
    // "--help".
    value = argv[++i];
  }
  if (value.empty()) error = std::string(name) + " needs a file name";
  // True even with error set: the option was recognised, and false would let the caller replace
  // the message with "unknown option".
  return true;
}

}  // namespace

const char* usageText() {
  return "usage: vantorel [OPTION]...\n"
         "A single-player 3D mech action game.\n"
         "\n"
         "  --fullscreen     start in desktop full screen\n"
         "  --windowed       start in a window\n"
         "                   (without either, the game starts as it was left)\n"
         "  --record FILE    write this run's input as a replay script to FILE\n"
         "  --state FILE     write the state of every pass to FILE (for bug reports)\n"
         "  --help           show this text and end\n"
         "  --version        show the version and end\n"
         "\n"
         "In the game: F11 or Alt+Enter switches full screen, F12 saves a screenshot.\n";
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  // Stops at the first refusal, so its message is kept and a later --help is not reached.
  for (int i = 1; i < argc && line.action != CommandLine::Action::Refuse; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      line.action = CommandLine::Action::Help;
      // Arguments after this one go unchecked: "--help --bogus" still shows the help.
      return line;
    }
    if (arg == "--version") {
      line.action = CommandLine::Action::Version;
      return line;
    }
    if (arg == "--fullscreen") {
      line.fullscreen = 1;
    } else if (arg == "--windowed") {
      line.fullscreen = 0;
    } else if (!takeValue("--record", argc, argv, i, line.recordPath, line.error) &&
               !takeValue("--state", argc, argv, i, line.statePath, line.error)) {
      line.error = "unknown option '" + std::string(arg) + "'";
    }
    if (!line.error.empty()) line.action = CommandLine::Action::Refuse;
  }
  return line;
}
