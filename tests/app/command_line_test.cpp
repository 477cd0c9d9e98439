// The game's command line: what each option asks for, and what is refused.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// Puts a program name in slot 0, as main's argv has it, so the options start at index 1: parse({})
// passes a count of 1, not 0.
CommandLine parse(std::initializer_list<const char*> args) {
  std::vector<const char*> argv{"vantorel"};
  argv.insert(argv.end(), args);
  return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

using Action = CommandLine::Action;

TEST(CommandLine, OptionsAndTheirValues) {
  EXPECT_EQ(parse({}).action, Action::Play);
  // -1 means that neither option was given, which keeps it apart from 0, an explicit --windowed.
  EXPECT_EQ(parse({}).fullscreen, -1);
  EXPECT_EQ(parse({"--fullscreen"}).fullscreen, 1);
  EXPECT_EQ(parse({"--windowed"}).fullscreen, 0);
  EXPECT_EQ(parse({"--windowed", "--fullscreen"}).fullscreen, 1);  // the last wins
  // A value may be the next argument or follow an equals sign; both forms are mixed here to show
  // that one doesn't disturb the other.
  const CommandLine both = parse({"--record", "run.script", "--state=states.txt"});
  EXPECT_EQ(both.action, Action::Play);
  EXPECT_EQ(both.recordPath, "run.script");
  EXPECT_EQ(both.statePath, "states.txt");
  EXPECT_EQ(parse({"--record=-x"}).recordPath, "-x");
  // Help and version end the reading, whatever follows.
  EXPECT_EQ(parse({"--help", "--bogus"}).action, Action::Help);
  EXPECT_EQ(parse({"-h"}).action, Action::Help);
  EXPECT_EQ(parse({"--version"}).action, Action::Version);
}

TEST(CommandLine, RefusesWhatItDoesNotKnow) {
  struct Case {
    std::vector<const char*> args;
    std::string error;
  };
  // Arguments are judged left to right, so --bogus before --help is refused, while the reverse
  // order gives help. --recording must not pass as --record with a suffix.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--fullscreen", "level2"}, "unknown option 'level2'"},
      {{"--recording", "x"}, "unknown option '--recording'"},
      {{"--record"}, "--record needs a file name"},
      {{"--record="}, "--record needs a file name"},
      {{"--state"}, "--state needs a file name"},
      {{"--bogus", "--help"}, "unknown option '--bogus'"},
  };
  for (const Case& c : cases) {
    // Built by hand because parse() takes an initializer_list, which a vector can't become.
    std::vector<const char*> argv{"vantorel"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine line = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.action, Action::Refuse) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
}

}  // namespace
