// The play step of a pass: turns bindings, sticks and keys into commands for the fighter.
#include "fighter/fighter.h"
#include "input/input_state.h"
#include "settings/config.h"

void flightControls(CInputState& input) {
  CFighter& fighter = *input.fighter;
  int x = 0;
  int y = 0;
  // Stick up is negative; ahead and looking up are positive for the fighter.
  input.readLeftStick(x, y);
  fighter.forwardInput = -y;
  fighter.strafeInput = x;
  input.readRightStick(x, y);
  fighter.turnInput = x;
  fighter.lookInput = -y;

  armControls(input);

  // Held: jumping again once the landing pause is over, and the jets while airborne.
  const bool jumpHeld = input.bindingHeld(BIND_JAMP) || input.keyHeld(keycode::SPACE);
  if (jumpHeld && fighter.landingTime == 0) fighter.jumpRequest = 1;
  // On the ground the boost input toggles the dash; in the air it acts while held.
  const bool boostPressed = input.bindingPressed(BIND_BOOST) || input.keyPressed(keycode::LSHIFT);
  if (boostPressed && fighter.airborne == 0) fighter.boostMode = fighter.boostMode == 0 ? 1 : 0;
  const bool boostHeld = input.bindingHeld(BIND_BOOST) || input.keyHeld(keycode::LSHIFT);
  if (boostHeld && fighter.airborne == 1) fighter.boostMode = 1;
  if (input.bindingPressed(BIND_LEVELRE) || input.keyPressed(keycode::G)) fighter.levelRequest = 1;

  // Pause last, so the requests set earlier in this pass wait for play to resume.
  const bool pause = input.bindingPressed(BIND_MENU) || input.keyPressed(keycode::ESCAPE);
  if (pause && input.config->scene == SCENE_PLAY) input.config->scene = SCENE_PAUSE;
}
