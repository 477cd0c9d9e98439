// The play step of a pass: turns bindings, sticks and keys into commands for the fighter.
#include "input/input_state.h"

#include "settings/config.h"

void flightControls(CInputState& input) {
  // The sticks, arm controls, jump, boost and view levelling come with the fighter.

  // Pause last, so the requests set earlier in this pass wait for play to resume.
  const bool pause = input.bindingPressed(BIND_MENU) || input.keyPressed(keycode::ESCAPE);
  if (pause && input.config->scene == SCENE_PLAY) input.config->scene = SCENE_PAUSE;
}
