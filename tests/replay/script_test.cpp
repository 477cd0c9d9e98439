// Reading replay scripts: every directive and item, and the errors that name their line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

#include "input/input_state.h"
#include "platform/backend.h"
#include "replay/script.h"

namespace {

replay::Script parse(const std::string& text) {
  std::istringstream in(text);
  replay::Script script;
  std::string error;
  EXPECT_TRUE(replay::parseScript(in, script, error)) << error;
  return script;
}

std::string parseError(const std::string& text) {
  std::istringstream in(text);
  replay::Script script;
  std::string error;
  EXPECT_FALSE(replay::parseScript(in, script, error)) << text;
  return error;
}

TEST(ReplayScript, ReadsEveryItemOfAPassLine) {
  const auto script = parse(
      "# a comment\n"
      "\n"
      "clock 5000\n"
      "pass 3 key=ESCAPE,0x39 button=1,27 lstick=-1000,20 rstick=5,-7 pads=0 active=0 lag=40\n"
      "\tpass\n");
  EXPECT_EQ(script.startClock, 5000);
  ASSERT_EQ(script.passes.size(), 2u);
  const auto& first = script.passes[0];
  EXPECT_EQ(first.count, 3);
  EXPECT_EQ(first.input.keys[keycode::ESCAPE], 1);
  EXPECT_EQ(first.input.keys[keycode::SPACE], 1);
  EXPECT_EQ(first.input.keys[keycode::ENTER], 0);
  EXPECT_EQ(first.input.buttonMask,
            (1 << platform::padMaskBit(1)) | (1 << platform::padMaskBit(27)));
  EXPECT_EQ(first.input.leftX, -1000);
  EXPECT_EQ(first.input.leftY, 20);
  EXPECT_EQ(first.input.rightX, 5);
  EXPECT_EQ(first.input.rightY, -7);
  EXPECT_EQ(first.input.pads, 0);
  EXPECT_EQ(first.input.active, 0);
  EXPECT_EQ(first.input.lagMs, 40);
  // Everything not named is up, zero, one pad, active window.
  const auto& second = script.passes[1];
  EXPECT_EQ(second.count, 1);
  EXPECT_EQ(second.input.buttonMask, 0);
  EXPECT_EQ(second.input.pads, 1);
  EXPECT_EQ(second.input.active, 1);
  EXPECT_FALSE(script.closed);
}

TEST(ReplayScript, KeyNamesMatchTheGameKeyCodes) {
  const std::pair<const char*, int> names[] = {
      {"ESCAPE", 0x01}, {"Q", 0x10},     {"W", 0x11},    {"E", 0x12},      {"R", 0x13},
      {"Y", 0x15},      {"U", 0x16},     {"I", 0x17},    {"O", 0x18},      {"P", 0x19},
      {"ENTER", 0x1C},  {"A", 0x1E},     {"S", 0x1F},    {"D", 0x20},      {"F", 0x21},
      {"G", 0x22},      {"J", 0x24},     {"K", 0x25},    {"LSHIFT", 0x2A}, {"M", 0x32},
      {"COMMA", 0x33},  {"SPACE", 0x39}, {"UP", 0xC8},   {"DOWN", 0xD0},   {"LEFT", 0xCB},
      {"RIGHT", 0xCD},  {"0xff", 0xFF},  {"0X1c", 0x1C}, {"esc", -1},      {"0x100", -1},
      {"0x", -1},       {"57", -1},
  };
  for (const auto& [name, code] : names) EXPECT_EQ(replay::parseKey(name), code) << name;
}

TEST(ReplayScript, SeedOfARecordedRun) {
  EXPECT_FALSE(parse("pass\n").hasSeed);
  const auto script = parse("seed 4294967295\nclock 20\npass\n");
  EXPECT_TRUE(script.hasSeed);
  EXPECT_EQ(script.seed, 4294967295u);
  EXPECT_EQ(parse("seed 0\n").seed, 0u);
}

TEST(ReplayScript, PassesAfterCloseNeverRun) {
  const auto script = parse("pass 2\nclose\npass 5\n");
  EXPECT_TRUE(script.closed);
  ASSERT_EQ(script.passes.size(), 1u);
  EXPECT_EQ(script.passes[0].count, 2);
}

TEST(ReplayScript, RejectsWhatItDoesNotUnderstandNamingTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"pass\nclock 10\n", "line 2:"}, {"jump\n", "line 1:"},
      {"pass key=SHIFT\n", "line 1:"}, {"\n\npass button=28\n", "line 3:"},
      {"pass button=-1\n", "line 1:"}, {"pass lstick=1001,0\n", "line 1:"},
      {"pass lstick=5\n", "line 1:"},  {"pass active=2\n", "line 1:"},
      {"pass lag=-5\n", "line 1:"},    {"pass -3\n", "line 1:"},
      {"pass 2x\n", "line 1:"},        {"pass 1 2\n", "line 1:"},
      {"pass foo=1\n", "line 1:"},     {"clock\n", "line 1:"},
      {"clock 12ms\n", "line 1:"},     {"close now\n", "line 1:"},
      {"pass\nseed 3\n", "line 2:"},   {"seed\n", "line 1:"},
      {"seed -1\n", "line 1:"},        {"seed 4294967296\n", "line 1:"},
      {"seed 7 8\n", "line 1:"},       {"seed 0x10\n", "line 1:"},
  };
  for (const auto& [text, where] : cases) {
    EXPECT_EQ(parseError(text).rfind(where, 0), 0u) << text;
  }
}

// The reader takes a script a line at a time: handing out a pass it has read no further than
// that pass's line, so the rest of a long script is never held.
TEST(ReplayScript, ReadsNoFurtherThanThePassItHandsOut) {
  std::istringstream in("clock 7\n# note\npass 2 key=W\npass 3\nclose\npass 9\n");
  replay::ScriptReader reader(in);
  replay::ScriptPass pass;
  ASSERT_TRUE(reader.next(pass));
  EXPECT_EQ(reader.startClock(), 7);
  EXPECT_EQ(pass.count, 2);
  EXPECT_EQ(in.tellg(), std::streampos(28));  // just past "pass 2 key=W\n"
  ASSERT_TRUE(reader.next(pass));
  EXPECT_EQ(pass.count, 3);
  EXPECT_FALSE(reader.next(pass));  // close: the pass after it never comes
  EXPECT_TRUE(reader.closed());
  EXPECT_TRUE(reader.error().empty());
}

// What an error message repeats of the script is safe on a terminal: control bytes (escape
// sequences among them) and other bytes outside printable ASCII come out as \xNN, and a word is
// cut short. A line past the length limit is an error of its own.
TEST(ReplayScript, ErrorsShowTheScriptsBytesEscaped) {
  const std::string longWord(200, 'k');
  const std::pair<std::string, std::string> cases[] = {
      {"warp\x1b[31m\n", "line 1: unknown directive 'warp\\x1b[31m'"},
      {"pass key=\x07\x9b\\\n", "line 1: bad item 'key=\\x07\\x9b\\\\'"},
      {"pass 1\r\npass x\r\n", "line 2: bad pass count 'x'"},
      {"pass key=" + longWord + "\n", "line 1: bad item 'key=" + longWord.substr(0, 76) + "...'"},
      {"pass\n" + std::string(replay::ScriptReader::kMaxLineBytes + 1, ' ') + "\n",
       "line 2: longer than 65536 bytes"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(parseError(text), message);
  }
}

}  // namespace
