// The choice of vector loops: what each value of VANTOREL_SIMD gives, what is refused and how, and
// that both programs end their start-up with the message when the value is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include <array>
#include <cstdio>
#include <string>

#include <hwy/detect_targets.h>

#include "platform/render/simd.h"

namespace {

TEST(SimdChoiceTest, EachValueCapsTheTargetAndBadOnesAreRefusedByName) {
  const std::vector<int64_t> targets = platform::simdTargets();
  ASSERT_FALSE(targets.empty());
  EXPECT_EQ(platform::simdTargetName(targets.back()), "portable");  // always there, plainest
  EXPECT_EQ(platform::chooseSimd(nullptr).target, targets.front());
  EXPECT_EQ(platform::chooseSimd("").target, targets.front());
  // Every value the processor runs gives exactly its own target, the best it allows.
  int accepted = 0;
  for (const std::string& value : platform::simdSettings()) {
    const platform::SimdChoice choice = platform::chooseSimd(value.c_str());
    bool runs = false;
    for (const int64_t t : targets) runs = runs || platform::simdTargetName(t) == value;
    if (!runs) {
      EXPECT_EQ(choice.target, 0) << value;
      EXPECT_NE(choice.error.find("does not run"), std::string::npos) << choice.error;
      continue;
    }
    ++accepted;
    EXPECT_EQ(platform::simdTargetName(choice.target), value);
    EXPECT_TRUE(choice.error.empty()) << choice.error;
  }
  EXPECT_GE(accepted, 1);
  for (const char* bad : {"AVX2", "avx", "sse2", "scalar", "avx2 ", "best"}) {
    const platform::SimdChoice choice = platform::chooseSimd(bad);
    EXPECT_EQ(choice.target, 0) << bad;
    EXPECT_NE(choice.error.find(std::string("VANTOREL_SIMD=") + bad), std::string::npos);
    for (const std::string& value : platform::simdSettings()) {
      EXPECT_NE(choice.error.find(value), std::string::npos) << choice.error;
    }
  }
}

// Where x86-64 or aarch64 has no better target, the portable one is Highway's 128-bit emulation
// (four pixels a step), not its one-lane stand-in, which GCC before 12.3 would get by default.
TEST(SimdChoiceTest, ThePortableTargetIsTheVectorEmulation) {
#if HWY_ARCH_X86_64 || HWY_ARCH_ARM_A64
  const std::vector<int64_t> targets = platform::simdTargets();
  ASSERT_FALSE(targets.empty());
  EXPECT_EQ(targets.back(), HWY_EMU128) << platform::simdTargetName(targets.back());
  EXPECT_EQ(platform::chooseSimd("portable").target, HWY_EMU128);
#else
  GTEST_SKIP() << "other processors keep Highway's own choice of fallback";
#endif
}

// Runs `command` through the shell; its exit status and everything it printed.
std::pair<int, std::string> run(const std::string& command) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string out;
  std::array<char, 256> chunk;
  while (fgets(chunk.data(), chunk.size(), pipe)) out += chunk.data();
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(SimdChoiceTest, ProgramsRefuseABadValueAtStartUp) {
  const std::string bin = VANTOREL_BINARY_DIR;
  const std::string script = std::string(VANTOREL_SOURCE_DIR) + "/tests/golden/title.script";
  // In a folder of its own, with the pictures: the programs write config.ini where they run.
  char folder[] = "/tmp/vantorel-simd-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  ASSERT_EQ(run(std::string("ln -s " VANTOREL_SOURCE_DIR "/img ") + folder + "/img").first, 0);
  const std::string here = std::string("cd ") + folder + " && ";
  const std::string replay = bin + "/vantorel-replay --quiet " + script;
  for (const char* bad : {"bogus", "AVX512"}) {
    const std::string env = here + "VANTOREL_SIMD=" + bad + " ";
    for (const std::string& program :
         {env + replay, env + "SDL_VIDEODRIVER=dummy " + bin + "/vantorel"}) {
      const auto [status, out] = run(program);
      EXPECT_NE(status, 0) << program;
      EXPECT_NE(out.find(std::string("VANTOREL_SIMD=") + bad + ": unknown value; accepted: "),
                std::string::npos)
          << program << ": " << out;
    }
  }
  // Every accepted value starts and plays the script.
  for (const int64_t target : platform::simdTargets()) {
    const std::string name = platform::simdTargetName(target);
    if (name == "ssse3") continue;  // between two values, not one itself
    const auto [status, out] = run(here + "VANTOREL_SIMD=" + name + " " + replay);
    EXPECT_EQ(status, 0) << name << ": " << out;
  }
  run(std::string("rm -rf ") + folder);
}

}  // namespace
