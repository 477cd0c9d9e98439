// The one-line JSON picture of the game's state printed after every replayed pass.
#pragma once

#include <cstdint>
#include <string>

namespace replay {

// Shortest decimal text that reads back to the same float.
std::string formatFloat(float value);

// The state of the live game objects after pass `pass`, clock reading `clock`.
std::string stateLine(int64_t pass, int clock);

}  // namespace replay
