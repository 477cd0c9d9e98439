#!/usr/bin/env bash
# Start-up with something hostile in place of one picture: the game starts, runs its passes and
# ends normally (the picture simply shows nothing, or shows what its complete rows hold), never
# waits on what sits under a picture's name, and, where the build carries no sanitizer (they
# bring memory of their own), the whole run peaks under 64 MiB.
# Arguments: the vantorel-replay program, the source folder, and "measure" to check memory.
set -u
replay=$1
source_dir=$2
measure=${3:-}
limit_kib=$((64 * 1024))
# A start-up held by a picture fails the row instead of holding the suite.
limit_s=60
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'pass 3\n' > "$work/script"

# Each row: a name, the picture replaced, and what takes its place: a copy of a file, a FIFO
# (nobody ever writes to it), a link to a FIFO, a directory, or a link to a device.
rows=()
for picture in "$source_dir"/tests/app/hostile_pictures/*.png; do
  rows+=("$(basename "$picture") title.png copy:$picture")
done
rows+=(
  "fifo title.png fifo"
  "link-to-fifo title.png fifo-link"
  "directory title.png directory"
  "dev-zero title.png link:/dev/zero"
  # 2 MB whose image data runs on to 2 GiB after its one pixel; the smoke picture is loaded twice.
  "overlong-smoke smook120_0.png copy:$source_dir/tests/app/overlong_pictures/idat_2gib.png"
)

# Replaces img/$1 in the current folder by what $2 names.
put_in_place() {
  local picture=img/$1 how=$2
  rm "$picture"
  case $how in
    copy:*) cp "${how#copy:}" "$picture" ;;
    fifo) mkfifo "$picture" ;;
    fifo-link) mkfifo img/fifo && ln -s fifo "$picture" ;;
    directory) mkdir "$picture" ;;
    link:*) ln -s "${how#link:}" "$picture" ;;
    *) fail "unknown row kind $how" ;;
  esac
}

for row in "${rows[@]}"; do
  read -r name picture how <<< "$row"
  game="$work/$name"
  mkdir -p "$game/img"
  for f in "$source_dir"/img/*.png; do ln -s "$f" "$game/img/"; done
  (cd "$game" && put_in_place "$picture" "$how") || fail "$name: cannot set up"
  (cd "$game" && timeout "$limit_s" /usr/bin/time -f %M -o "$work/peak" "$replay" --state states \
      "$work/script" 2>"$work/stderr")
  code=$?
  [ "$code" -ne 124 ] || fail "$name: start-up still held after $limit_s s"
  [ "$code" -eq 0 ] || fail "$name: exit code $code: $(cat "$work/stderr")"
  [ "$(wc -l < "$game/states")" -eq 3 ] || fail "$name: expected 3 passes"
  peak=$(tail -n 1 "$work/peak")
  echo "$name: peak $peak KiB"
  if [ "$measure" = measure ] && [ "$peak" -ge "$limit_kib" ]; then
    fail "$name: peak memory $peak KiB, over $limit_kib KiB"
  fi
done
echo "hostile pictures: all checks passed"
