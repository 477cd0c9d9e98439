// Pads by position through the real SDL back end: a virtual pad that SDL knows only through the
// mappings a test hands it, read the way the game reads its first pad.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/pad_mapping.h"
#include "platform/backend_sdl.h"
#include "support/game_dir.h"

namespace {

using platform::padMaskBit;
using platform::PadState;

constexpr int kVirtualButtons = 16;
constexpr int kVirtualAxes = 6;

int attachVirtualPad() {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;  // no mapping of its own: only ours applies
  desc.naxes = kVirtualAxes;
  desc.nbuttons = kVirtualButtons;
  desc.vendor_id = 0x1234;
  desc.product_id = 0x5678;
  desc.name = "Vantorel Test Pad";
  return SDL_JoystickAttachVirtualEx(&desc);
}

// SDL derives the pad's identity from its bus, ids and name; ask it once.
const std::string& virtualPadGuid() {
  static const std::string guid = [] {
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    char text[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(attachVirtualPad()), text, sizeof text);
    SDL_Quit();
    return std::string(text);
  }();
  return guid;
}

// One line as mapping databases write them; files take only lines for this platform.
std::string mapping(const std::string& name, const std::string& body) {
  return virtualPadGuid() + "," + name + "," + body + ",platform:Linux,\n";
}

// Every input of a common pad on its own virtual button or axis.
const std::string kFullPad =
    "a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,"
    "leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,"
    "leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:+a4,righttrigger:+a5";

std::vector<int> buttonsIn(int mask) {
  std::vector<int> numbers;
  for (int n = 0; n < 28; ++n) {
    if (mask & (1 << padMaskBit(n))) numbers.push_back(n);
  }
  return numbers;
}

void setVariable(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// The SDL back end opened as the game opens it, with no display needed.
class SdlPad : public ::testing::Test {
 protected:
  void SetUp() override {
    setVariable("SDL_VIDEODRIVER", "dummy");
    // A dummy window never has focus, and SDL drops pad input for unfocused windows.
    setVariable("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
    setVariable("SDL_GAMECONTROLLERCONFIG", std::nullopt);
  }
  void TearDown() override {
    backend_->close();  // SDL_Quit: the virtual pad goes with it
    setVariable("SDL_VIDEODRIVER", savedDriver_);
    setVariable("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", savedBackground_);
    setVariable("SDL_GAMECONTROLLERCONFIG", savedConfig_);
  }

  void open() { ASSERT_TRUE(backend_->open(platform::WindowSetup{})); }

  // Plugs the pad in while the game runs; the back end picks it up as it pumps events.
  void plug() {
    joystick_ = SDL_JoystickOpen(attachVirtualPad());
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    backend_->pumpEvents();
  }

  std::optional<PadState> read() {
    backend_->pumpEvents();
    PadState state;
    if (!backend_->readPad(state)) return std::nullopt;
    return state;
  }

  // Button numbers down while one virtual button is held.
  std::vector<int> pressing(int button) {
    SDL_JoystickSetVirtualButton(joystick_, button, SDL_PRESSED);
    const std::optional<PadState> state = read();
    SDL_JoystickSetVirtualButton(joystick_, button, SDL_RELEASED);
    read();
    return state ? buttonsIn(state->buttonMask) : std::vector<int>{-1};
  }

  std::unique_ptr<platform::Backend> backend_ = platform::makeSdlBackend();
  SDL_Joystick* joystick_ = nullptr;

 private:
  std::optional<std::string> savedDriver_ = variable("SDL_VIDEODRIVER");
  std::optional<std::string> savedBackground_ = variable("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
  std::optional<std::string> savedConfig_ = variable("SDL_GAMECONTROLLERCONFIG");
};

TEST_F(SdlPad, EveryButtonReadsAsTheNumberOfItsPosition) {
  setVariable("SDL_GAMECONTROLLERCONFIG", mapping("Full Pad", kFullPad));
  open();
  plug();
  EXPECT_EQ(backend_->padCount(), 1);
  struct Case {
    int virtualButton;
    int number;
  };
  constexpr Case kCases[] = {
      {2, 0},   {0, 1},   {1, 2},   {3, 3},     // west, south, east, north
      {9, 4},   {10, 5},                        // shoulders
      {4, 8},   {6, 9},   {7, 10},  {8, 11},    // back, start, stick clicks
      {5, 12},                                  // guide
      {11, 24}, {12, 25}, {13, 26}, {14, 27}};  // d-pad up, down, left, right
  for (const Case& c : kCases) {
    EXPECT_EQ(pressing(c.virtualButton), std::vector<int>{c.number}) << "b" << c.virtualButton;
  }
}

TEST_F(SdlPad, TriggersCountPastHalfAndSticksKeepTheirAxes) {
  setVariable("SDL_GAMECONTROLLERCONFIG", mapping("Full Pad", kFullPad));
  open();
  plug();
  SDL_JoystickSetVirtualAxis(joystick_, 4, 16000);  // left trigger short of half
  SDL_JoystickSetVirtualAxis(joystick_, 5, 20000);  // right trigger past half
  SDL_JoystickSetVirtualAxis(joystick_, 0, 32767);
  SDL_JoystickSetVirtualAxis(joystick_, 1, -32768);
  SDL_JoystickSetVirtualAxis(joystick_, 2, -32768);
  SDL_JoystickSetVirtualAxis(joystick_, 3, 4000);  // inside the dead zone
  std::optional<PadState> state = read();
  ASSERT_TRUE(state);
  EXPECT_EQ(buttonsIn(state->buttonMask), std::vector<int>{7});
  EXPECT_EQ(state->leftX, 1000);
  EXPECT_EQ(state->leftY, -1000);
  EXPECT_EQ(state->rightX, -1000);
  EXPECT_EQ(state->rightY, 0);
  SDL_JoystickSetVirtualAxis(joystick_, 4, 32767);
  state = read();
  ASSERT_TRUE(state);
  EXPECT_EQ(buttonsIn(state->buttonMask), (std::vector<int>{6, 7}));
}

// Pads plugged in and pulled out while the game runs. The game reads its first pad; when that one
// is pulled it goes on with the next one there is, and with none it reads no pad (no button
// stays held) until one is plugged in again. A second pad coming and going leaves the first in use.
TEST_F(SdlPad, PadsPulledOutAndPluggedInWhileTheGameRuns) {
  setVariable("SDL_GAMECONTROLLERCONFIG", mapping("Full Pad", kFullPad));
  open();
  const auto pullOut = [&](SDL_Joystick* pad) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    SDL_JoystickClose(pad);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) {
        ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0);
      }
    }
    backend_->pumpEvents();
  };
  const auto held = [&](SDL_Joystick* pad, int button) {
    SDL_JoystickSetVirtualButton(pad, button, SDL_PRESSED);
    const std::optional<PadState> state = read();
    return state ? buttonsIn(state->buttonMask) : std::vector<int>{-1};
  };

  plug();
  SDL_Joystick* const first = joystick_;
  plug();
  SDL_Joystick* const second = joystick_;
  ASSERT_EQ(backend_->padCount(), 2);
  EXPECT_EQ(held(first, 0), std::vector<int>{1});   // south on the first pad
  EXPECT_EQ(held(second, 3), std::vector<int>{1});  // the second is not the one read

  pullOut(first);
  EXPECT_EQ(backend_->padCount(), 1);
  EXPECT_EQ(held(second, 3), (std::vector<int>{3}));  // now the second one's north

  pullOut(second);
  EXPECT_EQ(backend_->padCount(), 0);
  EXPECT_FALSE(read());

  plug();
  SDL_Joystick* const third = joystick_;
  EXPECT_EQ(backend_->padCount(), 1);
  EXPECT_EQ(held(third, 2), std::vector<int>{0});

  plug();
  pullOut(joystick_);  // a fourth pad, not the one in use
  EXPECT_EQ(held(third, 2), std::vector<int>{0});
}

// Databases describe pads with printed Nintendo labels twice: a label mapping (east button as
// A) and a position mapping, chosen by the label setting while SDL loads them at start-up.
// The bindings name positions, so a label setting left in the environment (for other games)
// must not swap them either.
TEST_F(SdlPad, NintendoLayoutFaceButtonsReadByPosition) {
  const std::string hint = "SDL_GAMECONTROLLER_USE_BUTTON_LABELS:=1";
  const std::optional<std::string> savedLabels = variable("SDL_GAMECONTROLLER_USE_BUTTON_LABELS");
  for (const char* labels : {static_cast<const char*>(nullptr), "1"}) {
    SCOPED_TRACE(labels ? "labels asked for in the environment" : "nothing in the environment");
    setVariable("SDL_GAMECONTROLLER_USE_BUTTON_LABELS",
                labels ? std::optional<std::string>(labels) : std::nullopt);
    setVariable("SDL_GAMECONTROLLERCONFIG",
                mapping("Nintendo Layout", "a:b0,b:b1,x:b2,y:b3,hint:!" + hint) +
                    mapping("Nintendo Layout", "a:b1,b:b0,x:b3,y:b2,hint:" + hint));
    open();
    plug();
    // b0..b3: the south, east, west and north buttons of the physical pad.
    EXPECT_EQ(pressing(0), std::vector<int>{1});
    EXPECT_EQ(pressing(1), std::vector<int>{2});
    EXPECT_EQ(pressing(2), std::vector<int>{0});
    EXPECT_EQ(pressing(3), std::vector<int>{3});
    backend_->close();
  }
  setVariable("SDL_GAMECONTROLLER_USE_BUTTON_LABELS", savedLabels);
}

TEST_F(SdlPad, AMappingFileInTheWorkingDirectoryMakesAnUnknownPadUsable) {
  GameDir dir(VANTOREL_SOURCE_DIR, false);
  {
    open();
    plug();
    EXPECT_EQ(backend_->padCount(), 0);
    EXPECT_FALSE(read());
    backend_->close();
  }
  dir.write("gamecontrollerdb.txt", "# extra pads\n" + mapping("Dropped In", kFullPad));
  open();
  plug();
  EXPECT_EQ(backend_->padCount(), 1);
  EXPECT_EQ(pressing(3), std::vector<int>{3});
}

// Each source maps the pad's south button to a virtual button of its own: 0 for the
// environment, 1 for the file beside the game, 2 for the one in the working directory.
TEST_F(SdlPad, MappingSourcesWinInOrder) {
  struct Case {
    bool environment, besideGame, workingDir;
    int winner;  // virtual button that reads as south
  };
  constexpr Case kCases[] = {{false, false, true, 2},
                             {false, true, false, 1},
                             {false, true, true, 1},
                             {true, true, true, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "environment " << c.environment << ", beside "
                                    << c.besideGame << ", working " << c.workingDir);
    GameDir game(VANTOREL_SOURCE_DIR, false);
    GameDir working(VANTOREL_SOURCE_DIR, false);
    if (c.besideGame) game.write("gamecontrollerdb.txt", mapping("Beside", "a:b1"));
    if (c.workingDir) working.write("gamecontrollerdb.txt", mapping("Working", "a:b2"));
    setVariable("SDL_GAMECONTROLLERCONFIG",
                c.environment ? std::optional(mapping("Environment", "a:b0")) : std::nullopt);
    open();
    platform::loadPadMappings({game.path(), working.path()});
    plug();
    for (int b = 0; b < 3; ++b) {
      EXPECT_EQ(pressing(b), b == c.winner ? std::vector<int>{1} : std::vector<int>{}) << "b" << b;
    }
    backend_->close();
  }
}

// The window's own events through the same back end. While another window has the focus the
// game holds still inside its event check, and it goes on only when the focus comes back or the
// window is closed (which ends the game from there too).
class SdlWindow : public SdlPad {
 protected:
  static void pushWindowEvent(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    SDL_PushEvent(&event);
  }
  static void pushQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
  }
};

TEST_F(SdlWindow, LosingTheFocusHoldsTheGameUntilItComesBackOrTheWindowCloses) {
  open();
  for (const bool closing : {false, true}) {
    SCOPED_TRACE(closing ? "closed while in the background" : "focus back");
    // SDL hands over what is pushed at the next check after the one under way: settle first.
    ASSERT_TRUE(backend_->pumpEvents());
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    std::atomic<bool> released{false};
    std::thread other([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));  // past one 100 ms wait
      released = true;
      if (closing) {
        pushQuit();
      } else {
        pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
      }
    });
    const bool goesOn = backend_->pumpEvents();
    EXPECT_TRUE(released) << "the event check returned while the window had no focus";
    other.join();
    EXPECT_EQ(goesOn, !closing);
  }
}

TEST(StickReading, DeadZoneThenFullRange) {
  struct Case {
    Sint16 raw;
    int reading;
  };
  constexpr Case kCases[] = {{0, 0},       {8000, 0},      {-8000, 0},    {8001, 0},
                             {20384, 500}, {-20384, -500}, {32767, 1000}, {-32768, -1000}};
  for (const Case& c : kCases) EXPECT_EQ(platform::stickReading(c.raw), c.reading) << c.raw;
}

}  // namespace
