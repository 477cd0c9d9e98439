// What the machine hands the cockpit display each step: the gauge readings and the thruster
// signal. The display that receives them is linked through `hud`.
#include "fighter/fighter.h"

void CFighter::feedCockpit() {}
