// Pads by position: the button-number table and the mapping sources of the SDL back end.
#include "platform/backend/pad_mapping.h"

#include <iterator>
#include <system_error>

namespace platform {
namespace {

// Button numbers 0..12 by position; the triggers are axes, read below.
constexpr SDL_GameControllerButton kPadButtons[] = {
    SDL_CONTROLLER_BUTTON_X,              // 0 west
    SDL_CONTROLLER_BUTTON_A,              // 1 south
    SDL_CONTROLLER_BUTTON_B,              // 2 east
    SDL_CONTROLLER_BUTTON_Y,              // 3 north
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,   // 4
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,  // 5
    SDL_CONTROLLER_BUTTON_INVALID,        // 6 left trigger
    SDL_CONTROLLER_BUTTON_INVALID,        // 7 right trigger
    SDL_CONTROLLER_BUTTON_BACK,           // 8
    SDL_CONTROLLER_BUTTON_START,          // 9
    SDL_CONTROLLER_BUTTON_LEFTSTICK,      // 10
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,     // 11
    SDL_CONTROLLER_BUTTON_GUIDE,          // 12
};
constexpr int kLeftTrigger = 6;
constexpr int kRightTrigger = 7;
// Button numbers 24..27.
constexpr SDL_GameControllerButton kDirectionButtons[] = {
    SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
constexpr int kFirstDirection = 24;

constexpr int kStickDeadZone = 8000;  // of 32767: a resting stick reads exactly 0
constexpr int kTriggerHalf = 16384;   // a trigger counts as a button pressed past half

constexpr const char* kMappingFile = "gamecontrollerdb.txt";

int bit(int buttonNumber) {
  return 1 << padMaskBit(buttonNumber);
}

}  // namespace

void setPadHints() {
  // Bindings are button positions: a label setting in the environment, left there for other
  // games, must not swap the face buttons of a pad with Nintendo labels.
  SDL_SetHintWithPriority(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0", SDL_HINT_OVERRIDE);
}

void loadPadMappings(const std::vector<std::filesystem::path>& folders) {
  // A later file replaces what an earlier one said about the same pad, so the folder that
  // should win is loaded last. SDL keeps its environment mappings above any file.
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
    const std::filesystem::path file = *folder / kMappingFile;
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) {
      SDL_GameControllerAddMappingsFromFile(file.c_str());
    }
  }
}

std::vector<std::filesystem::path> padMappingFolders() {
  std::vector<std::filesystem::path> folders;
  if (char* base = SDL_GetBasePath()) {
    folders.emplace_back(base);
    SDL_free(base);
  }
  std::error_code error;
  std::filesystem::path working = std::filesystem::current_path(error);
  if (!error) folders.push_back(std::move(working));
  return folders;
}

int stickReading(Sint16 raw) {
  const int magnitude = raw < 0 ? -static_cast<int>(raw) : raw;
  if (magnitude <= kStickDeadZone) return 0;
  const int scaled = (magnitude - kStickDeadZone) * 1000 / (32767 - kStickDeadZone);
  const int clamped = scaled > 1000 ? 1000 : scaled;
  return raw < 0 ? -clamped : clamped;
}

PadState readController(SDL_GameController* pad) {
  PadState state;
  for (int n = 0; n < static_cast<int>(std::size(kPadButtons)); ++n) {
    if (kPadButtons[n] != SDL_CONTROLLER_BUTTON_INVALID &&
        SDL_GameControllerGetButton(pad, kPadButtons[n])) {
      state.buttonMask |= bit(n);
    }
  }
  if (SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > kTriggerHalf) {
    state.buttonMask |= bit(kLeftTrigger);
  }
  if (SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kTriggerHalf) {
    state.buttonMask |= bit(kRightTrigger);
  }
  for (int d = 0; d < static_cast<int>(std::size(kDirectionButtons)); ++d) {
    if (SDL_GameControllerGetButton(pad, kDirectionButtons[d])) {
      state.buttonMask |= bit(kFirstDirection + d);
    }
  }
  state.leftX = stickReading(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
  state.leftY = stickReading(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
  state.rightX = stickReading(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX));
  state.rightY = stickReading(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
  return state;
}

}  // namespace platform
