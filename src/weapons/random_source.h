// Where the weapons draw their random numbers: the platform's GetRand in the game, chosen values
// in the tests that check the spread, speed, lifetime and direction drawn from them.
#pragma once

namespace weapons {

// A draw of 0..max inclusive.
using RandomSource = int (*)(int max);

// Installs `source` for every later draw; nullptr goes back to GetRand.
void useRandomSource(RandomSource source);
int drawRandom(int max);

}  // namespace weapons
