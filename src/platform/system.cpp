// Start-up and shutdown of the platform, the message pump, the clock, random numbers and the
// input reads: thin calls into the installed back end.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/data_folder.h"
#include "platform/platform.h"
#include "platform/render/simd.h"
#include "platform/render/surface.h"

namespace platform {
namespace {

Backend* g_backend = nullptr;
WindowSetup g_setup;
bool g_running = false;

// xorshift128+ seeded through splitmix64: small, fast and the same on every machine.
uint64_t g_rngState[2] = {0x9E3779B97F4A7C15ull, 0xD1B54A32D192ED03ull};

uint64_t splitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t nextRandom() {
  uint64_t s1 = g_rngState[0];
  const uint64_t s0 = g_rngState[1];
  g_rngState[0] = s0;
  s1 ^= s1 << 23;
  g_rngState[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
  return g_rngState[1] + s0;
}

}  // namespace

void useBackend(Backend* backend) {
  g_backend = backend;
}
Backend* currentBackend() {
  return g_backend;
}

Frame screenFrame() {
  return frameOf(backBuffer());
}
bool saveScreenPng(const std::string& path) {
  return encodePng(path, backBuffer());
}

void seedRandom(uint32_t seed) {
  uint64_t x = seed;
  g_rngState[0] = splitMix(x);
  g_rngState[1] = splitMix(x);
}

}  // namespace platform

using platform::g_backend;

int ChangeWindowMode(int windowed) {
  // Only windowed play exists here; asking for full screen keeps the window.
  (void)windowed;
  return 0;
}

int SetGraphMode(int width, int height, int colourBits, int refreshRate) {
  (void)colourBits;
  (void)refreshRate;
  if (width <= 0 || height <= 0 || platform::g_running) return -1;
  platform::g_setup.width = width;
  platform::g_setup.height = height;
  return 0;
}

int SetMainWindowText(const char* utf8Title) {
  platform::g_setup.title = utf8Title ? utf8Title : "";
  return 0;
}

int SetWindowIconID(int iconId) {
  // The one icon the game has; its picture sits with the others.
  platform::g_setup.iconPath = iconId == 100 ? platform::dataPath("img/icon.png") : "";
  return 0;
}

int DxLib_Init() {
  if (platform::g_running) return 0;
  if (!g_backend) {
    std::fprintf(stderr, "vantorel: no platform back end installed\n");
    return -1;
  }
  // A VANTOREL_SIMD the build does not know, or that asks for more than the processor runs,
  // ends the start-up before any window opens: a test or benchmark run must not go on silently
  // with other loops than the ones it asked for.
  if (const platform::SimdChoice& simd = platform::startupSimd(); simd.target == 0) {
    std::fprintf(stderr, "vantorel: %s\n", simd.error.c_str());
    return -1;
  }
  if (!g_backend->open(platform::g_setup)) return -1;
  platform::startRenderer(platform::g_setup.width, platform::g_setup.height);
  platform::g_running = true;
  return 0;
}

int DxLib_End() {
  if (!platform::g_running) return -1;
  platform::stopRenderer();
  g_backend->close();
  platform::g_running = false;
  return 0;
}

// We ship no archives, so nothing needs the key; it is accepted and not kept.
int SetDXArchiveKeyString(const char*) {
  return 0;
}

int ProcessMessage() {
  if (!platform::g_running) return -1;
  return g_backend->pumpEvents() ? 0 : -1;
}

int ScreenFlip() {
  if (!platform::g_running) return -1;
  g_backend->present(platform::screenFrame());
  return 0;
}

int GetNowCount() {
  return g_backend ? (g_backend->nowMs() & 0x7FFFFFFF) : 0;
}

int WaitTimer(int ms) {
  if (g_backend && ms > 0) g_backend->sleepMs(ms);
  return 0;
}

int GetRand(int max) {
  if (max <= 0) return 0;
  // Rejection keeps every value from 0 to max equally likely.
  const uint64_t range = static_cast<uint64_t>(max) + 1;
  const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
  uint64_t r = platform::nextRandom();
  while (r >= limit) r = platform::nextRandom();
  return static_cast<int>(r % range);
}

int GetWindowActiveFlag() {
  return g_backend && g_backend->windowActive() ? 1 : 0;
}

int GetHitKeyStateAll(char* keys256) {
  uint8_t keys[256] = {};
  if (g_backend) g_backend->readKeys(keys);
  std::memcpy(keys256, keys, sizeof keys);
  return 0;
}

int GetJoypadNum() {
  return g_backend ? g_backend->padCount() : 0;
}

namespace {
bool readFirstPad(int pad, platform::PadState& state) {
  return g_backend && pad == DX_INPUT_PAD1 && g_backend->readPad(state);
}
}  // namespace

int GetJoypadInputState(int pad) {
  platform::PadState state;
  return readFirstPad(pad, state) ? state.buttonMask : 0;
}

int GetJoypadAnalogInput(int* x, int* y, int pad) {
  platform::PadState state;
  const bool present = readFirstPad(pad, state);
  *x = state.leftX;
  *y = state.leftY;
  return present ? 0 : -1;
}

int GetJoypadAnalogInputRight(int* x, int* y, int pad) {
  platform::PadState state;
  const bool present = readFirstPad(pad, state);
  *x = state.rightX;
  *y = state.rightY;
  return present ? 0 : -1;
}
