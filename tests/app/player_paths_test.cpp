// Where the game's files go: the installed layout told from the source tree's, the player's
// configuration folder, and the pictures folder read from user-dirs.dirs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/player_paths.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

TEST(PlayerPaths, InstalledLayoutIsFoundBesideTheProgramWhereverThePrefixIs) {
  Scratch scratch;
  fs::create_directories(scratch / "prefix/bin");
  // No pictures beside the program: a build folder or a program copied alone.
  EXPECT_EQ(installedDataFolder((scratch / "prefix/bin").string()), "");
  fs::create_directories(scratch / "prefix/share/vantorel/img");
  EXPECT_EQ(installedDataFolder((scratch / "prefix/bin").string()),
            (scratch / "prefix/share/vantorel").string());
  fs::rename(scratch / "prefix", scratch / "moved");
  EXPECT_EQ(installedDataFolder((scratch / "moved/bin").string()),
            (scratch / "moved/share/vantorel").string());
  EXPECT_EQ(installedDataFolder(""), "");

  PathEnvironment env{"/home/ann", "", (scratch / "moved/bin").string()};
  const PlayerPaths installed = findPlayerPaths(env);
  EXPECT_TRUE(installed.installed);
  EXPECT_EQ(installed.configFolder, "/home/ann/.config/vantorel");
  env.programFolder = (scratch / "elsewhere").string();
  const PlayerPaths tree = findPlayerPaths(env);
  EXPECT_FALSE(tree.installed);
  EXPECT_EQ(tree.dataFolder, "");
  EXPECT_EQ(tree.configFolder, "");  // the working directory, as always
  EXPECT_EQ(tree.screenshotFolder, "/home/ann/Pictures/Vantorel");
}

TEST(PlayerPaths, ConfigurationFolder) {
  EXPECT_EQ(userConfigFolder({"/home/ann", "/cfg", ""}), "/cfg/vantorel");
  // A relative XDG_CONFIG_HOME is no value at all.
  EXPECT_EQ(userConfigFolder({"/home/ann", "cfg", ""}), "/home/ann/.config/vantorel");
  EXPECT_EQ(userConfigFolder({"/home/ann", "", ""}), "/home/ann/.config/vantorel");
  EXPECT_EQ(userConfigFolder({"", "", ""}), "");
}

TEST(PlayerPaths, PicturesDirectoryFromUserDirs) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ann/Bilder"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_PICTURES_DIR=\"/srv/pics/\"\n",
       "/srv/pics"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", "/home/ann/My \"Pics\""},
      {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ann"},
      {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/ann/b"},
      // Not the safe form: nothing the shell would have to expand is taken.
      {"XDG_PICTURES_DIR=$HOME/Pictures\n", ""},
      {"XDG_PICTURES_DIR=\"relative/dir\"\n", ""},
      {"XDG_PICTURES_DIR=\"$HOMEX/dir\"\n", ""},
      {"XDG_PICTURES_DIR=\"$(rm -rf x)\"\n", ""},
      {"XDG_PICTURES_DIR=\"/unterminated\n", ""},
      {"XDG_PICTURES_DIR=\"/a\" trailing\n", ""},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    EXPECT_EQ(picturesDirFrom(in, "/home/ann"), c.expected) << c.text;
  }
}

TEST(PlayerPaths, PicturesFolderFallsBackToPictures) {
  Scratch scratch;
  const std::string home = (scratch / "home").string();
  fs::create_directories(scratch / "home/.config");
  const PathEnvironment env{home, "", ""};
  EXPECT_EQ(picturesFolder(env), home + "/Pictures");  // no user-dirs.dirs
  std::ofstream(scratch / "home/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n";
  EXPECT_EQ(picturesFolder(env), home + "/Fotos");
  // XDG_CONFIG_HOME moves where the file is read from.
  fs::create_directories(scratch / "cfg");
  std::ofstream(scratch / "cfg/user-dirs.dirs") << "XDG_PICTURES_DIR=\"/elsewhere\"\n";
  EXPECT_EQ(picturesFolder({home, (scratch / "cfg").string(), ""}), "/elsewhere");
  std::ofstream(scratch / "home/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=`id`\n";
  EXPECT_EQ(picturesFolder(env), home + "/Pictures");
}

}  // namespace
