# Sourced by the tests that play the real game on an X server of their own (Xvfb), driven by
# xdotool's synthetic keyboard: starts the server on a free display, and helpers to find the
# game's window and press keys in it. Needs `work` (a scratch folder) and `fail`.
xvfb_log=$work/xvfb.log
# -noreset: an X server resets itself whenever its last client leaves, and refuses connections
# while it does. Each xdotool call is a client of its own, so a game starting just as one left
# could find no display (on a loaded machine, now and then).
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" 2>"$xvfb_log" &
xvfb_pid=$!
# On the way out, also a game a failed check left running: one started with the offscreen driver
# has no X connection to lose and would otherwise run on after the test.
stop_session() {
  local job
  for job in $(jobs -p); do
    [ "$job" = "$xvfb_pid" ] || kill -KILL "$job" 2>/dev/null
  done
  kill "$xvfb_pid" 2>/dev/null
  chmod -R u+w "$work"
  rm -rf "$work"
}
trap stop_session EXIT
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$xvfb_log")"
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# The window of the game with process id $1, once it is shown and the game has its SIGTERM
# handler (a loaded machine may take a while: up to a minute). The pointer is put in it, so that
# without a window manager the keyboard goes there. The focus is asked for with a time limit: with
# no window manager, xdotool's --sync can wait for a focus change that never comes. Its failure
# is told on standard error, since callers often take its output (window=$(game_window ...) ||
# fail ...: there the exit leaves only the command substitution).
game_window() {
  local pid=$1 window caught
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || { echo "FAIL: the game ended by itself" >&2; exit 1; }
    caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
    if [ -n "$window" ] && (( (16#${caught:-0} & 0x4000) != 0 )); then
      timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
      xdotool mousemove --window "$window" 40 40
      sleep 0.3
      echo "$window"
      return 0
    fi
    sleep 0.1
  done
  echo "FAIL: no game window within 60 s" >&2
  exit 1
}

# Holds the keys $2... for $1 seconds, pressed in order and let go in reverse: the game reads the
# keyboard once a pass, so a key must stay down over a pass or two to be seen at all.
hold() {
  local seconds=$1
  shift
  local key
  for key in "$@"; do xdotool keydown "$key"; done
  sleep "$seconds"
  for ((i = $#; i >= 1; i--)); do xdotool keyup "${!i}"; done
  sleep 0.2
}

# Presses F12 until the game says where the screenshot went (the first press can come before the
# window has the keyboard on a loaded machine); the path, or nothing after 20 tries.
screenshot() {
  local out=$1 shot
  for _ in $(seq 20); do
    hold 0.2 F12
    for _ in $(seq 10); do
      shot=$(sed -n 's/^vantorel: screenshot saved to //p' "$out" | head -n1)
      [ -n "$shot" ] && { echo "$shot"; return 0; }
      sleep 0.2
    done
  done
}
