#!/usr/bin/env bash
# The real game in a real (offscreen) SDL window: it starts, runs, ends on SIGTERM, SIGHUP or
# SIGINT through the window-close path with exit code 0 and leaves config.ini behind, also when
# the signal comes during start-up or a picture is a FIFO; a hang-up the game was started to
# ignore (nohup) is ignored; without a display it ends with exit code 255 and one line saying why;
# --help and --version start nothing, and an unknown option or a recording that cannot be written
# ends it with exit code 2 before anything starts.
set -u
# Job control: background jobs get their own process group and, unlike in a plain script, do not
# start with SIGINT ignored.
set -m
game=$1
source_dir=$2
work=$(mktemp -d)
pid=
# A game a failed check left behind (one held at start-up ignores SIGTERM) goes too.
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
ln -s "$source_dir/img" "$work/img"
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
# The bits of the signals the game catches (SigCgt: SIGHUP 0x1, SIGINT 0x2, SIGTERM 0x4000).
caught_mask() {
  local key value
  while read -r key value; do
    [ "$key" = SigCgt: ] && { echo "$((16#$value))"; return; }
  done < "/proc/$1/status" 2>/dev/null
  echo 0
}
# Waits until the game runs its passes: the first pass draws the frames-per-second meter, which
# maps a font file. By then the bindings are read and the handlers for the signals in MASK are in
# place; a loaded machine may take a while.
wait_until_running() {
  local pid=$1 mask=$2
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || fail "the game ended by itself: $(cat stderr.txt)"
    if grep -qE '\.(ttf|otf|ttc|pfb|pfa)$' "/proc/$pid/maps" 2>/dev/null &&
        (( ($(caught_mask "$pid") & mask) == mask )); then
      return 0
    fi
    sleep 0.1
  done
  fail "the game did not get ready within 20 s"
}

expected=$'JAMP=3\r\nBOOST=2\r\nUPDOWNC=0\r\nARMSRE=1\r\nLSHOOT=4\r\nRSHOOT=5\r\nLARMSC=6\r\nRARMSC=7\r\nSTATEC=10\r\nLEVELRE=11\r\nMENU=8\r\n'

# 1. Offscreen window, closed by SIGTERM after a couple of seconds of passes.
SDL_VIDEODRIVER=offscreen "$game" 2>stderr.txt &
pid=$!
wait_until_running "$pid" 0x4003
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the game ended by itself: $(cat stderr.txt)"
kill -TERM "$pid"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || fail "exit code $code after SIGTERM: $(cat stderr.txt)"
[ -f config.ini ] || fail "config.ini was not written"
[ "$(cat config.ini; printf x)" = "${expected}x" ] || fail "config.ini is not the default eleven lines"

# 2. A hand-edited binding survives a run.
printf 'JAMP=7\r\nMENU=99\r\n' > config.ini
SDL_VIDEODRIVER=offscreen "$game" 2>stderr.txt &
pid=$!
wait_until_running "$pid" 0x4003
kill -TERM "$pid"
wait "$pid" || fail "exit code $? on the second run"
grep -q $'^JAMP=7\r$' config.ini || fail "JAMP=7 was lost"
grep -q $'^MENU=99\r$' config.ini || fail "MENU=99 was not written back as held"

# 3. A closed terminal and Ctrl-C end the game like SIGTERM: bindings saved, exit code 0.
for signal in HUP INT; do
  printf 'JAMP=12\r\n' > config.ini
  SDL_VIDEODRIVER=offscreen "$game" 2>stderr.txt &
  pid=$!
  wait_until_running "$pid" 0x4003
  kill -"$signal" "$pid"
  wait "$pid"
  code=$?
  [ "$code" -eq 0 ] || fail "exit code $code after SIG$signal: $(cat stderr.txt)"
  grep -q $'^JAMP=12\r$' config.ini || fail "bindings not saved after SIG$signal"
  grep -q $'^MENU=8\r$' config.ini || fail "config.ini not rewritten after SIG$signal"
done

# 4. Started with hang-ups ignored (nohup), the game outlives SIGHUP and still ends on SIGTERM.
rm -f config.ini
(trap '' HUP; SDL_VIDEODRIVER=offscreen exec "$game" 2>stderr.txt) &
pid=$!
wait_until_running "$pid" 0x4002
kill -HUP "$pid"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "an ignored SIGHUP ended the game"
kill -TERM "$pid"
wait "$pid" || fail "exit code $? after SIGTERM with SIGHUP ignored"
[ -f config.ini ] || fail "config.ini was not written with SIGHUP ignored"

# 5. A signal during start-up ends the game with exit code 0. One that comes before the window
# begins to open leaves config.ini alone (the bindings were not read yet); one that comes while
# it opens leaves it alone or saves the bindings it held, never anything else.
edited=${expected/JAMP=3/JAMP=7}
game_file=$(readlink -f "$game")
# The game's thread count and caught signals, read while it is stopped so that they hold still.
stopped_state() {
  local key value
  threads=0 caught=0
  kill -STOP "$1" 2>/dev/null || return 1
  while read -r key value; do
    [ "$key" = Threads: ] && threads=$value
    [ "$key" = SigCgt: ] && caught=$((16#$value))
  done < "/proc/$1/status"
  return 0
}
# A pause of a millisecond with no process started: a read that times out on a FIFO held open at
# both ends.
mkfifo pause.fifo
exec {pause_fd}<>pause.fifo
# Starts the game and steps it, a millisecond at a time, until it has its quit handlers; true when
# it was then still a single thread, i.e. had not begun to open its window (SDL starts threads of
# its own; the handlers come about a tenth of a second before them). The game is left stopped.
# (Until the exec the child is a copy of this shell, with the shell's own handlers.) Without the
# pause the game ran only until the next stop came, which took from a few to two thousand steps a
# start and minutes in all, by how busy the machine was.
start_and_catch_before_window() {
  printf '%s' "$edited" > config.ini
  SDL_VIDEODRIVER=offscreen "$game" 2>stderr.txt &
  pid=$!
  while stopped_state "$pid"; do
    if [[ /proc/$pid/exe -ef $game_file ]] && (( (caught & 0x4003) == 0x4003 )); then
      (( threads == 1 ))
      return
    fi
    kill -CONT "$pid"
    read -r -t 0.001 -u "$pause_fd" || true
  done
  fail "the game ended during start-up: $(cat stderr.txt)"
}
for signal in TERM INT HUP; do
  caught_early=
  for _ in 1 2 3; do
    start_and_catch_before_window && { caught_early=1; break; }
    kill -CONT "$pid"
    kill -TERM "$pid"
    wait -f "$pid"
  done
  [ -n "$caught_early" ] || fail "the game never had its handlers before it began its window"
  inode=$(stat -c %i config.ini)
  kill -"$signal" "$pid"
  kill -CONT "$pid"
  wait -f "$pid"
  code=$?
  [ "$code" -eq 0 ] || fail "exit code $code after SIG$signal before the window"
  [ "$(stat -c %i config.ini)" = "$inode" ] || fail "config.ini replaced after an early SIG$signal"
  [ "$(cat config.ini; printf x)" = "${edited}x" ] || fail "config.ini changed by an early SIG$signal"
done
for delay in 0.1 0.2 0.3; do
  start_and_catch_before_window
  kill -CONT "$pid"
  sleep "$delay"
  kill -TERM "$pid"
  wait -f "$pid"
  code=$?
  [ "$code" -eq 0 ] || fail "exit code $code after SIGTERM $delay s into start-up"
  [ "$(cat config.ini; printf x)" = "${edited}x" ] ||
    fail "config.ini changed by SIGTERM $delay s into start-up: $(cat config.ini)"
done

# 6. A FIFO in place of the title picture holds nothing: the game runs and ends on SIGTERM.
mkdir fifo_game
for f in "$source_dir"/img/*.png; do ln -s "$f" fifo_game/; done
rm fifo_game/title.png
mkfifo fifo_game/title.png
rm img
ln -s fifo_game img
rm -f config.ini
SDL_VIDEODRIVER=offscreen "$game" 2>stderr.txt &
pid=$!
wait_until_running "$pid" 0x4003
kill -TERM "$pid"
wait "$pid" || fail "exit code $? after SIGTERM with a FIFO for a picture"
[ -f config.ini ] || fail "config.ini was not written with a FIFO for a picture"

# 7. No display at all.
rm -f config.ini window.ini
SDL_VIDEODRIVER=no-such-driver "$game" 2>stderr.txt
code=$?
[ "$code" -eq 255 ] || fail "exit code $code without a display"
[ "$(wc -l < stderr.txt)" -eq 1 ] || fail "expected one line on stderr, got: $(cat stderr.txt)"
[ ! -e config.ini ] || fail "config.ini written although the game never started"
[ ! -e window.ini ] || fail "window.ini written although the window never opened"
# No display named at all: SDL would fall back to drawing offscreen, unseen. (Not where the
# machine has a graphics device of its own, which SDL would take instead.)
if [ ! -e /dev/dri ]; then
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 "$game" 2>stderr.txt
  code=$?
  [ "$code" -eq 255 ] || fail "exit code $code with neither DISPLAY nor WAYLAND_DISPLAY"
  grep -q '^vantorel: cannot open a display: none could be reached' stderr.txt ||
    fail "no display, and stderr says: $(cat stderr.txt)"
  [ ! -e config.ini ] && [ ! -e window.ini ] || fail "a file written with no display"
fi

# 8. The command line: help and version start nothing; an unknown option or a recording that
# cannot be written is refused with exit code 2 before anything starts.
SDL_VIDEODRIVER=no-such-driver "$game" --help > out.txt 2>&1 || fail "--help: exit code $?"
grep -q -- '--record FILE' out.txt || fail "--help does not list --record: $(cat out.txt)"
SDL_VIDEODRIVER=no-such-driver "$game" --version > out.txt 2>&1 || fail "--version: exit code $?"
grep -q '^vantorel [0-9]' out.txt || fail "--version printed: $(cat out.txt)"
SDL_VIDEODRIVER=no-such-driver "$game" --no-such-option > out.txt 2> err.txt
code=$?
[ "$code" -eq 2 ] || fail "exit code $code for an unknown option"
[ ! -s out.txt ] && grep -q "unknown option '--no-such-option'" err.txt && grep -q '^usage:' err.txt ||
  fail "an unknown option did not get the usage on standard error: $(cat out.txt err.txt)"
SDL_VIDEODRIVER=offscreen "$game" --record no-such-folder/run.script 2> err.txt
code=$?
[ "$code" -eq 2 ] || fail "exit code $code for a recording that cannot be written"
grep -q "cannot write the recording file" err.txt || fail "no reason given: $(cat err.txt)"
[ ! -e config.ini ] && [ ! -e window.ini ] || fail "files written although the game never started"
echo "sdl game: all checks passed"
