// Golden frames: what the player sees on each menu screen and in play, compared pixel for pixel.
// Regenerate on purpose with scripts/update-golden after a deliberate change of the look.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/render/surface.h"
#include "replay/script.h"
#include "replay_support.h"
#include "support/game_dir.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, with no error raised here.
std::string readText(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The parameter is a base name: "title" stands for title.script, the input to play, and title.png,
// the approved picture, both in tests/golden.
class GoldenFrame : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenFrame, MatchesTheApprovedPicture) {
  const fs::path golden = fs::path(VANTOREL_SOURCE_DIR) / "tests" / "golden";
  const std::string name = GetParam();
  GameDir dir(VANTOREL_SOURCE_DIR);
  const std::string text = readText(golden / (name + ".script"));
  // Only the last pass is compared, so only its frame is written.
  std::istringstream in(text);
  replay::Script script;
  std::string error;
  ASSERT_TRUE(replay::parseScript(in, script, error)) << error;
  int passes = 0;
  // One script entry can stand for several passes, so the counts are summed: entries of 3 and 1
  // make 4 passes.
  for (const replay::ScriptPass& pass : script.passes) passes += pass.count;
  replay::Options options;
  options.framesDir = (dir.path() / "frames").string();
  // An interval as long as the whole run falls due only at its last pass. The floor of 1 keeps the
  // interval above zero when the script has no passes.
  options.every = std::max(passes, 1);
  const auto result = runScript(text, options);
  ASSERT_EQ(result.exitCode, 0);
  ASSERT_FALSE(result.lines.empty());

  char last[32];
  // Frames are numbered from 1 and each pass adds one state line, so the line count names the last
  // frame: 41 lines give 000041.png.
  std::snprintf(last, sizeof last, "%06zu.png", result.lines.size());
  platform::Surface actual;
  platform::Surface expected;
  ASSERT_TRUE(platform::decodePng((dir.path() / "frames" / last).string(), actual));
  ASSERT_TRUE(platform::decodePng((golden / (name + ".png")).string(), expected))
      << "no approved picture; run scripts/update-golden";
  // The loop below indexes both pictures by the actual one's pixel count, so a size mismatch has
  // to end the test here.
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  size_t differing = 0;
  for (size_t i = 0; i < actual.pixels.size(); ++i)
    differing += actual.pixels[i] != expected.pixels[i];
  if (differing != 0) {
    // Named by case alone, so a later failure of the same case uses the same path.
    const fs::path kept = fs::temp_directory_path() / ("vantorel-actual-" + name + ".png");
    platform::encodePng(kept.string(), actual);
    ADD_FAILURE() << differing << " pixels differ; this run's frame is " << kept;
  }
}

INSTANTIATE_TEST_SUITE_P(MenuScreens, GoldenFrame,
                         ::testing::Values("title", "manual", "keyconfig", "pause"));
INSTANTIATE_TEST_SUITE_P(PlayView, GoldenFrame,
                         ::testing::Values("play_start", "play_heading", "play_banked",
                                           "play_look_down"));
INSTANTIATE_TEST_SUITE_P(Cockpit, GoldenFrame,
                         ::testing::Values("cockpit_rest", "cockpit_climb", "cockpit_switch",
                                           "cockpit_low_empty"));
// A name added to these lists needs both its script and its approved picture, or its test fails.
INSTANTIATE_TEST_SUITE_P(Weapons, GoldenFrame, ::testing::Values("weapons_gun", "weapons_smoke"));

}  // namespace
