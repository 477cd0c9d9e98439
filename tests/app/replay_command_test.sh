#!/usr/bin/env bash
# The vantorel-replay command as other tools call it: the script from a file or standard input,
# state lines to standard output or a file, frames into a folder it makes, every Nth pass, the
# seed, and exit status 2 with a message for every argument, script or output it cannot use.
# Arguments: the vantorel-replay program and the source folder.
set -u
replay=$1
source_dir=$2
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
expect_refusal() {
  local why=$1 message=$2
  shift 2
  "$replay" "$@" > /dev/null 2> stderr < /dev/null
  local code=$?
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
echo "replay command: all checks passed"
