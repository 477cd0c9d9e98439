// The quit signals: the handler only raises a flag; the event pump, and start-up before the game
// reads its bindings, look at it.
#include "platform/quit_signals.h"

#include <array>
#include <atomic>
#include <csignal>
#include <iterator>

#include "platform/platform.h"

namespace platform {
namespace {

constexpr int kQuitSignals[] = {SIGHUP, SIGINT, SIGTERM};

// Set in the handler, read by the main thread and by whatever thread pumps events: a lock-free
// atomic is both safe to store from a signal handler and seen across threads.
std::atomic<bool> g_quitSignal{false};
static_assert(std::atomic<bool>::is_always_lock_free);

struct QuitSignalSlot {
  struct sigaction previous {};
  bool caught = false;
};
std::array<QuitSignalSlot, std::size(kQuitSignals)> g_slots;

void onQuitSignal(int) {
  g_quitSignal.store(true, std::memory_order_relaxed);
}

}  // namespace

void catchQuitSignals() {
  g_quitSignal.store(false);
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
    QuitSignalSlot& slot = g_slots[i];
    if (slot.caught) continue;
    slot.caught = sigaction(kQuitSignals[i], nullptr, &slot.previous) == 0 &&
                  slot.previous.sa_handler != SIG_IGN &&
                  sigaction(kQuitSignals[i], &action, nullptr) == 0;
  }
}

void releaseQuitSignals() {
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
    QuitSignalSlot& slot = g_slots[i];
    if (slot.caught) sigaction(kQuitSignals[i], &slot.previous, nullptr);
    slot.caught = false;
  }
  g_quitSignal.store(false);
}

bool quitSignalled() {
  return g_quitSignal.load(std::memory_order_relaxed);
}

}  // namespace platform
