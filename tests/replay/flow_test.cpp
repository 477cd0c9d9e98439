// Whole scene flows through the game's own main loop, driven by scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>

#include "frame/frame.h"
#include "platform/backend_script.h"
#include "platform/render/surface.h"
#include "replay/state_line.h"
#include "replay_support.h"
#include "support/game_dir.h"

namespace {

constexpr const char* kDefaultConfig =
    "JAMP=3\r\nBOOST=2\r\nUPDOWNC=0\r\nARMSRE=1\r\nLSHOOT=4\r\nRSHOOT=5\r\nLARMSC=6\r\n"
    "RARMSC=7\r\nSTATEC=10\r\nLEVELRE=11\r\nMENU=8\r\n";

class ReplayFlow : public ::testing::Test {
 protected:
  GameDir dir{VANTOREL_SOURCE_DIR};
};

TEST_F(ReplayFlow, FirstStateLineHasTheAgreedFormat) {
  const auto result = runScript("pass\n");
  ASSERT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.lines.size(), 1u);
  EXPECT_EQ(result.lines[0],
            "{\"pass\":1,\"clock\":1000000,\"scene\":0,\"fps\":0,"
            "\"bindings\":[3,2,0,1,4,5,6,7,10,11,8],"
            "\"menus\":{\"titleCursor\":0,\"manualCursor\":0,\"keyConfigCursor\":11,"
            "\"pauseCursor\":0,\"returnScene\":1,\"capturing\":0,\"captureRow\":-1},"
            "\"fighter\":{\"position\":[0,0,0],\"velocity\":[0,0,0],\"planarVelocity\":[0,0,0],"
            "\"verticalVelocity\":0,\"heading\":0,\"roll\":0,\"pitch\":0,\"viewPitch\":0,"
            "\"lookPitch\":0,\"climbTilt\":0,\"boostSpeed\":0,\"currentSpeed\":0,"
            "\"airborne\":0,\"boostMode\":0,\"jumpRequest\":0,\"levelRequest\":0,"
            "\"landingTime\":0},"
            "\"arms\":[{\"side\":-1,\"selectedWeapon\":1,\"ammo\":[-1,2000,6,-1],"
            "\"lastFireTime\":[0,0,0,0],\"activeBullets\":0,\"activeBursts\":0},"
            "{\"side\":1,\"selectedWeapon\":1,\"ammo\":[-1,2000,6,-1],"
            "\"lastFireTime\":[0,0,0,0],\"activeBullets\":0,\"activeBursts\":0}],"
            "\"hud\":{\"statusSide\":0,\"flashFlags\":0,\"shortFlashFrame\":0,"
            "\"longFlashFrame\":0,\"thrusterAlpha\":0,\"speedShown\":0,\"altitudeShown\":0,"
            "\"pitchShown\":0,\"rollShown\":0,\"heading\":0,\"panels\":["
            "{\"side\":-1,\"selectedSlot\":1,\"switching\":0,\"showsStatus\":0,"
            "\"counts\":[-1,2000,6,-1],\"warnings\":[0,0,0,0],\"rows\":[0,1,2,3]},"
            "{\"side\":1,\"selectedSlot\":1,\"switching\":0,\"showsStatus\":1,"
            "\"counts\":[-1,2000,6,-1],\"warnings\":[0,0,0,0],\"rows\":[0,1,2,3]}]}}");
}

TEST_F(ReplayFlow, PacesPassesTo16MillisecondsAndMeasuresTheRate) {
  const auto result = runScript("clock 5000000\npass 120\n");
  ASSERT_EQ(result.lines.size(), 120u);
  EXPECT_EQ(intField(result.lines[0], "clock"), 5000000);
  EXPECT_EQ(intField(result.lines[1], "clock"), 5000016);
  EXPECT_EQ(intField(result.lines[2], "clock"), 5000032);
  EXPECT_EQ(numberField(result.lines[0], "fps"), 0);
  // The first window starts at reading 0, so its rate is tiny; the next one is the real rate.
  EXPECT_GT(numberField(result.lines[1], "fps"), 0);
  EXPECT_LT(numberField(result.lines[1], "fps"), 1);
  EXPECT_EQ(numberField(result.lines[119], "fps"), 62.5);
}

TEST_F(ReplayFlow, SlowPassesShowALowerRate) {
  const auto result = runScript("pass 120 lag=24\n");
  ASSERT_EQ(result.lines.size(), 120u);
  // Each pass takes 24 ms of work and is not shortened: 1000 / 24 passes a second.
  EXPECT_EQ(intField(result.lines[5], "clock") - intField(result.lines[4], "clock"), 24);
  EXPECT_NEAR(numberField(result.lines[119], "fps"), 1000.0 / 24, 0.01);
}

// The clock wraps from 2^31 - 1 to 0 (after 24.8 days of uptime). A pass whose work runs across
// the wrap is not followed by a wait of 24.8 days, and the meter goes on measuring after it.
TEST_F(ReplayFlow, PacingAndTheMeterCarryOnAcrossTheClockWrap) {
  const auto result = runScript("clock 2147483600\npass 2\npass lag=40\npass 100\n");
  ASSERT_EQ(result.lines.size(), 103u);
  EXPECT_EQ(intField(result.lines[1], "clock"), 2147483616);
  EXPECT_EQ(intField(result.lines[2], "clock"), 8);  // 40 ms of work, past the wrap: no wait
  EXPECT_EQ(intField(result.lines[3], "clock"), 24);
  EXPECT_EQ(intField(result.lines[102], "clock"), 8 + 100 * 16);
  EXPECT_EQ(numberField(result.lines[102], "fps"), 62.5);
}

TEST_F(ReplayFlow, TitleExitItemEndsAfterThatPassAndSavesBindings) {
  const auto result =
      runScript("pass key=DOWN\npass\npass key=DOWN\npass\npass key=ENTER\npass 5\n");
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.lines.size(), 5u);  // the exit pass is still flipped, then the loop ends
  EXPECT_EQ(intField(result.lines[2], "titleCursor"), 2);
  EXPECT_EQ(intField(result.lines[4], "scene"), -1);
  EXPECT_EQ(dir.read("config.ini"), kDefaultConfig);
}

TEST_F(ReplayFlow, CaptureFromTheManualSwapsBindingsAndSavesThem) {
  const auto result = runScript(
      "pass key=DOWN\npass\n"   // title cursor on the manual
      "pass key=ENTER\npass\n"  // manual
      "pass key=RIGHT\npass\n"  // manual cursor on key config
      "pass button=1\npass\n"   // key configuration, returnScene 1
      "pass key=DOWN\npass\n"   // cursor 11 -> 0 (jump)
      "pass key=ENTER\n"        // capture starts
      "pass button=5\npass\n"   // jump takes button 5, right fire gets 3
      "pass key=ESCAPE\n");     // back to the manual
  ASSERT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.lines.size(), 14u);
  EXPECT_EQ(intField(result.lines[6], "scene"), 2);
  EXPECT_EQ(intField(result.lines[6], "returnScene"), 1);
  EXPECT_EQ(intField(result.lines[10], "capturing"), 1);
  EXPECT_EQ(intField(result.lines[10], "captureRow"), 0);
  EXPECT_EQ(intField(result.lines[11], "capturing"), 0);
  EXPECT_EQ(arrayField(result.lines[11], "bindings"), "[5,2,0,1,4,3,6,7,10,11,8]");
  EXPECT_EQ(intField(result.lines[13], "scene"), 1);
  EXPECT_EQ(intField(result.lines[13], "keyConfigCursor"), 11);
  EXPECT_EQ(dir.read("config.ini"),
            "JAMP=5\r\nBOOST=2\r\nUPDOWNC=0\r\nARMSRE=1\r\nLSHOOT=4\r\nRSHOOT=3\r\nLARMSC=6\r\n"
            "RARMSC=7\r\nSTATEC=10\r\nLEVELRE=11\r\nMENU=8\r\n");
}

TEST_F(ReplayFlow, BindingsComeFromTheConfigFile) {
  dir.write("config.ini", "// hand edited\r\nMENU = 9\r\nJAMP=40\r\n");
  const auto result = runScript("pass\n");
  ASSERT_EQ(result.lines.size(), 1u);
  EXPECT_EQ(arrayField(result.lines[0], "bindings"), "[40,2,0,1,4,5,6,7,10,11,9]");
  // Written back in the plain form, the out-of-range value held as read.
  EXPECT_EQ(dir.read("config.ini"),
            "JAMP=40\r\nBOOST=2\r\nUPDOWNC=0\r\nARMSRE=1\r\nLSHOOT=4\r\nRSHOOT=5\r\nLARMSC=6\r\n"
            "RARMSC=7\r\nSTATEC=10\r\nLEVELRE=11\r\nMENU=9\r\n");
}

TEST_F(ReplayFlow, PauseFromPlayAndBackToTitle) {
  const auto result = runScript(
      "pass key=ENTER\n"  // start play
      "pass\n"
      "pass button=8\n"  // pause with the MENU binding
      "pass\n"
      "pass key=ESCAPE\n"  // back resumes play
      "pass\n"
      "pass key=ESCAPE\n"  // pause again with Escape
      "pass\n"
      "pass key=UP\n"  // pause cursor wraps 0 -> 2
      "pass\n"
      "pass key=ENTER\n");  // return to the title
  ASSERT_EQ(result.lines.size(), 11u);
  EXPECT_EQ(intField(result.lines[0], "scene"), 4);
  EXPECT_EQ(intField(result.lines[2], "scene"), 3);
  EXPECT_EQ(intField(result.lines[4], "scene"), 4);
  EXPECT_EQ(intField(result.lines[6], "scene"), 3);
  EXPECT_EQ(intField(result.lines[8], "pauseCursor"), 2);
  EXPECT_EQ(intField(result.lines[10], "scene"), 0);
  EXPECT_EQ(intField(result.lines[10], "pauseCursor"), 0);
}

TEST_F(ReplayFlow, InactiveWindowAndMissingPadIgnoreTheirInput) {
  const auto result = runScript("pass key=ENTER active=0\npass\npass button=1 pads=0\n");
  ASSERT_EQ(result.lines.size(), 3u);
  for (const auto& line : result.lines) EXPECT_EQ(intField(line, "scene"), 0);
}

TEST_F(ReplayFlow, SameSeedAndScriptGiveTheSameOutput) {
  const std::string script = "pass 3\npass key=DOWN\npass 40 lag=3\n";
  replay::Options options;
  options.seed = 7;
  const auto first = runScript(script, options);
  const auto second = runScript(script, options);
  EXPECT_EQ(first.lines, second.lines);
}

// The key-configuration screen for bindings only a hand-edited file can hold: nothing is read
// outside the number sheet (the sanitizer build watches), and the cells stay empty.
TEST_F(ReplayFlow, OutOfRangeBindingsShowEmptyNumberCells) {
  const std::string toKeyConfig =
      "pass key=DOWN\npass\npass key=ENTER\npass\npass key=RIGHT\npass\npass key=ENTER\n";
  const auto frameOf = [&](const std::string& config) {
    dir.write("config.ini", config);
    replay::Options options;
    options.framesDir = (dir.path() / "frames").string();
    const auto result = runScript(toKeyConfig, options);
    EXPECT_EQ(result.exitCode, 0);
    platform::Surface frame;
    EXPECT_TRUE(platform::decodePng((dir.path() / "frames" / "000007.png").string(), frame));
    return frame;
  };
  const auto numberCell = [](const platform::Surface& frame, int x, int y) {
    std::vector<uint32_t> cell;
    for (int row = y; row < y + 50; ++row)
      cell.insert(cell.end(), frame.row(row) + x, frame.row(row) + x + 200);
    return cell;
  };
  const auto unbound = frameOf("JAMP=-1\r\nBOOST=2147483647\r\n");
  const auto bound = frameOf("JAMP=3\r\nBOOST=2\r\n");
  const auto empty = frameOf("JAMP=25\r\nBOOST=-2147483648\r\n");
  ASSERT_EQ(unbound.width, 1024);
  EXPECT_NE(numberCell(unbound, 266, 130), numberCell(bound, 266, 130));
  EXPECT_NE(numberCell(unbound, 766, 130), numberCell(bound, 766, 130));
  EXPECT_EQ(numberCell(unbound, 266, 130), numberCell(empty, 266, 130));
  EXPECT_EQ(numberCell(unbound, 766, 130), numberCell(empty, 766, 130));
}

// Output the run cannot write is never reported as success. A frames folder that cannot be made
// stops the run before the game starts; a frame or the state lines lost on the way let the game
// run on to its normal end (config.ini still saved) and turn the exit code into kOutputLost.
TEST_F(ReplayFlow, LostOutputIsReportedNotHidden) {
  dir.write("blocker", "a file where a folder is wanted");
  std::ostringstream errors;
  replay::Options options;
  options.errors = &errors;

  options.framesDir = (dir.path() / "blocker" / "frames").string();
  const auto noFolder = runScript("pass 2\n", options);
  EXPECT_EQ(noFolder.exitCode, replay::kOutputLost);
  EXPECT_TRUE(noFolder.lines.empty());
  EXPECT_FALSE(dir.exists("config.ini"));
  EXPECT_NE(errors.str().find("cannot make frames folder"), std::string::npos) << errors.str();

  // Pass 2's frame name is taken by a folder: passes 1 and 3 are saved, pass 2 is reported.
  errors.str("");
  options.framesDir = (dir.path() / "frames").string();
  std::filesystem::create_directories(dir.path() / "frames" / "000002.png");
  const auto oneLost = runScript("pass 3\n", options);
  EXPECT_EQ(oneLost.exitCode, replay::kOutputLost);
  EXPECT_EQ(oneLost.lines.size(), 3u);
  EXPECT_TRUE(dir.exists("frames/000001.png"));
  EXPECT_TRUE(dir.exists("frames/000003.png"));
  EXPECT_TRUE(dir.exists("config.ini"));
  EXPECT_NE(errors.str().find("000002.png"), std::string::npos) << errors.str();

  errors.str("");
  options.framesDir.clear();
  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  options.state = &broken;
  std::istringstream text("pass 2\n");
  replay::Script script;
  std::string error;
  ASSERT_TRUE(replay::parseScript(text, script, error));
  EXPECT_EQ(replay::run(script, options), replay::kOutputLost);
  EXPECT_NE(errors.str().find("cannot write the state lines"), std::string::npos) << errors.str();
}

// Read as its passes run, a script's bad line before the first pass stops the run before the
// game starts (config.ini untouched); a later one ends the game there as the script's end would
// (the passes before it ran, the bindings saved). Both come back as kScriptError.
TEST_F(ReplayFlow, AStreamedScriptStopsAtItsFirstBadLine) {
  struct Case {
    const char* script;
    size_t passesRun;
    const char* where;
  };
  const Case cases[] = {
      {"clock 5\npass 3\npass\nwarp 9\npass 4\n", 4, "line 4:"},
      {"# comment\nclock x\npass 3\n", 0, "line 2:"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.path() / "config.ini");
    std::istringstream in(c.script);
    replay::ScriptReader reader(in);
    std::ostringstream state;
    replay::Options options;
    options.state = &state;
    EXPECT_EQ(replay::run(reader, options), replay::kScriptError) << c.script;
    EXPECT_EQ(reader.error().rfind(c.where, 0), 0u) << reader.error();
    const std::string lines = state.str();
    EXPECT_EQ(static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n')), c.passesRun);
    EXPECT_EQ(dir.exists("config.ini"), c.passesRun > 0) << c.script;
  }
}

// Pass numbers are 64-bit all the way to the state line: a run past 2^31 passes counts on.
TEST_F(ReplayFlow, StateLinesCarryPassNumbersPast32Bits) {
  class Probe final : public PassHooks {
   public:
    void afterFlip() override { line = replay::stateLine((int64_t{1} << 32) + 5, 0); }
    std::string line;
  } probe;
  platform::ScriptBackend backend;
  backend.queue(platform::ScriptInput{}, 1);
  platform::useBackend(&backend);
  ASSERT_EQ(runGame(&probe), 0);
  platform::useBackend(nullptr);
  EXPECT_EQ(probe.line.rfind("{\"pass\":4294967301,", 0), 0u) << probe.line;
}

}  // namespace
