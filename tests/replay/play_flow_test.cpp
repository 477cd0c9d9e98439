// Play through the game's own main loop: walking from the title, the pause that freezes the
// machine and resumes it exactly, and the return to the title that resets it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "replay_support.h"
#include "support/game_dir.h"

namespace {

// The fighter object of a state line.
std::string fighterOf(const std::string& line) {
  const size_t at = line.find("\"fighter\":{");
  if (at == std::string::npos) return "";
  return line.substr(at, line.find('}', at) - at + 1);
}

// Component `index` of a vector field of the fighter.
double fighterVector(const std::string& line, const std::string& key, int index) {
  const std::string text = arrayField(fighterOf(line), key);
  const char* p = text.c_str() + 1;
  for (int i = 0; i < index; ++i) p = std::strchr(p, ',') + 1;
  return std::strtod(p, nullptr);
}

class PlayFlow : public ::testing::Test {
 protected:
  GameDir dir{VANTOREL_SOURCE_DIR};
};

TEST_F(PlayFlow, StartingPlayWalksTheMachineAhead) {
  const auto result = runScript("pass key=ENTER\npass 30 key=W\npass 10 key=D\n");
  ASSERT_EQ(result.lines.size(), 41u);
  const std::string& walked = result.lines[30];
  EXPECT_EQ(intField(walked, "scene"), 4);
  // About 260 units a second ahead, give or take the walking wobble.
  EXPECT_NEAR(fighterVector(walked, "position", 2), 30 * 260 / 60.0, 30 * 0.76 / 60);
  EXPECT_EQ(fighterVector(walked, "position", 0), 0);
  // Then sideways at about 180.
  EXPECT_NEAR(fighterVector(result.lines[40], "position", 0), 10 * 180 / 60.0, 10 * 0.76 / 60);
}

TEST_F(PlayFlow, PauseFreezesTheMachineAndResumeContinuesExactly) {
  const std::string start = "pass key=ENTER\npass 20 key=SPACE\n";
  const auto straight = runScript(start + "pass 10 key=SPACE,W,E\n");
  // The pause pass still takes this pass's commands; the fighter acts on them on resuming.
  const auto paused = runScript(start +
                                "pass key=SPACE,W,E,ESCAPE\n"
                                "pass 30 key=W,SPACE\n"
                                "pass key=ESCAPE\n"
                                "pass 9 key=SPACE,W,E\n");
  ASSERT_EQ(straight.lines.size(), 31u);
  ASSERT_EQ(paused.lines.size(), 62u);
  // The pass that pauses does not move the machine; it only leaves the jump request set.
  EXPECT_EQ(arrayField(fighterOf(paused.lines[21]), "position"),
            arrayField(fighterOf(paused.lines[20]), "position"));
  EXPECT_EQ(intField(fighterOf(paused.lines[21]), "jumpRequest"), 1);
  const std::string beforePause = fighterOf(paused.lines[21]);
  for (int pass = 21; pass <= 51; ++pass) {
    EXPECT_EQ(intField(paused.lines[pass], "scene"), 3) << pass;
    EXPECT_EQ(fighterOf(paused.lines[pass]), beforePause) << pass;
  }
  EXPECT_EQ(intField(paused.lines[52], "scene"), 4);
  EXPECT_EQ(intField(paused.lines[61], "airborne"), 1);
  EXPECT_EQ(fighterOf(paused.lines[61]), fighterOf(straight.lines[30]));
}

TEST_F(PlayFlow, ReturnToTitleResetsTheMachine) {
  const auto result = runScript(
      "pass key=ENTER\n"
      "pass 20 key=W,Q,R,SPACE\n"
      "pass key=ESCAPE\n"
      "pass key=UP\n"
      "pass key=ENTER\n"  // return to the title
      "pass\n"
      "pass key=ENTER\n"  // and play again
      "pass\n");
  ASSERT_EQ(result.lines.size(), 27u);
  const std::string atStart = fighterOf(result.lines[0]);
  EXPECT_NE(fighterOf(result.lines[20]), atStart);
  EXPECT_EQ(intField(result.lines[23], "scene"), 0);
  EXPECT_EQ(fighterOf(result.lines[23]), atStart);
  EXPECT_EQ(fighterOf(result.lines[24]), atStart);
  EXPECT_EQ(intField(result.lines[26], "scene"), 4);
  EXPECT_EQ(fighterOf(result.lines[26]), atStart);
}

}  // namespace
