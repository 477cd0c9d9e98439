// Whatever a player (or someone else) leaves under the name config.ini or beside it: links, FIFOs,
// devices, sockets, huge, locked and odd files. Reading never blocks or runs away, and writing
// replaces only a regular file the player may write, never through a link it did not mean.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "settings/config.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = VANTOREL_SOURCE_DIR "/tests/settings/hostile/";

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A unix socket bound at `path`; the descriptor is left open for the test's lifetime.
void makeSocket(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
}

// A blocked open would hang the suite; the alarm ends the test program instead.
class NoHang {
 public:
  NoHang() { alarm(10); }
  ~NoHang() { alarm(0); }
};

class HostileConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantorel-hostile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path config() const { return dir_ / "config.ini"; }

  // Reads config.ini as the game does: whether it counted as there, and the bindings.
  std::pair<bool, std::vector<int32_t>> readConfig() const {
    NoHang guard;
    CConfigIOBase holder;
    const bool read = holder.readFile(config().string());
    const auto parsed = parseConfig(holder);
    return {read, std::vector<int32_t>(parsed->bindings, parsed->bindings + kBindingCount)};
  }

  // Writes the defaults with JAMP=12 to `path`, as the game does at shutdown.
  static bool writeConfig(const fs::path& path) {
    NoHang guard;
    CGameConfig bindings;
    std::copy(kDefaultBindings, kDefaultBindings + kBindingCount, bindings.bindings);
    bindings.bindings[BIND_JAMP] = 12;
    CConfigIOBase holder;
    holder.buildText(bindings);
    return holder.writeFile(path.string());
  }

  fs::path dir_;
};

const std::string kWritten =
    "JAMP=12\r\nBOOST=2\r\nUPDOWNC=0\r\nARMSRE=1\r\nLSHOOT=4\r\nRSHOOT=5\r\nLARMSC=6\r\n"
    "RARMSC=7\r\nSTATEC=10\r\nLEVELRE=11\r\nMENU=8\r\n";

std::vector<int32_t> defaultsWith(const std::map<int, int32_t>& changes) {
  std::vector<int32_t> b(kDefaultBindings, kDefaultBindings + kBindingCount);
  for (const auto& [index, value] : changes) b[index] = value;
  return b;
}

// Files and links a save may have left in `dir` or below: the temporary's old fixed name and its
// unique ones (a directory under such a name is not the game's).
std::vector<fs::path> temporariesIn(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.path().filename().string().starts_with("config.ini.tmp") && !e.is_directory()) {
      found.push_back(e.path());
    }
  }
  return found;
}

// Sets a file's or link's (not its target's) modification time an hour back.
void makeOld(const fs::path& path) {
  const timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(HostileConfigTest, ReadingWhateverIsThere) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool read;  // false: treated as missing
    std::map<int, int32_t> changes;
  };
  const Case cases[] = {
      {"a FIFO nobody writes to",
       [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       false,
       {}},
      {"a link to /dev/zero",
       [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       false,
       {}},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, false, {}},
      {"a socket", [](const fs::path& p) { makeSocket(p); }, false, {}},
      {"a 100 MB file: only its start is read",
       [](const fs::path& p) {
         writeBytes(p, "JAMP=12\r\n");
         fs::resize_file(p, kMaxConfigBytes - 4);
         std::ofstream(p, std::ios::binary | std::ios::app) << "\r\nBOOST=7\r\n";
         fs::resize_file(p, 100'000'000);
       },
       true,
       {{BIND_JAMP, 12}}},
      {"a link to a regular file",
       [](const fs::path& p) {
         writeBytes(p.parent_path() / "real.ini", "JAMP=12\r\n");
         fs::create_symlink("real.ini", p);
       },
       true,
       {{BIND_JAMP, 12}}},
      {"saved with a UTF-8 byte-order mark",
       [](const fs::path& p) { fs::copy_file(kFixtures + "bom.ini", p); },
       true,
       {{BIND_JAMP, 12}, {BIND_BOOST, 7}}},
      {"with NUL bytes",
       [](const fs::path& p) { fs::copy_file(kFixtures + "nul.ini", p); },
       true,
       {{BIND_BOOST, 7}, {BIND_MENU, 0}, {BIND_JAMP, 12}, {BIND_LSHOOT, 0}, {BIND_RSHOOT, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    c.make(config());
    const auto [read, bindings] = readConfig();
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(bindings, defaultsWith(c.changes));
  }
}

TEST_F(HostileConfigTest, ReadingStopsAtTheCap) {
  // What lies past the cap is never seen, not even the rest of a line cut there.
  writeBytes(config(), std::string(kMaxConfigBytes - 6, '\n') + "JAMP=12\r\n");
  const auto [read, bindings] = readConfig();
  EXPECT_TRUE(read);
  EXPECT_EQ(bindings, defaultsWith({{BIND_JAMP, 1}}));
}

// What each kind of thing under the name config.ini (or its temporary's) is after a shutdown.
TEST_F(HostileConfigTest, WritingOverWhateverIsThere) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> make;
    bool written;
    std::function<void(const fs::path& dir)> check;
    const char* config = "config.ini";  // where the game runs, within the test's folder
  };
  const auto noTemporaries = [](const fs::path& dir) {
    EXPECT_EQ(temporariesIn(dir), std::vector<fs::path>{});
  };
  const Case cases[] = {
      {"nothing there", [](const fs::path&) {}, true,
       [&](const fs::path& dir) {
         EXPECT_EQ(readBytes(dir / "config.ini"), kWritten);
         noTemporaries(dir);
       }},
      {"the temporary's name is a link to a victim",
       [](const fs::path& dir) {
         fs::create_directory(dir / "game");
         writeBytes(dir / "victim.txt", "precious");
         fs::create_symlink("../victim.txt", dir / "game" / "config.ini.tmp");
       },
       true,
       [&](const fs::path& dir) {
         EXPECT_EQ(readBytes(dir / "victim.txt"), "precious");
         EXPECT_FALSE(fs::is_symlink(dir / "game" / "config.ini"));
         EXPECT_EQ(readBytes(dir / "game" / "config.ini"), kWritten);
         noTemporaries(dir);
       },
       "game/config.ini"},
      {"a stale temporary of a killed run",
       [](const fs::path& dir) { writeBytes(dir / "config.ini.tmp", "JAMP=3\r\nBOO"); }, true,
       [&](const fs::path& dir) {
         EXPECT_EQ(readBytes(dir / "config.ini"), kWritten);
         noTemporaries(dir);
       }},
      {"a directory under the temporary's old fixed name neither blocks the save nor goes",
       [](const fs::path& dir) {
         fs::create_directory(dir / "config.ini.tmp");
         writeBytes(dir / "config.ini.tmp" / "inside", "kept");
       },
       true,
       [&](const fs::path& dir) {
         EXPECT_EQ(readBytes(dir / "config.ini"), kWritten);
         EXPECT_EQ(readBytes(dir / "config.ini.tmp" / "inside"), "kept");
         noTemporaries(dir);
       }},
      {"unique temporaries of runs that died saving, a file and a link, an hour old",
       [](const fs::path& dir) {
         writeBytes(dir / "victim.txt", "precious");
         writeBytes(dir / "config.ini.tmp.Ab3dE9", "JAMP=3\r\nBOO");
         fs::create_symlink("victim.txt", dir / "config.ini.tmp.zz0099");
         makeOld(dir / "config.ini.tmp.Ab3dE9");
         makeOld(dir / "config.ini.tmp.zz0099");
       },
       true,
       [&](const fs::path& dir) {
         EXPECT_EQ(readBytes(dir / "config.ini"), kWritten);
         EXPECT_EQ(readBytes(dir / "victim.txt"), "precious");
         noTemporaries(dir);
       }},
      {"a fresh temporary, maybe another game's save in progress, and files only named alike",
       [](const fs::path& dir) {
         for (const char* name : {"config.ini.tmp.Ab3dE9", "config.ini.tmp.old",
                                  "config.ini.tmpAb3dE9", "config.ini.bak"}) {
           writeBytes(dir / name, "mine");
         }
         for (const char* name : {"config.ini.tmp.old", "config.ini.tmpAb3dE9", "config.ini.bak"}) {
           makeOld(dir / name);
         }
       },
       true,
       [&](const fs::path& dir) {
         EXPECT_EQ(readBytes(dir / "config.ini"), kWritten);
         for (const char* name : {"config.ini.tmp.Ab3dE9", "config.ini.tmp.old",
                                  "config.ini.tmpAb3dE9", "config.ini.bak"}) {
           EXPECT_EQ(readBytes(dir / name), "mine") << name;
         }
       }},
      {"a FIFO",
       [](const fs::path& dir) { ASSERT_EQ(mkfifo((dir / "config.ini").c_str(), 0644), 0); }, false,
       [&](const fs::path& dir) {
         EXPECT_TRUE(fs::is_fifo(dir / "config.ini"));
         noTemporaries(dir);
       }},
      {"a link to /dev/null",
       [](const fs::path& dir) { fs::create_symlink("/dev/null", dir / "config.ini"); }, false,
       [&](const fs::path& dir) {
         EXPECT_EQ(fs::read_symlink(dir / "config.ini"), "/dev/null");
         EXPECT_TRUE(fs::is_character_file("/dev/null"));
       }},
      {"a socket", [](const fs::path& dir) { makeSocket(dir / "config.ini"); }, false,
       [&](const fs::path& dir) {
         EXPECT_TRUE(fs::is_socket(dir / "config.ini"));
         noTemporaries(dir);
       }},
      {"a link to a directory",
       [](const fs::path& dir) {
         fs::create_directory(dir / "folder");
         fs::create_directory_symlink("folder", dir / "config.ini");
       },
       false,
       [&](const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(dir / "config.ini"));
         EXPECT_TRUE(fs::is_empty(dir / "folder"));
         noTemporaries(dir);
       }},
      {"a link naming nothing",
       [](const fs::path& dir) { fs::create_symlink("gone.ini", dir / "config.ini"); }, false,
       [&](const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(dir / "config.ini"));
         EXPECT_FALSE(fs::exists(dir / "gone.ini"));
         noTemporaries(dir);
       }},
      {"a link to a file elsewhere: that file is replaced, the link stays",
       [](const fs::path& dir) {
         fs::create_directory(dir / "saves");
         writeBytes(dir / "saves" / "pad.ini", "JAMP=3\r\n");
         fs::permissions(dir / "saves" / "pad.ini", fs::perms(0640));
         fs::create_symlink("saves/pad.ini", dir / "config.ini");
       },
       true,
       [&](const fs::path& dir) {
         EXPECT_EQ(fs::read_symlink(dir / "config.ini"), "saves/pad.ini");
         EXPECT_EQ(readBytes(dir / "saves" / "pad.ini"), kWritten);
         EXPECT_EQ(fs::status(dir / "saves" / "pad.ini").permissions(), fs::perms(0640));
         noTemporaries(dir);
       }},
      {"a file with its own permissions keeps them",
       [](const fs::path& dir) {
         writeBytes(dir / "config.ini", "JAMP=3\r\n");
         fs::permissions(dir / "config.ini", fs::perms(0600));
       },
       true,
       [&](const fs::path& dir) {
         EXPECT_EQ(readBytes(dir / "config.ini"), kWritten);
         EXPECT_EQ(fs::status(dir / "config.ini").permissions(), fs::perms(0600));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    c.make(dir_);
    EXPECT_EQ(writeConfig(dir_ / c.config), c.written);
    c.check(dir_);
  }
}

// Runs `body` in a child process as an ordinary user when the suite runs as root (for whom every
// file is writable); its exit status is the number of failed checks.
int asOrdinaryUser(const std::function<int()>& body) {
  if (geteuid() != 0) return body();
  const pid_t child = fork();
  if (child == 0) {
    const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
    _exit(dropped ? body() : 100);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST_F(HostileConfigTest, ALockedFileIsLeftAlone) {
  writeBytes(config(), "JAMP=5\r\n");
  if (geteuid() == 0) {
    // The player is the ordinary user of the child: they own the file and may write the folder.
    fs::permissions(dir_, fs::perms(0777));
    ASSERT_EQ(chown(config().c_str(), 65534, 65534), 0);
  }
  fs::permissions(config(), fs::perms(0444));
  const int failures = asOrdinaryUser([&] { return writeConfig(config()) ? 1 : 0; });
  EXPECT_EQ(failures, 0) << "the locked file was written";
  EXPECT_EQ(readBytes(config()), "JAMP=5\r\n");
  EXPECT_EQ(fs::status(config()).permissions(), fs::perms(0444));
  EXPECT_EQ(temporariesIn(dir_), std::vector<fs::path>{});
}

// A folder the player may not write: the file in it is theirs and writable, but no temporary can
// be made beside it, so nothing is written and the old bindings stay as they were.
TEST_F(HostileConfigTest, AFolderThePlayerMayNotWriteIsLeftAlone) {
  writeBytes(config(), "JAMP=5\r\n");
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir_.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(config().c_str(), 65534, 65534), 0);
  }
  fs::permissions(dir_, fs::perms(0555));
  const int failures = asOrdinaryUser([&] { return writeConfig(config()) ? 1 : 0; });
  fs::permissions(dir_, fs::perms(0755));
  EXPECT_EQ(failures, 0) << "a save went through a folder the player may not write";
  EXPECT_EQ(readBytes(config()), "JAMP=5\r\n");
  EXPECT_EQ(temporariesIn(dir_), std::vector<fs::path>{});
}

}  // namespace
