// The weapons' random draws, normally straight from the platform.
#include "weapons/random_source.h"

#include "platform/platform.h"

namespace weapons {
namespace {
RandomSource g_source = nullptr;
}  // namespace

void useRandomSource(RandomSource source) {
  g_source = source;
}

int drawRandom(int max) {
  return g_source ? g_source(max) : GetRand(max);
}

}  // namespace weapons
