// Whole runs of firing: the same seed gives the same frames and state lines byte for byte, and a
// different seed gives a different spread, speeds and so retirements.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "replay/replay_support.h"
#include "support/game_dir.h"

namespace {

namespace fs = std::filesystem;

// Both guns for 40 passes: long enough that bullets of random speeds retire in different passes.
constexpr const char* kFiring =
    "pass key=ENTER\n"
    "pass 40 key=J,K\n";

struct FiringRun {
  std::vector<std::string> lines;
  std::vector<std::string> frames;  // the saved PNG files' bytes
};

FiringRun runWithSeed(uint32_t seed) {
  GameDir dir(VANTOREL_SOURCE_DIR);
  replay::Options options;
  options.seed = seed;
  options.framesDir = (dir.path() / "frames").string();
  options.every = 8;
  const ReplayResult result = runScript(kFiring, options);
  EXPECT_EQ(result.exitCode, 0);
  FiringRun run{result.lines, {}};
  for (int pass = 8; pass <= 40; pass += 8) {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.png", pass);
    std::ifstream in(dir.path() / "frames" / name, std::ios::binary);
    run.frames.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_FALSE(run.frames.back().empty()) << name;
  }
  return run;
}

TEST(SameSeed, GivesTheSameFramesAndStateLinesAndAnotherSeedDoesNot) {
  const FiringRun first = runWithSeed(7);
  const FiringRun again = runWithSeed(7);
  const FiringRun other = runWithSeed(8);
  ASSERT_EQ(first.lines.size(), 41u);
  EXPECT_EQ(first.lines, again.lines);
  EXPECT_EQ(first.frames, again.frames);
  EXPECT_NE(first.lines, other.lines);
  for (size_t i = 0; i < first.frames.size(); ++i) {
    EXPECT_NE(first.frames[i], other.frames[i]) << "frame " << (i + 1) * 8;
  }
  // The guns did fire: 40 shots each.
  EXPECT_NE(first.lines.back().find("\"ammo\":[-1,1960,6,-1]"), std::string::npos);
}

}  // namespace
