#!/usr/bin/env bash
# Start-up with each hostile picture in place of the title picture: the game starts, runs its
# passes and ends normally (the picture simply shows nothing), and, where the build carries no
# sanitizer (they bring memory of their own), the whole run peaks under 64 MiB.
# Arguments: the vantorel-replay program, the source folder, and "measure" to check memory.
set -u
replay=$1
source_dir=$2
measure=${3:-}
limit_kib=$((64 * 1024))
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'pass 3\n' > "$work/script"

for picture in "$source_dir"/tests/app/hostile_pictures/*.png; do
  name=$(basename "$picture")
  game="$work/$name"
  mkdir -p "$game/img"
  for f in "$source_dir"/img/*.png; do ln -s "$f" "$game/img/"; done
  rm "$game/img/title.png"
  cp "$picture" "$game/img/title.png"
  (cd "$game" && /usr/bin/time -f %M -o "$work/peak" "$replay" --state states "$work/script" \
      2>"$work/stderr")
  code=$?
  [ "$code" -eq 0 ] || fail "$name: exit code $code: $(cat "$work/stderr")"
  [ "$(wc -l < "$game/states")" -eq 3 ] || fail "$name: expected 3 passes"
  peak=$(tail -n 1 "$work/peak")
  echo "$name: peak $peak KiB"
  if [ "$measure" = measure ] && [ "$peak" -ge "$limit_kib" ]; then
    fail "$name: peak memory $peak KiB, over $limit_kib KiB"
  fi
done
echo "hostile pictures: all checks passed"
