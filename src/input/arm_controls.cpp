// The arm step of play: fire, weapon selection, reload and the status window. The weapons have
// not reached the game yet, so there is nothing for these inputs to command.
#include "input/input_state.h"

void armControls(CInputState&) {}
