// The arms through whole scripted runs: counts, flashes and panels in the state line, requests
// that wait through the pause, and the play reset on the way back to the title.
#include <gtest/gtest.h>

#include "replay/replay_support.h"
#include "support/game_dir.h"

namespace {

class ArmsFlow : public ::testing::Test {
 protected:
  ReplayResult run(const std::string& script) {
    const ReplayResult result = runScript(script);
    EXPECT_EQ(result.exitCode, 0);
    return result;
  }
  GameDir dir{VANTOREL_SOURCE_DIR};
};

// The "arms" part of a state line.
std::string armsOf(const std::string& line) {
  const size_t start = line.find("\"arms\":");
  return line.substr(start, line.find("\"hud\":") - start);
}

TEST_F(ArmsFlow, HoldingBothGunsCountsDownOnTheArmsAndTheirPanels) {
  const auto result = run("pass key=ENTER\npass 5 key=J,K\n");
  const std::string& last = result.lines.back();
  EXPECT_EQ(armsOf(last),
            "\"arms\":[{\"side\":-1,\"selectedWeapon\":1,\"ammo\":[-1,1995,6,-1],"
            "\"lastFireTime\":[0,1000064,0,0],\"activeBullets\":5,\"activeBursts\":0},"
            "{\"side\":1,\"selectedWeapon\":1,\"ammo\":[-1,1995,6,-1],"
            "\"lastFireTime\":[0,1000064,0,0],\"activeBullets\":5,\"activeBursts\":0}],");
  // Both panels show the new count; the shots keep the short flash running.
  const std::string panels = last.substr(last.find("\"panels\":"));
  EXPECT_EQ(arrayField(panels, "counts"), "[-1,1995,6,-1]");
  EXPECT_EQ(arrayField(panels.substr(panels.find("\"side\":1")), "counts"), "[-1,1995,6,-1]");
  EXPECT_EQ(intField(last, "flashFlags") & 0x10, 0x10);
}

TEST_F(ArmsFlow, FireGivenInThePausingPassWaitsForPlayToResume) {
  // J and Escape together, two passes of the pause menu, then Enter on its first item (resume).
  const auto result = run("pass key=ENTER\npass key=J,ESCAPE\npass 2\npass key=ENTER\n");
  ASSERT_EQ(result.lines.size(), 5u);
  EXPECT_EQ(intField(result.lines[1], "scene"), 3);
  EXPECT_EQ(arrayField(result.lines[3], "ammo"), "[-1,2000,6,-1]");
  // The resuming pass runs the arms' update with the request still set.
  EXPECT_EQ(intField(result.lines[4], "scene"), 4);
  EXPECT_EQ(arrayField(result.lines[4], "ammo"), "[-1,1999,6,-1]");
}

TEST_F(ArmsFlow, LeavingPlayForTheTitleResetsBothArms) {
  const auto result =
      run("pass key=ENTER\n"
          "pass key=M\npass 20\npass key=J,K\n"  // the left arm on smoke, both arms fire
          "pass key=ESCAPE\npass\npass key=UP\npass\npass key=ENTER\n");
  const std::string& fired = result.lines[22];
  EXPECT_EQ(arrayField(fired, "ammo"), "[-1,2000,5,-1]");
  EXPECT_EQ(intField(fired, "activeBursts"), 1);
  const std::string& last = result.lines.back();
  EXPECT_EQ(intField(last, "scene"), 0);
  EXPECT_EQ(armsOf(last),
            "\"arms\":[{\"side\":-1,\"selectedWeapon\":1,\"ammo\":[-1,2000,6,-1],"
            "\"lastFireTime\":[0,0,0,0],\"activeBullets\":0,\"activeBursts\":0},"
            "{\"side\":1,\"selectedWeapon\":1,\"ammo\":[-1,2000,6,-1],"
            "\"lastFireTime\":[0,0,0,0],\"activeBullets\":0,\"activeBursts\":0}],");
}

}  // namespace
