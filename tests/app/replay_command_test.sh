#!/usr/bin/env bash
# The vantorel-replay command as other tools call it: the script from a file or standard input,
# state lines to standard output or a file, frames into a folder it makes, every Nth pass, the
# seed, and exit status 2 with a message for every argument, script or output it cannot use; a
# script is read as it runs, in the same memory whatever its length.
# Arguments: the vantorel-replay program, the source folder, and "measure" to check memory (not
# where a sanitizer brings memory of its own).
set -u
replay=$1
source_dir=$2
measure=${3:-}
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/game"
ln -s "$source_dir/img" "$work/game/img"
cd "$work/game" || fail "no working folder"

printf 'clock 5000\npass 2\n# a comment\n\npass key=ENTER\n' > script

# Standard input and a file give the same state lines, one a pass, on standard output or in a file.
"$replay" - < script > from_stdin || fail "script from standard input: exit $?"
"$replay" --state states script > printed || fail "state file: exit $?"
[ "$(wc -l < from_stdin)" -eq 3 ] || fail "expected 3 state lines, got $(wc -l < from_stdin)"
cmp -s from_stdin states || fail "standard input and file runs differ"
[ ! -s printed ] || fail "--state FILE also printed to standard output"
grep -q '^{"pass":1,"clock":5000,' states || fail "clock directive not applied: $(head -c 40 states)"
[ -f config.ini ] || fail "config.ini not written at shutdown"

# --quiet prints nothing; the same seed gives the same lines, byte for byte.
[ -z "$("$replay" --quiet script)" ] || fail "--quiet printed state lines"
"$replay" --seed 7 script > seed_a && "$replay" --seed 7 script > seed_b || fail "--seed 7: exit $?"
cmp -s seed_a seed_b || fail "the same seed gave different lines"

# A recorded run's seed line chooses the seed; --seed still chooses another. The smoke's puffs are
# where the random numbers show.
smoke=$'pass key=ENTER\npass key=M,COMMA\npass 20\npass key=J,K\npass 15 key=S\n'
printf '%s' "$smoke" > smoke
printf 'seed 5\n%s' "$smoke" > smoke_seeded
"$replay" --quiet --seed 5 --frames by_option --every 34 smoke &&
  "$replay" --quiet --frames by_line --every 34 smoke_seeded &&
  "$replay" --quiet --seed 6 --frames overridden --every 34 smoke_seeded ||
  fail "seeded smoke runs: exit $?"
cmp -s by_option/000034.png by_line/000034.png || fail "the script's seed line was not used"
! cmp -s by_line/000034.png overridden/000034.png || fail "--seed did not override the seed line"

# --frames makes its folder (parents too) and --every keeps the multiples of N.
printf 'pass 5\n' > five
"$replay" --quiet --frames out/frames --every 2 five || fail "--frames: exit $?"
[ "$(cd out/frames && echo *)" = "000002.png 000004.png" ] ||
  fail "expected frames 2 and 4, got: $(ls out/frames)"

# Everything it cannot use: exit 2 and a message on standard error.
printf 'pass\npass 2\nwarp 9\n' > bad_directive
printf 'pass\nclock 5\n' > late_clock
touch blocker
# Standard input is /dev/null unless $input names something else. Nothing may hold the command.
expect_refusal() {
  local why=$1 message=$2
  shift 2
  timeout 20 "$replay" "$@" > /dev/null 2> stderr < "${input:-/dev/null}"
  local code=$?
  [ "$code" -ne 124 ] || fail "$why: still running after 20 s"
  [ "$code" -eq 2 ] || fail "$why: exit $code, expected 2"
  grep -q -- "$message" stderr || fail "$why: message '$message' missing from: $(cat stderr)"
}
expect_refusal "no script" "no script given"
expect_refusal "missing script" "cannot read script" no_such_script
expect_refusal "two scripts" "bad argument" script script
expect_refusal "unknown option" "bad argument" --fast script
expect_refusal "--every 0" "bad argument" --every 0 script
expect_refusal "--every text" "bad argument" --every two script
expect_refusal "negative seed" "bad argument" --seed -1 script
expect_refusal "seed past 32 bits" "bad argument" --seed 4294967296 script
expect_refusal "option without its value" "bad argument" script --state
expect_refusal "unknown directive" "line 3" bad_directive
expect_refusal "clock after a pass" "line 2" late_clock
expect_refusal "state file in no folder" "cannot write state file" --state no/such/states script
expect_refusal "frames under a file" "cannot make frames folder" --frames blocker/frames script
if [ -w /dev/full ]; then
  expect_refusal "state lines to a full disk" "cannot write the state lines" --state /dev/full script
fi
"$replay" --seed 4294967295 --quiet script || fail "largest seed refused: exit $?"

# Scripts that are no readable regular file, and standard input that is no script at all.
mkfifo fifo_script
expect_refusal "a directory as the script" "cannot read script '.': not a regular file" .
expect_refusal "a device as the script" "not a regular file" /dev/zero
expect_refusal "a FIFO as the script" "not a regular file" fifo_script
input=. expect_refusal "a directory on standard input" "cannot read script '-'" -
input=/dev/zero expect_refusal "an endless line on standard input" "line 1: longer than" -

# A bad line's bytes come back escaped: no escape sequence reaches the terminal.
printf 'pass\nwarp\033[2J\n' > escapes
expect_refusal "an escape sequence in a bad line" "line 2: unknown directive 'warp\\\\x1b\\[2J'" escapes
if grep -q $'\033' stderr; then fail "the escape sequence was echoed raw"; fi

# A script on standard input starts where the caller left it, also when it is read twice.
{ printf 'not a script line\n'; cat script; } > after_a_line
(read -r _; "$replay" -) < after_a_line > part_read || fail "standard input read part way: exit $?"
cmp -s part_read from_stdin || fail "standard input read part way gave other state lines"

# From a pipe the script runs as it is read: the passes before a bad line run, then exit 2.
printf 'pass 2\nwarp\npass\n' | "$replay" - > piped 2> stderr
code=$?
[ "$code" -eq 2 ] || fail "bad line from a pipe: exit $code, expected 2"
grep -q "line 2" stderr || fail "bad line from a pipe: $(cat stderr)"
[ "$(wc -l < piped)" -eq 2 ] || fail "bad line from a pipe: expected the 2 passes before it"

# 10 MiB of passes (after the title's exit item, so the game ends at once): read as it runs, the
# script costs the memory of a short one.
if [ "$measure" = measure ]; then
  printf 'pass key=DOWN\npass\npass key=DOWN\npass\npass key=ENTER\n' > exit_script
  { cat exit_script; yes pass | head -c $((10 << 20)); } > long_script
  for s in exit_script long_script; do
    /usr/bin/time -f %M -o "peak_$s" "$replay" --quiet "$s" || fail "$s: exit $?"
  done
  short_kib=$(tail -n 1 peak_exit_script) long_kib=$(tail -n 1 peak_long_script)
  echo "peak memory: $short_kib KiB for 5 passes, $long_kib KiB with 10 MiB of passes after them"
  (( long_kib < short_kib + 8192 )) || fail "a 10 MiB script took $long_kib KiB, a short one $short_kib KiB"
fi
echo "replay command: all checks passed"
