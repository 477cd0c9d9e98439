// The game window's modes through the real SDL back end (dummy driver, software renderer):
// the frame letterboxed into a resized window, the full-screen keys, the Enter of Alt+Enter kept
// from the game, and F12's screenshot of the frame shown.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/backend/screenshot.h"
#include "platform/backend/window_modes.h"
#include "platform/backend_sdl.h"
#include "platform/render/surface.h"

namespace {

namespace fs = std::filesystem;
using platform::fitFrame;
using platform::FrameRect;

TEST(FitFrame, KeepsTheAspectCentredAndScalesByWholeNumbersWhereTheyFit) {
  struct Case {
    int width, height;
    FrameRect expected;
  };
  const Case cases[] = {
      {1024, 600, {0, 0, 1024, 600, true}},
      {2048, 1200, {0, 0, 2048, 1200, true}},
      {2048, 1300, {0, 50, 2048, 1200, true}},   // bars above and below
      {2248, 1200, {100, 0, 2048, 1200, true}},  // bars left and right
      {1920, 1080, {38, 0, 1843, 1080, false}},
      {1280, 1024, {0, 137, 1280, 750, false}},
      {1366, 768, {27, 0, 1311, 768, false}},
      {512, 300, {0, 0, 512, 300, false}},  // smaller than the frame
      {3, 1000, {0, 499, 3, 2, false}},
      {0, 600, {0, 0, 0, 0, false}},
  };
  for (const Case& c : cases) {
    const FrameRect got = fitFrame(c.width, c.height, 1024, 600);
    EXPECT_EQ(got.x, c.expected.x) << c.width << "x" << c.height;
    EXPECT_EQ(got.y, c.expected.y) << c.width << "x" << c.height;
    EXPECT_EQ(got.width, c.expected.width) << c.width << "x" << c.height;
    EXPECT_EQ(got.height, c.expected.height) << c.width << "x" << c.height;
    EXPECT_EQ(got.integerScale, c.expected.integerScale) << c.width << "x" << c.height;
  }
}

// The back end as the game opens it, on SDL's dummy video driver, whose windows have a plain
// memory frame buffer and so SDL's software renderer: the pixels presented can be read back, and
// no GL driver runs inside the sanitizer build.
class SdlWindowModes : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    pictures_ = fs::path(::testing::TempDir()) / (std::string("vantorel_shots_") + info->name());
    fs::remove_all(pictures_);
    platform::SdlOptions options;
    options.screenshotFolder = (pictures_ / "Vantorel").string();
    backend_ = platform::makeSdlBackend(options);
    ASSERT_TRUE(backend_->open(platform::WindowSetup{}));
    for (Uint32 id = 1; id < 16 && !window_; ++id) window_ = SDL_GetWindowFromID(id);
    ASSERT_NE(window_, nullptr);
    frame_.width = 1024;
    frame_.height = 600;
    frame_.pixels.assign(1024 * 600, 0xFF2080C0u);
    frame_.pixels[0] = 0xFFFFFFFFu;  // the top-left pixel marks where the frame starts
  }
  void TearDown() override {
    backend_->close();
    fs::remove_all(pictures_);
  }

  // Hands SDL a key as the keyboard would; the back end sees it at its next pump.
  static void key(Uint32 type, SDL_Scancode code, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = code;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
  }

  uint32_t shownPixel(int x, int y) const {
    uint32_t pixel = 0;
    const SDL_Rect one{x, y, 1, 1};
    SDL_RenderReadPixels(SDL_GetRenderer(window_), &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    return pixel;
  }

  fs::path pictures_;
  std::unique_ptr<platform::SdlBackendControls> backend_;
  SDL_Window* window_ = nullptr;
  platform::Surface frame_;
};

TEST_F(SdlWindowModes, AResizedWindowShowsTheFrameLetterboxed) {
  SDL_SetWindowSize(window_, 2048, 1400);
  ASSERT_TRUE(backend_->pumpEvents());
  backend_->present(platform::frameOf(frame_));
  // Twice the frame's size, with bars of 100 rows above and below.
  EXPECT_EQ(shownPixel(1024, 50), 0xFF000000u);
  EXPECT_EQ(shownPixel(1024, 1350), 0xFF000000u);
  EXPECT_EQ(shownPixel(0, 100), 0xFFFFFFFFu);
  EXPECT_EQ(shownPixel(1, 101), 0xFFFFFFFFu);  // whole-number scale: a sharp 2 x 2 square
  EXPECT_EQ(shownPixel(2, 100), 0xFF2080C0u);
  EXPECT_EQ(shownPixel(2047, 1299), 0xFF2080C0u);
  EXPECT_EQ(backend_->placement().width, 2048);
  EXPECT_EQ(backend_->placement().height, 1400);
}

TEST_F(SdlWindowModes, ModeKeysToggleFullScreenAndAltEnterNeverReachesTheGame) {
  EXPECT_FALSE(backend_->placement().fullscreen);
  key(SDL_KEYDOWN, SDL_SCANCODE_F11);
  key(SDL_KEYUP, SDL_SCANCODE_F11);
  ASSERT_TRUE(backend_->pumpEvents());
  EXPECT_TRUE(backend_->placement().fullscreen);
  EXPECT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);

  // Pushed events do not move SDL's own table of keys down; the real keyboard does (the Xvfb
  // test drives that). Here the table is set by hand as a held Enter leaves it.
  Uint8* table = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
  table[SDL_SCANCODE_RETURN] = 1;
  key(SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT);
  key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
  key(SDL_KEYUP, SDL_SCANCODE_LALT);
  ASSERT_TRUE(backend_->pumpEvents());
  EXPECT_FALSE(backend_->placement().fullscreen);
  uint8_t keys[256] = {};
  backend_->readKeys(keys);
  EXPECT_EQ(keys[0x1C], 0);  // held back until let go, even with Alt already up
  key(SDL_KEYUP, SDL_SCANCODE_RETURN);
  ASSERT_TRUE(backend_->pumpEvents());
  backend_->readKeys(keys);
  EXPECT_EQ(keys[0x1C], 1);  // the next Enter of its own counts again
  table[SDL_SCANCODE_RETURN] = 0;

  // Holding the keys (repeats) toggles once.
  key(SDL_KEYDOWN, SDL_SCANCODE_F11, KMOD_NONE, 1);
  ASSERT_TRUE(backend_->pumpEvents());
  EXPECT_FALSE(backend_->placement().fullscreen);
}

TEST_F(SdlWindowModes, F12SavesTheNextFrameShownAsAPicture) {
  key(SDL_KEYDOWN, SDL_SCANCODE_F12);
  ASSERT_TRUE(backend_->pumpEvents());
  backend_->present(platform::frameOf(frame_));
  frame_.pixels.assign(frame_.pixels.size(), 0xFF000000u);  // the game draws on
  backend_->present(platform::frameOf(frame_));
  backend_->close();  // waits for the picture being written
  std::vector<fs::path> saved;
  for (const auto& entry : fs::directory_iterator(pictures_ / "Vantorel")) {
    saved.push_back(entry.path());
  }
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].filename().string().rfind("vantorel-", 0), 0u);
  platform::Surface picture;
  ASSERT_TRUE(platform::decodePng(saved[0].string(), picture));
  ASSERT_EQ(picture.width, 1024);
  ASSERT_EQ(picture.height, 600);
  EXPECT_EQ(picture.pixels[0], 0xFFFFFFFFu);
  EXPECT_EQ(picture.pixels[1], 0xFF2080C0u);
  EXPECT_EQ(picture.pixels.back(), 0xFF2080C0u);
}

TEST(ScreenshotWriter, NamesByTimeAndSaysWhenThereIsNowhereToSave) {
  std::tm moment{};
  moment.tm_year = 126;
  moment.tm_mon = 11;
  moment.tm_mday = 19;
  moment.tm_hour = 15;
  moment.tm_min = 4;
  moment.tm_sec = 9;
  moment.tm_isdst = -1;
  const std::time_t when = std::mktime(&moment);
  EXPECT_EQ(platform::screenshotName(when, 1), "vantorel-2026-12-19_15-04-09.png");
  EXPECT_EQ(platform::screenshotName(when, 3), "vantorel-2026-12-19_15-04-09-3.png");

  // A pictures folder that cannot be made (a file is in the way): a message, no crash. The file
  // is this process's own: another run of the suite on the host must not remove it meanwhile.
  const fs::path blocked = fs::path(::testing::TempDir()) /
                           ("vantorel_blocked_pictures_" + std::to_string(getpid()));
  fs::remove_all(blocked);
  std::FILE* inTheWay = std::fopen(blocked.c_str(), "w");
  ASSERT_NE(inTheWay, nullptr);
  std::fclose(inTheWay);
  platform::ScreenshotWriter writer;
  writer.start((blocked / "Vantorel").string(), 4, 2);
  platform::Surface frame;
  frame.width = 4;
  frame.height = 2;
  frame.pixels.assign(8, 0xFF000000u);
  testing::internal::CaptureStderr();
  writer.request();
  writer.capture(platform::frameOf(frame));
  writer.stop();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot save a screenshot"),
            std::string::npos);
  fs::remove(blocked);
}

}  // namespace
