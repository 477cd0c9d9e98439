// The key bindings and the current scene, and the "config.ini" file that keeps the bindings
// between runs. The file is read once at start-up and written once at shutdown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CHud;
class CFighter;
class CArms;

// What a main-loop pass does; only the input handling changes it.
enum Scene : int32_t {
  SCENE_EXIT = -1,
  SCENE_TITLE = 0,
  SCENE_MANUAL = 1,
  SCENE_KEYCONFIG = 2,
  SCENE_PAUSE = 3,
  SCENE_PLAY = 4,
};

// Binding indices: which joypad button each game action answers to.
enum BindingIndex : int {
  BIND_JAMP = 0,
  BIND_BOOST = 1,
  BIND_UPDOWNC = 2,
  BIND_ARMSRE = 3,
  BIND_LSHOOT = 4,
  BIND_RSHOOT = 5,
  BIND_LARMSC = 6,
  BIND_RARMSC = 7,
  BIND_STATEC = 8,
  BIND_LEVELRE = 9,
  BIND_MENU = 10,
};
constexpr int kBindingCount = 11;

// The file's keys ("JAMP=" ...) and the default buttons, by binding index.
extern const char* const kBindingKeys[kBindingCount];
extern const int32_t kDefaultBindings[kBindingCount];

constexpr const char* kConfigFileName = "config.ini";
// A binding file is a few hundred bytes; anything past this is never read.
constexpr size_t kMaxConfigBytes = 64 * 1024;

struct CGameConfig {
  int32_t scene = SCENE_TITLE;
  int32_t bindings[kBindingCount] = {};
  CHud* hud = nullptr;
  CFighter* fighter = nullptr;
  CArms* arms = nullptr;
};

// Holds the text of one read or one write of the file.
class CConfigIOBase {
 public:
  CConfigIOBase() = default;
  CConfigIOBase(const CConfigIOBase&) = delete;
  CConfigIOBase& operator=(const CConfigIOBase&) = delete;
  virtual ~CConfigIOBase() = default;

  // Reads and cleans the file into `text`; false (text stays null) when it cannot be opened or
  // is not a regular file. Only the first kMaxConfigBytes are read.
  bool readFile(const std::string& path = kConfigFileName);
  // Cleans raw file bytes into `text`: a leading UTF-8 byte-order mark is skipped, then
  // stripComments. Bytes are taken by length; a NUL is just a byte that belongs to no key.
  void readBytes(const char* bytes, size_t length);
  // Builds `text` from raw bytes: spaces, tabs and comments gone, CR LF runs folded to one LF.
  void stripComments(const char* src, size_t length);
  // Fills `text` with the eleven "KEY=value" lines, each ended by a line feed.
  void buildText(const CGameConfig& config);
  // The bytes of the file: `text` with each line feed as CR LF.
  std::string fileBytes() const;
  // Writes fileBytes(). Only a regular file the player can write is replaced (a link is followed
  // to the file it names), and only once the new one is complete on disk, so a failed write never
  // loses the bindings already saved. False when nothing was written.
  bool writeFile(const std::string& path = kConfigFileName) const;

  std::unique_ptr<char[]> text;
  size_t textLength = 0;
};

// The pieces of the `length` bytes of `text` between line feeds; empty when text is null.
std::vector<std::string> splitLines(const char* text, size_t length);

// A new record: scene 0, the defaults, then every line of the holder's text that starts with a
// key. Values are read like atoi, without a range check.
std::unique_ptr<CGameConfig> parseConfig(const CConfigIOBase& holder);
