// Closing the terminal (SIGHUP), Ctrl-C (SIGINT) and SIGTERM end the game the way the window's
// close button does. The game catches them first thing, before the window or anything else
// exists, so that a signal during start-up is never lost or fatal.
#pragma once

namespace platform {

// Installs the handlers and clears the flag. A signal the game was started with ignored (nohup)
// stays ignored.
void catchQuitSignals();
// Puts back what was there before catchQuitSignals, and clears the flag.
void releaseQuitSignals();

}  // namespace platform
