// The key-binding file: what hand-edited and damaged files read as, the exact bytes written, and
// that a failed write never loses the file already there.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "settings/config.h"

namespace {

namespace fs = std::filesystem;

// The text a save of the default bindings must give, byte for byte: one line per binding, in index
// order, each ended by CR LF. Tests both read it and compare written files with it, so a changed
// default or key order has to be changed here too.
constexpr char kDefaultFile[] =
    "JAMP=3\r\nBOOST=2\r\nUPDOWNC=0\r\nARMSRE=1\r\nLSHOOT=4\r\nRSHOOT=5\r\nLARMSC=6\r\nRARMSC=7\r\n"
    "STATEC=10\r\nLEVELRE=11\r\nMENU=8\r\n";

// A fresh directory for each test, removed afterwards.
class ConfigFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vantorel-config-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "config.ini").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The stream is a temporary, destroyed at the end of the statement, so the bytes are flushed and
  // the file closed before a test goes on to read it. An existing file is cut to nothing first.
  void writeBytes(const std::string& path, const std::string& bytes) const {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as "", the same as an empty one; tests that care whether it
  // exists check entries() as well.
  static std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Everything in the directory, to show that nothing was left behind.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    // A directory is listed in no particular order, so the names are sorted to compare with a
    // fixed list.
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Takes the bytes through a real file and back, as an empty string too: an empty file still
  // counts as read. The check is an EXPECT because an ASSERT can only stand in a function
  // returning void.
  std::unique_ptr<CGameConfig> readConfig(const std::string& bytes) const {
    writeBytes(path_, bytes);
    CConfigIOBase holder;
    EXPECT_TRUE(holder.readFile(path_));
    return parseConfig(holder);
  }

  fs::path dir_;
  // Only a name after SetUp: no file is there until a test writes one.
  std::string path_;
};

// The default bindings with some replaced, by binding index: {{BIND_JAMP, 9}} turns the first
// value from 3 to 9 and leaves the other ten. An index must be below kBindingCount, as b[index] is
// not checked.
std::vector<int32_t> defaultsWith(const std::map<int, int32_t>& changes) {
  std::vector<int32_t> b(kDefaultBindings, kDefaultBindings + kBindingCount);
  for (const auto& [index, value] : changes) b[index] = value;
  return b;
}

// Copied to a vector so that EXPECT_EQ compares and prints the values; two plain arrays would be
// compared by address.
std::vector<int32_t> bindingsOf(const CGameConfig& config) {
  return std::vector<int32_t>(config.bindings, config.bindings + kBindingCount);
}

TEST_F(ConfigFileTest, MissingFileGivesDefaults) {
  CConfigIOBase holder;
  EXPECT_FALSE(holder.readFile(path_));
  EXPECT_EQ(holder.text, nullptr);
  // The holder has no text at all here, and parsing it must still give a complete config.
  const auto config = parseConfig(holder);
  EXPECT_EQ(config->scene, SCENE_TITLE);
  EXPECT_EQ(bindingsOf(*config), defaultsWith({}));
  EXPECT_EQ(config->hud, nullptr);
  EXPECT_EQ(config->fighter, nullptr);
  EXPECT_EQ(config->arms, nullptr);
}

TEST_F(ConfigFileTest, DirectoryCannotBeRead) {
  // On Linux a directory can be opened for reading and only the read itself fails, so a successful
  // open proves nothing.
  fs::create_directory(path_);
  CConfigIOBase holder;
  EXPECT_FALSE(holder.readFile(path_));
  EXPECT_EQ(holder.text, nullptr);
}

TEST_F(ConfigFileTest, FileContentsTable) {
  struct Case {
    const char* what;
    std::string bytes;
    std::map<int, int32_t> changes;  // from the defaults
  };
  using namespace std::string_literals;
  // Cases with a NUL inside carry the s suffix, since a plain literal would end at the first NUL.
  // Blanks go before keys and numbers are read, so "BO OST = 1 2" is BOOST=12. In the LF comment
  // case the comment swallows BOOST and MENU, which keep 2 and 8. The last literal is split
  // because \xBF followed by the B of BOOST would be taken as one longer hex escape.
  const Case cases[] = {
      {"empty", "", {}},
      {"only comments", "// my keys\r\n/* JAMP=9\r\nBOOST=9 */\r\n", {}},
      {"the default file", kDefaultFile, {}},
      {"every key, any order",
       "MENU=0\r\nLEVELRE=1\r\nSTATEC=2\r\nRARMSC=3\r\nLARMSC=4\r\nRSHOOT=6\r\nLSHOOT=7\r\n"
       "ARMSRE=8\r\nUPDOWNC=9\r\nBOOST=11\r\nJAMP=12\r\n",
       {{0, 12}, {1, 11}, {2, 9}, {3, 8}, {4, 7}, {5, 6}, {6, 4}, {7, 3}, {8, 2}, {9, 1}, {10, 0}}},
      {"single line without line end", "JAMP=9", {{BIND_JAMP, 9}}},
      {"LF line ends",
       "JAMP=9\nBOOST=8\nMENU=20",
       {{BIND_JAMP, 9}, {BIND_BOOST, 8}, {BIND_MENU, 20}}},
      {"LF line ends: a comment runs to the next CR LF",
       "JAMP=9\n// note\nBOOST=8\nMENU=1\r\nLSHOOT=0\r\n",
       {{BIND_JAMP, 9}, {BIND_LSHOOT, 0}}},
      {"spaces and tabs inside keys and values",
       " JAMP = 7 \r\n\tBO OST\t=\t1 2\r\n",
       {{BIND_JAMP, 7}, {BIND_BOOST, 12}}},
      {"blank lines",
       "\r\n\r\n\r\nJAMP=9\r\n\r\n\r\nBOOST=1\r\n\r\n",
       {{BIND_JAMP, 9}, {BIND_BOOST, 1}}},
      {"lower-case key ignored", "jamp=9\r\nBoost=9\r\n", {}},
      {"trailing junk", "JAMP=7x\r\nBOOST=12abc3\r\n", {{BIND_JAMP, 7}, {BIND_BOOST, 12}}},
      {"key without value", "JAMP=\r\nBOOST=x\r\n", {{BIND_JAMP, 0}, {BIND_BOOST, 0}}},
      {"signs",
       "JAMP=-2\r\nBOOST=+6\r\nMENU=--1\r\n",
       {{BIND_JAMP, -2}, {BIND_BOOST, 6}, {BIND_MENU, 0}}},
      {"out of the button range, kept",
       "JAMP=99\r\nBOOST=-1\r\n",
       {{BIND_JAMP, 99}, {BIND_BOOST, -1}}},
      {"huge values saturate",
       "JAMP=99999999999999999999999\r\nBOOST=-99999999999999999999999\r\nMENU=2147483647\r\n"
       "LSHOOT=-2147483648\r\nRSHOOT=2147483648\r\nLARMSC=-2147483649\r\n",
       {{BIND_JAMP, INT32_MAX},
        {BIND_BOOST, INT32_MIN},
        {BIND_MENU, INT32_MAX},
        {BIND_LSHOOT, INT32_MIN},
        {BIND_RSHOOT, INT32_MAX},
        {BIND_LARMSC, INT32_MIN}}},
      {"a key twice, the last wins",
       "JAMP=1\r\nBOOST=5\r\nJAMP=2\r\n",
       {{BIND_JAMP, 2}, {BIND_BOOST, 5}}},
      {"block comment over several lines",
       "JAMP=1\r\n/*BOOST=9\r\nMENU=9\r\n*/LSHOOT=9\r\nRSHOOT=9\r\n",
       {{BIND_JAMP, 1}, {BIND_LSHOOT, 9}, {BIND_RSHOOT, 9}}},
      {"line comment after a value",
       "BOOST=5 // faster\r\nJAMP=6\r\n",
       {{BIND_BOOST, 5}, {BIND_JAMP, 6}}},
      {"a key must start its line", "XJAMP=9\r\n=JAMP=9\r\n", {}},
      {"a stray CR before the value is skipped like white space", "JAMP=\r7\r\n", {{BIND_JAMP, 7}}},
      {"a NUL belongs to no key; the lines after it still count",
       "BOOST=9\0\r\n\0JAMP=5\r\nMENU=4\0x\r\nLSHOOT=0\r\n"s,
       {{BIND_BOOST, 9}, {BIND_MENU, 4}, {BIND_LSHOOT, 0}}},
      {"binary garbage",
       "\xff\xfe\x01JAMP=\x02\r\nMENU=4\r\n\0\x80LSHOOT=0\r\nRSHOOT=1\r\n"s,
       {{BIND_MENU, 4}, {BIND_RSHOOT, 1}}},
      {"a UTF-8 byte-order mark before the first key",
       "\xEF\xBB\xBFJAMP=9\r\nBOOST=8\r\n",
       {{BIND_JAMP, 9}, {BIND_BOOST, 8}}},
      {"a byte-order mark only counts at the start",
       "JAMP=9\r\n\xEF\xBB\xBF"
       "BOOST=8\r\n",
       {{BIND_JAMP, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto config = readConfig(c.bytes);
    EXPECT_EQ(config->scene, SCENE_TITLE);
    EXPECT_EQ(bindingsOf(*config), defaultsWith(c.changes));
  }
}

TEST_F(ConfigFileTest, RandomBytesAreHarmless) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(1234);
  for (int round = 0; round < 50; ++round) {
    std::string bytes(1 + random() % 2000, '\0');
    // At least one byte in eight is NUL, far more than chance would give, to try text that ends
    // early for anything treating it as a C string.
    for (char& b : bytes) b = static_cast<char>(random() % 8 == 0 ? 0 : random());
    CConfigIOBase holder;
    writeBytes(path_, bytes);
    ASSERT_TRUE(holder.readFile(path_));
    ASSERT_NE(holder.text, nullptr);
    // Stripping only drops bytes or copies them, so the text can never outgrow the file; the
    // closing NUL is not counted.
    EXPECT_LE(holder.textLength, bytes.size());
    EXPECT_EQ(holder.text[holder.textLength], '\0');
    // A binding changes only if a whole key and its "=" turn up at the start of a line, which
    // these bytes do not contain.
    EXPECT_EQ(bindingsOf(*parseConfig(holder)), defaultsWith({}));
  }
}

TEST(StripComments, ExactBytes) {
  struct Case {
    std::string in, out;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"A B\tC", "ABC"},
      {"A\r\nB", "A\nB"},
      {"A\r\n\r\n\r\nB\r\n", "A\nB\n"},
      {"A\nB", "A\nB"},      // a bare line feed is copied
      {"A\rB", "A\rB"},      // and so is a bare carriage return
      {"\r\r\n", "\r\r\n"},  // a second CR restarts nothing: neither is taken as a pair
      {"A//x\r\nB", "A\nB"},
      {"A//x\r\n\r\nB", "A\nB"},
      {"A//x\nB\rC", "A"},  // only CR LF ends a line comment
      {"A/*x*/B", "AB"},
      {"A/*x\r\ny*/B", "A\nB"},
      {"A/*x\r\n\r\n\r\ny*/B", "A\n\r\rB"},  // pairs after the first keep their CR
      {"A/*x**/B", "A"},  // "**/" does not close: the second star resets the first
      {"A/*/B", "A"},
      {"A/B*/C", "A/B*/C"},
      {"A/ /B", "A//B"},  // the space separates the slashes, then vanishes
      {"A\0B"s, "A\0B"s},
  };
  for (const Case& c : cases) {
    CConfigIOBase holder;
    holder.stripComments(c.in.data(), c.in.size());
    ASSERT_NE(holder.text, nullptr);
    // Built from the length, not up to the first NUL, so the case with a NUL inside is compared
    // whole.
    EXPECT_EQ(std::string(holder.text.get(), holder.textLength), c.out)
        << testing::PrintToString(c.in);
    EXPECT_EQ(holder.text[holder.textLength], '\0');
  }
}

TEST(SplitLines, Pieces) {
  using namespace std::string_literals;
  // No text gives no pieces, while empty text gives one empty piece.
  EXPECT_TRUE(splitLines(nullptr, 0).empty());
  EXPECT_EQ(splitLines("", 0), std::vector<std::string>({""}));
  // Every LF separates two pieces, so a final LF leaves an empty one at the end. The 5 bytes of
  // the next check stop right after C, before its LF, so no empty piece follows there.
  EXPECT_EQ(splitLines("A\n\nB=1\n", 7), std::vector<std::string>({"A", "", "B=1", ""}));
  // Taken by length: a NUL is a byte like any other, and nothing past the length is read.
  EXPECT_EQ(splitLines("A\0B\nC\nD", 5), std::vector<std::string>({"A\0B"s, "C"}));
}

TEST(BuildText, DefaultsAndOddValues) {
  CGameConfig config;
  std::copy(kDefaultBindings, kDefaultBindings + kBindingCount, config.bindings);
  CConfigIOBase holder;
  holder.buildText(config);
  std::string expected = kDefaultFile;
  // The text in memory ends its lines with a bare LF; the CRs appear only when writeFile puts it
  // on disk.
  std::erase(expected, '\r');
  EXPECT_EQ(std::string(holder.text.get(), holder.textLength), expected);

  config.bindings[BIND_JAMP] = -7;
  config.bindings[BIND_MENU] = INT32_MIN;
  // The same holder is used again: the new text must replace the old one, which is why JAMP is
  // looked for at position 0. The 13 characters are the 8 of "JAMP=-7\n" and the 5 of "BOOST".
  holder.buildText(config);
  const std::string text(holder.text.get(), holder.textLength);
  EXPECT_EQ(text.substr(0, 13), "JAMP=-7\nBOOST");
  EXPECT_TRUE(text.ends_with("\nMENU=-2147483648\n")) << text;
}

TEST_F(ConfigFileTest, WritesTheDefaultFileExactly) {
  CGameConfig config;
  std::copy(kDefaultBindings, kDefaultBindings + kBindingCount, config.bindings);
  CConfigIOBase holder;
  holder.buildText(config);
  ASSERT_TRUE(holder.writeFile(path_));
  const std::string bytes = readBytes(path_);
  // 98 characters of text and one CR for each of the 11 lines.
  EXPECT_EQ(bytes.size(), 109u);
  EXPECT_EQ(bytes, kDefaultFile);
  EXPECT_EQ(entries(), std::vector<std::string>({"config.ini"}));
}

TEST_F(ConfigFileTest, WriteThenReadGivesTheSameBindings) {
  CGameConfig config;
  // All values differ, so two bindings swapped on the way would show. They include numbers outside
  // the button range and both ends of int32_t, which must come back unchanged.
  const int32_t bindings[kBindingCount] = {27, 0, 26, 1, 25, 2, -3, 99, INT32_MIN, INT32_MAX, 12};
  std::copy(bindings, bindings + kBindingCount, config.bindings);
  CConfigIOBase writer;
  writer.buildText(config);
  ASSERT_TRUE(writer.writeFile(path_));
  // A second holder, so nothing can be left over from the writer's text.
  CConfigIOBase reader;
  ASSERT_TRUE(reader.readFile(path_));
  EXPECT_EQ(bindingsOf(*parseConfig(reader)), bindingsOf(config));
}

TEST_F(ConfigFileTest, ReplacesAnExistingFileWhole) {
  // Far longer than the 109 bytes written over it: writing in place without truncating would leave
  // a tail of x's.
  writeBytes(path_, std::string(5000, 'x'));
  CGameConfig config;
  std::copy(kDefaultBindings, kDefaultBindings + kBindingCount, config.bindings);
  CConfigIOBase holder;
  holder.buildText(config);
  ASSERT_TRUE(holder.writeFile(path_));
  EXPECT_EQ(readBytes(path_), kDefaultFile);
  EXPECT_EQ(entries(), std::vector<std::string>({"config.ini"}));
}

TEST_F(ConfigFileTest, FailedWritesLeaveNothingBehind) {
  CGameConfig config;
  std::copy(kDefaultBindings, kDefaultBindings + kBindingCount, config.bindings);
  CConfigIOBase holder;
  holder.buildText(config);

  // The parent is a file, not a directory: nothing can be created.
  writeBytes((dir_ / "plain").string(), "old");
  EXPECT_FALSE(holder.writeFile((dir_ / "plain" / "config.ini").string()));
  EXPECT_EQ(readBytes((dir_ / "plain").string()), "old");
  EXPECT_EQ(entries(), std::vector<std::string>({"plain"}));

  // The target is a directory: the temporary is written, the rename fails, the temporary goes.
  fs::create_directory(path_);
  // Something inside the directory shows whether a failed save emptied or replaced it.
  writeBytes((dir_ / "config.ini" / "inside").string(), "kept");
  EXPECT_FALSE(holder.writeFile(path_));
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_EQ(readBytes((dir_ / "config.ini" / "inside").string()), "kept");
  EXPECT_EQ(entries(), std::vector<std::string>({"config.ini", "plain"}));
}

TEST_F(ConfigFileTest, FailedWriteKeepsTheOldFile) {
  // JAMP=20 differs from the default 3, so old and new contents cannot be confused.
  writeBytes(path_, "JAMP=20\r\n");
  CGameConfig config;
  std::copy(kDefaultBindings, kDefaultBindings + kBindingCount, config.bindings);
  CConfigIOBase holder;
  holder.buildText(config);
  // The disk fills up part way through the new text (a file size limit stands in for it): the
  // write fails, the half-written temporary goes, the old bindings stay.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the limit raises SIGXFSZ, which by default ends the process; ignored, the write
  // just returns an error.
  const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);  // the failed write is enough
  rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges. 16 bytes cut the
  // 109-byte text within its second line.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for the whole process, test output to a file included, so the result is kept
  // and checked only once the limit and the signal handler are back.
  const bool written = holder.writeFile(path_);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedSignal);
  EXPECT_FALSE(written);
  EXPECT_EQ(readBytes(path_), "JAMP=20\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>({"config.ini"}));
}

TEST_F(ConfigFileTest, NothingToWrite) {
  // No text was ever built or read, so the save must refuse and not create an empty file.
  const CConfigIOBase holder;
  EXPECT_FALSE(holder.writeFile(path_));
  EXPECT_TRUE(entries().empty());
}

TEST_F(ConfigFileTest, StaleTemporaryIsOverwritten) {
  // Longer than the new text, so any of it surviving into config.ini would show. The temporary
  // itself must be gone after the save as well.
  writeBytes(path_ + ".tmp", std::string(4000, 'y'));
  CGameConfig config;
  std::copy(kDefaultBindings, kDefaultBindings + kBindingCount, config.bindings);
  CConfigIOBase holder;
  holder.buildText(config);
  ASSERT_TRUE(holder.writeFile(path_));
  EXPECT_EQ(readBytes(path_), kDefaultFile);
  EXPECT_EQ(entries(), std::vector<std::string>({"config.ini"}));
}

}  // namespace
