#!/usr/bin/env bash
# The real game on an X server (Xvfb) with keys from xdotool, as a player meets it: the window
# resized, Alt+Enter switching to full screen without its Enter reaching the game, Enter then
# starting play, F12 saving a screenshot in the desktop's pictures folder, the mode remembered
# in window.ini for the next run (and --windowed / --fullscreen over it), and the whole run
# recorded with --record and replayed by vantorel-replay to the very same state lines.
# Arguments: the game, vantorel-replay, the source folder.
set -u
game=$1
replay=$2
source_dir=$3
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
source "$(dirname "$0")/xvfb_session.sh"
mkdir -p "$work/game" "$work/home/.config"
ln -s "$source_dir/img" "$work/game/img"
cd "$work/game" || fail "no working folder"
export HOME=$work/home
unset XDG_CONFIG_HOME
# The pictures folder as the desktop names it.
printf '# written by xdg-user-dirs-update\nXDG_PICTURES_DIR="$HOME/Bilder"\n' \
  > "$HOME/.config/user-dirs.dirs"

# 1. A recorded run.
"$game" --windowed --record run.script --state played.states > out.txt 2> err.txt &
pid=$!
window=$(game_window "$pid") || fail "the first run has no window: $(cat err.txt)"
xdotool windowsize "$window" 800 500
# The screenshot first: once it is saved, the keyboard is known to reach the game.
shot=$(screenshot out.txt)
hold 0.4 alt Return  # full screen; the game must not see this Enter
hold 0.3 Return      # play starts
hold 0.6 w
kill -TERM "$pid"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || fail "exit code $code: $(cat err.txt)"

[ "$(cat window.ini)" = $'mode=fullscreen\nwidth=800\nheight=500' ] ||
  fail "window.ini after resizing and Alt+Enter: $(cat window.ini)"
[ "$(wc -l < config.ini)" -eq 11 ] || fail "config.ini is not its eleven lines"
grep -q ' key=[0-9A-Fx,]*0x38' run.script || fail "Alt was never down in the recording"
grep -q ' key=0x1C' run.script || fail "Enter was never down in the recording"
! grep -q ' key=[0-9A-Fx,]*0x1C,[0-9A-Fx,]*0x38' run.script ||
  fail "Enter reached the game together with Alt"
grep -q '"scene":4' played.states || fail "play never started"
tail -n1 played.states | grep -q '"position":\[0,0,0\]' && fail "the machine never walked"

[ -n "$shot" ] || fail "no screenshot reported: $(cat out.txt err.txt)"
case $shot in "$HOME/Bilder/Vantorel/vantorel-"*.png) ;; *) fail "screenshot at $shot" ;; esac
[ -f "$shot" ] || fail "the screenshot $shot is missing"
# PNG signature, then the IHDR width and height: 1024 x 600.
[ "$(od -An -tx1 -N24 "$shot" | tr -d ' \n')" = \
  "89504e470d0a1a0a0000000d494844520000040000000258" ] || fail "$shot is not a 1024 x 600 PNG"

"$replay" --state replayed.states run.script 2> replay_err.txt ||
  fail "the recording did not replay: $(cat replay_err.txt)"
# The run lasts over a second: at 60 passes a second well over 30 even on a loaded machine running
# the sanitizer build (55 seen there), a handful where the recording stops after its first passes.
[ "$(wc -l < played.states)" -gt 30 ] || fail "only $(wc -l < played.states) passes recorded"
cmp played.states replayed.states || fail "the replay's state lines differ from the run's"

# 2. The next run opens as the last was left; F11 goes back to a window.
"$game" > out2.txt 2> err.txt &
pid=$!
(game_window "$pid") > /dev/null || fail "the second run has no window: $(cat err.txt)"
[ -n "$(screenshot out2.txt)" ] || fail "the keyboard never reached the second run"
hold 0.3 F11
kill -TERM "$pid"
wait "$pid" || fail "exit code $? on the second run: $(cat err.txt)"
[ "$(cat window.ini)" = $'mode=window\nwidth=800\nheight=500' ] ||
  fail "F11 did not go back to the 800 x 500 window: $(cat window.ini)"

# 3. The command line wins over window.ini, and what it chose is kept.
"$game" --fullscreen 2> err.txt &
pid=$!
(game_window "$pid") > /dev/null || fail "the --fullscreen run has no window: $(cat err.txt)"
kill -TERM "$pid"
wait "$pid" || fail "exit code $? with --fullscreen: $(cat err.txt)"
[ "$(head -n1 window.ini)" = "mode=fullscreen" ] || fail "--fullscreen: $(cat window.ini)"
echo "desktop session: all checks passed"
