// window.ini: read leniently, written in one step, and never anything but our own file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/window_settings.h"
#include "scratch.h"
#include "settings/config_location.h"

namespace {

namespace fs = std::filesystem;

bool same(const platform::WindowPlacement& a, const platform::WindowPlacement& b) {
  return a.fullscreen == b.fullscreen && a.maximized == b.maximized && a.width == b.width &&
         a.height == b.height;
}

TEST(WindowSettings, ReadsWhatItWritesAndDefaultsTheRest) {
  for (const platform::WindowPlacement& placement :
       {platform::WindowPlacement{true, false, 1280, 720},
        platform::WindowPlacement{false, true, 800, 480},
        platform::WindowPlacement{false, false, 1024, 600}}) {
    EXPECT_TRUE(same(parseWindowSettings(windowSettingsText(placement)), placement))
        << windowSettingsText(placement);
  }
  const platform::WindowPlacement defaults;
  struct Case {
    std::string text;
    platform::WindowPlacement expected;
  };
  const Case cases[] = {
      {"", defaults},
      {"mode=fullscreen\r\nwidth=1600\r\n", {true, false, 1600, 600}},
      {"height=700\nmode=maximized\n", {false, true, 1024, 700}},
      {"mode=FULL\nwidth=0\nheight=-5\n", defaults},
      {"width=99999\nheight=12x\nwidth\n=3\n", defaults},
      // A NUL spoils its own line only.
      {std::string("width=800\0\nheight=500\n", 21), {false, false, 1024, 500}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same(parseWindowSettings(c.text), c.expected)) << c.text;
  }
}

TEST(WindowSettings, FileOnDisk) {
  Scratch scratch;
  const std::string path = (scratch / "window.ini").string();
  EXPECT_TRUE(same(readWindowSettings(path), {}));  // missing
  ASSERT_TRUE(writeWindowSettings(path, {true, false, 1300, 900}));
  EXPECT_TRUE(same(readWindowSettings(path), {true, false, 1300, 900}));
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  // A temporary file left by a killed run does not stop the next write.
  std::ofstream(path + ".tmp") << "half";
  ASSERT_TRUE(writeWindowSettings(path, {false, false, 800, 500}));
  EXPECT_TRUE(same(readWindowSettings(path), {false, false, 800, 500}));

  // A folder under the name is neither read nor replaced.
  const std::string folder = (scratch / "folder.ini").string();
  fs::create_directory(folder);
  EXPECT_TRUE(same(readWindowSettings(folder), {}));
  EXPECT_FALSE(writeWindowSettings(folder, {true, false, 800, 500}));
  EXPECT_TRUE(fs::is_directory(folder));
  // A FIFO under the name would hold the start if it were opened.
  const std::string fifo = (scratch / "fifo.ini").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(same(readWindowSettings(fifo), {}));
}

TEST(WindowSettings, UnwritableFolderLosesNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  Scratch scratch;
  const std::string path = (scratch / "window.ini").string();
  ASSERT_TRUE(writeWindowSettings(path, {true, false, 1300, 900}));
  fs::permissions(fs::path(path).parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(writeWindowSettings(path, {false, false, 640, 400}));
  EXPECT_TRUE(same(readWindowSettings(path), {true, false, 1300, 900}));
}

TEST(ConfigFolder, MadeWhenFirstWrittenAndNamesItsFiles) {
  Scratch scratch;
  setConfigFolder("");
  EXPECT_EQ(configFilePath("config.ini"), "config.ini");
  EXPECT_TRUE(makeConfigFolder());
  setConfigFolder((scratch / "cfg/vantorel/").string());
  EXPECT_EQ(configFilePath("window.ini"), (scratch / "cfg/vantorel/window.ini").string());
  EXPECT_FALSE(fs::exists((scratch / "cfg").string()));
  EXPECT_TRUE(makeConfigFolder());
  EXPECT_TRUE(fs::is_directory((scratch / "cfg/vantorel").string()));
  EXPECT_EQ(fs::status((scratch / "cfg/vantorel").string()).permissions() & fs::perms::all,
            fs::perms::owner_all);
  EXPECT_TRUE(makeConfigFolder());  // already there
  // A file where the folder should be: no folder, nothing written.
  std::ofstream((scratch / "plain").string()) << "x";
  setConfigFolder((scratch / "plain/vantorel").string());
  EXPECT_FALSE(makeConfigFolder());
  // No folder at all: no file is named, so none is read or written.
  setNoConfigFolder();
  EXPECT_EQ(configFilePath("config.ini"), "");
  EXPECT_FALSE(makeConfigFolder());
  setConfigFolder("");
  EXPECT_EQ(configFilePath("config.ini"), "config.ini");
}

}  // namespace
