// The SDL back end: window, events, keyboard, game controllers, clock and presentation.
#include "platform/backend_sdl.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <utility>

#include "platform/backend/pad_mapping.h"
#include "platform/backend/screenshot.h"
#include "platform/backend/window_modes.h"

namespace platform {
namespace {

// SDL scancode -> DirectInput key code, for every key that has one.
constexpr std::pair<SDL_Scancode, uint8_t> kKeyTable[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
};

// The tail of a sleep that is polled rather than waited out: sleepMs(16) first waits up to 14 ms
// for an event and naps through the last 2.
constexpr int kPollingMs = 2;

// The monotonic clock does not jump when the system time is set. Seconds are widened before the
// multiplication; 5 s and 250000000 ns give 5250.
int64_t monotonicMs64() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Whether SDL's video driver draws nowhere a player can see, without having been asked for by
// name (SDL_VIDEODRIVER, a comma-separated list). With no display to reach, SDL falls back to
// its offscreen driver on its own, and the game would play on with no window.
bool drawsNowhereUnasked(const char* driver, const char* asked) {
  // Either pointer may be null, and a string_view must not be built from null, so null counts as
  // an empty name or list.
  const std::string_view name = driver ? driver : "";
  if (name != "offscreen" && name != "dummy") return false;
  std::string_view list = asked ? asked : "";
  // Compares one whole list entry per turn. With "x11,offscreen" and the driver "offscreen", "x11"
  // fails, the rest "offscreen" matches, and the result is false because the driver was asked for.
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (list.substr(0, comma) == name) return false;
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return true;
}

// Keeps the low 31 bits, so the value is never negative and goes from 2147483647 back to 0, as the
// scripted clock does.
int monotonicMs() {
  return static_cast<int>(monotonicMs64() & 0x7FFFFFFF);
}

// Owns the SDL objects from open() to close(). Events reach handle() from both pumpEvents() and
// sleepMs(); it updates active_, quit_ and pad_, which the query methods then read without
// touching the event queue.
class SdlBackend final : public SdlBackendControls {
 public:
  explicit SdlBackend(const SdlOptions& options) : options_(options) {}
  ~SdlBackend() override { close(); }

  bool open(const WindowSetup& setup) override {
    setPadHints();  // before SDL_Init reads the pad mapping database
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the game catches its own (quit_signals.h)
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
      std::fprintf(stderr, "vantorel: cannot open a display: %s\n", SDL_GetError());
      return false;
    }
    // The driver is only known after SDL_Init. No window or pad has been opened yet, so SDL_Quit
    // alone undoes the work done so far.
    if (drawsNowhereUnasked(SDL_GetCurrentVideoDriver(), SDL_GetHint(SDL_HINT_VIDEODRIVER))) {
      std::fprintf(
          stderr,
          "vantorel: cannot open a display: none could be reached (DISPLAY, WAYLAND_DISPLAY)\n");
      SDL_Quit();
      return false;
    }
    modes_.begin(options_.placement, setup.width, setup.height);
    window_ = SDL_CreateWindow(setup.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               modes_.createWidth(), modes_.createHeight(), modes_.createFlags());
    modes_.attach(window_);
    // Each object is created only if the one before it exists, so the single texture_ test below
    // catches a failure of the window, the renderer or the texture.
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_) {
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   setup.width, setup.height);
    }
    if (!texture_) {
      // The error text is printed before close(), whose own SDL calls could replace it.
      std::fprintf(stderr, "vantorel: cannot open the game window: %s\n", SDL_GetError());
      close();
      return false;
    }
    setIcon(setup.iconPath);
    screenshots_.start(options_.screenshotFolder, setup.width, setup.height);
    // Mappings come before the pad is opened, because SDL_IsGameController accepts only devices it
    // has a mapping for.
    loadPadMappings(padMappingFolders());
    openFirstPad();
    // The window counts as active until a focus-lost event says otherwise; starting at false would
    // make pumpEvents() hold until focus was gained. Clearing quit_ lets a closed back end be
    // opened again.
    active_ = true;
    quit_ = false;
    return true;
  }

  // Runs from the failure path of open(), from the caller and from the destructor, so it must bear
  // repetition: every pointer is tested and then nulled, and SDL_Quit is skipped when no subsystem
  // is up. The texture goes before its renderer, the renderer before its window, and all of them
  // before SDL_Quit.
  void close() override {
    screenshots_.stop();
    modes_.detach();
    if (pad_) SDL_GameControllerClose(pad_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (SDL_WasInit(0) != 0) SDL_Quit();
    pad_ = nullptr;
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
  }

  bool pumpEvents() override {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    // Signals do not arrive as SDL events, since open() turned SDL's handlers off, so the flag has
    // to be asked for separately.
    if (quitSignalled()) quit_ = true;
    // While another window is active the game holds still here.
    while (!active_ && !quit_) {
      // The timeout bounds the wait, so a quit signal is noticed within about 100 ms even when no
      // event comes.
      if (SDL_WaitEventTimeout(&event, 100)) handle(event);
      if (quitSignalled()) quit_ = true;
    }
    return !quit_;
  }

  void present(const Frame& frame) override {
    if (!texture_) return;
    // The null rectangle updates the whole texture, so the frame must have the size given to
    // open(). The pitch is in bytes: 1024 pixels make 4096. The 0xAARRGGBB words match ARGB8888
    // and need no conversion.
    SDL_UpdateTexture(texture_, nullptr, frame.pixels, frame.width * 4);
    modes_.present(renderer_, texture_);
    screenshots_.capture(frame);
  }

  WindowPlacement placement() const override { return modes_.placement(); }

  int nowMs() override { return monotonicMs(); }

  // Waits on events for most of the time, then polls through the last couple of milliseconds
  // so the wait ends on the millisecond it was asked for, not a scheduler tick later.
  // The deadline is kept in 64 bits: the 31-bit clock the game reads wraps, and a deadline
  // past the wrap would never be reached (or would overflow) in 32.
  void sleepMs(int ms) override {
    const int64_t deadline = monotonicMs64() + ms;
    SDL_Event event;
    // The remaining time is taken afresh from the clock on each turn, because an event ends a wait
    // early. With ms at 0 or below the loop is skipped and only the pump below runs.
    for (int64_t left = ms; left > 0; left = deadline - monotonicMs64()) {
      if (left > kPollingMs) {
        if (SDL_WaitEventTimeout(&event, static_cast<int>(left - kPollingMs))) handle(event);
      } else {
        while (SDL_PollEvent(&event)) handle(event);
        // A nap of 0.1 ms keeps the polling from spinning at full load.
        const timespec nap{0, 100000};
        nanosleep(&nap, nullptr);
      }
    }
    // The loop above only records a loss of focus; this call is what holds the game until the
    // window is active again. Its result can be dropped because quit_ stays set and the next
    // pumpEvents() returns false.
    pumpEvents();
  }

  bool windowActive() override { return active_; }

  void readKeys(uint8_t keys[256]) override {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (int i = 0; i < 256; ++i) keys[i] = 0;
    // Codes without a table entry stay 0. The count check keeps the index inside SDL's array. The
    // up arrow, for example, sets keys[0xC8], the entry keycode::UP reads.
    for (const auto& [scancode, code] : kKeyTable) {
      if (scancode < count && state[scancode]) keys[code] = 1;
    }
    // Comes last, so that it works on the finished table and nothing afterwards sets a key again.
    modes_.maskKeys(keys);
  }

  int padCount() override {
    int pads = 0;
    // Joysticks without a controller mapping are left out, just as openFirstPad() passes over
    // them.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) pads += SDL_IsGameController(i) ? 1 : 0;
    return pads;
  }

  bool readPad(PadState& pad) override {
    // Without a pad the caller's PadState is left as it was, so the return value has to be
    // checked.
    if (!pad_) return false;
    pad = readController(pad_);
    return true;
  }

 private:
  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) active_ = false;
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) active_ = true;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
        modes_.onWindowEvent(event.window);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        handleKey(event.key);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        // A pad plugged in while another is open does not replace it.
        if (!pad_) openFirstPad();
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        // For a removal, `which` is a joystick instance id, not a device index, so it is compared
        // with the id of the open pad. Removing some other pad changes nothing.
        if (pad_ &&
            event.cdevice.which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_))) {
          SDL_GameControllerClose(pad_);
          pad_ = nullptr;
          // Moves on to another pad that is still connected; pad_ must be null by now or the
          // search would not start.
          openFirstPad();
        }
        break;
      default:
        break;
    }
  }

  // The window's own keys: the mode keys, and F12 for a screenshot of the next frame shown.
  void handleKey(const SDL_KeyboardEvent& key) {
    // A key the window modes consume goes no further. The repeat test below makes a held F12 ask
    // for one screenshot only; present() passes the next frame to the writer.
    if (modes_.onKey(key)) return;
    if (key.type == SDL_KEYDOWN && key.repeat == 0 && key.keysym.scancode == SDL_SCANCODE_F12)
      screenshots_.request();
  }

  void openFirstPad() {
    for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i) {
      // A failed open leaves pad_ null, so the search goes on with the next device.
      if (SDL_IsGameController(i)) pad_ = SDL_GameControllerOpen(i);
    }
  }

  void setIcon(const std::string& path) {
    Surface icon;
    // The icon is optional: an empty path or a picture that cannot be decoded leaves the window as
    // it is, and open() still succeeds.
    if (path.empty() || !decodePng(path, icon)) return;
    // The surface borrows the pixels of `icon` instead of copying them, so `icon` has to outlive
    // it; it is freed before the function returns.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon.pixels.data(), icon.width, icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
  }

  SdlOptions options_;
  WindowModes modes_;
  ScreenshotWriter screenshots_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_GameController* pad_ = nullptr;
  bool active_ = true;
  bool quit_ = false;
};

}  // namespace

// The caller owns the result. useBackend() does not take ownership, so the object must be kept
// alive for as long as it is installed. The window appears only with open().
std::unique_ptr<SdlBackendControls> makeSdlBackend(const SdlOptions& options) {
  return std::make_unique<SdlBackend>(options);
}

}  // namespace platform
