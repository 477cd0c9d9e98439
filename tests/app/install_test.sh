#!/usr/bin/env bash
# The game installed with `cmake --install` into a prefix, as a packager or a player does it:
# every file in its usual place, the desktop entry and metainfo valid, and the installed game,
# started from the prefix after it was moved elsewhere, finds its pictures there, keeps config.ini
# and window.ini in the player's configuration folder (made when first written) and writes
# nowhere else. A configuration folder that cannot be made, or may not be written, loses nothing
# and ends normally; the program copied out of the prefix alone works in the working directory
# as from the source tree.
# Arguments: cmake, the build folder, the source folder.
set -u
cmake=$1
build_dir=$2
source_dir=$3
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
source "$(dirname "$0")/xvfb_session.sh"
id=net.vantorel.Vantorel

"$cmake" --install "$build_dir" --prefix "$work/prefix" > "$work/install.log" ||
  fail "cmake --install: $(cat "$work/install.log")"
for file in bin/vantorel bin/vantorel-replay share/vantorel/img/title.png \
  share/vantorel/img/icon.png share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$id.svg share/man/man6/vantorel.6 \
  share/doc/vantorel/README.md share/doc/vantorel/replay.md; do
  [ -f "$work/prefix/$file" ] || fail "$file not installed"
done
for size in 32 48 64 128 256; do
  icon=$work/prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  # The IHDR's width and height, as four-byte numbers.
  [ "$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')" = \
    "0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))" ] ||
    fail "the ${size}x${size} icon is not that size"
done
[ "$(ls "$work/prefix/share/vantorel/img" | wc -l)" -eq "$(ls "$source_dir/img" | wc -l)" ] ||
  fail "not every picture installed"
desktop-file-validate "$work/prefix/share/applications/$id.desktop" ||
  fail "desktop-file-validate refused the desktop entry"
appstreamcli validate --no-net "$work/prefix/share/metainfo/$id.metainfo.xml" > "$work/as.log" ||
  fail "appstreamcli refused the metainfo: $(cat "$work/as.log")"

# The prefix moved, and read-only: the game must still find everything in it.
mv "$work/prefix" "$work/moved"
chmod -R a-w "$work/moved"
mkdir -p "$work/elsewhere" "$work/home"
cd "$work/elsewhere" || fail "no working folder"
export HOME=$work/home XDG_CONFIG_HOME=$work/config
touch "$work/stamp"
sleep 1  # so that every file the game writes is newer than the stamp

"$work/moved/bin/vantorel" > out.txt 2> err.txt &
pid=$!
(game_window "$pid") > /dev/null || fail "the moved game has no window: $(cat err.txt)"
shot=$(screenshot out.txt)
kill -TERM "$pid"
wait "$pid" || fail "exit code $? of the installed game: $(cat err.txt)"
mv out.txt err.txt "$work/"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the game wrote into its working folder: $(ls -A)"
[ "$(cd "$XDG_CONFIG_HOME/vantorel" && echo *)" = "config.ini window.ini" ] ||
  fail "the configuration folder holds: $(ls -A "$XDG_CONFIG_HOME/vantorel" 2>&1)"
[ "$(wc -l < "$XDG_CONFIG_HOME/vantorel/config.ini")" -eq 11 ] || fail "config.ini is not 11 lines"
[ "$(stat -c %a "$XDG_CONFIG_HOME/vantorel")" = 700 ] || fail "the configuration folder is not private"
[ -n "$shot" ] && [ -f "$shot" ] || fail "no screenshot: $(cat "$work/out.txt" "$work/err.txt")"
# Every file the run wrote under the scratch folder: the two settings and the screenshot.
written=$(find "$work" -newer "$work/stamp" -type f ! -name out.txt ! -name err.txt | sort)
[ "$written" = "$(printf '%s\n' "$XDG_CONFIG_HOME/vantorel/config.ini" \
  "$XDG_CONFIG_HOME/vantorel/window.ini" "$shot" | sort)" ] || fail "files written: $written"
# The title drawn from the installed pictures is a picture of some hundred kilobytes; without
# them the frame is black but for the fps meter, a few kilobytes.
[ "$(stat -c %s "$shot")" -gt 100000 ] || fail "the screenshot shows no pictures"

# A configuration folder that cannot be made (a file stands where its parent should be).
touch "$work/not-a-folder"
XDG_CONFIG_HOME=$work/not-a-folder "$work/moved/bin/vantorel" 2> "$work/err.txt" &
pid=$!
(game_window "$pid") > /dev/null || fail "no window with an unusable config folder: $(cat "$work/err.txt")"
kill -TERM "$pid"
wait "$pid" || fail "exit code $? with no configuration folder: $(cat "$work/err.txt")"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "with no configuration folder it wrote: $(ls -A)"

# A configuration folder the player may not write (another user's): the bindings already there
# are kept as they are, nothing else is written, and the game ends normally. Only root can play
# another player here, so only a run as root checks it.
if [ "$(id -u)" -eq 0 ] && command -v setpriv > /dev/null; then
  chmod 755 "$work"
  mkdir -p "$work/locked/vantorel" "$work/nobody-cwd"
  printf 'JAMP=7\r\n' > "$work/locked/vantorel/config.ini"
  cd "$work/nobody-cwd" || fail "no folder for the other player"
  (export SDL_VIDEODRIVER=offscreen HOME=$work/nobody-home XDG_CONFIG_HOME=$work/locked
   exec setpriv --reuid=65534 --regid=65534 --clear-groups "$work/moved/bin/vantorel") \
    2> "$work/err.txt" &
  pid=$!
  for _ in $(seq 200); do
    caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    (( (16#${caught:-0} & 0x4000) != 0 )) && break
    kill -0 "$pid" 2>/dev/null || fail "the game as another player ended: $(cat "$work/err.txt")"
    sleep 0.1
  done
  [ "$(awk '/^Uid:/ {print $2}' "/proc/$pid/status")" = 65534 ] || fail "not run as another player"
  kill -TERM "$pid"
  wait "$pid" || fail "exit code $? with a folder it may not write: $(cat "$work/err.txt")"
  [ "$(cat "$work/locked/vantorel/config.ini")" = $'JAMP=7\r' ] ||
    fail "the other player's config.ini was changed"
  [ "$(cd "$work/locked/vantorel" && echo *)" = "config.ini" ] ||
    fail "files written into a folder the player may not write: $(ls -A "$work/locked/vantorel")"
  [ -z "$(ls -A "$work/nobody-cwd")" ] || fail "written into the working folder: $(ls -A)"
fi

# The program alone, out of its prefix: the working directory's img/ and config.ini.
mkdir -p "$work/tree"
cp "$work/moved/bin/vantorel" "$work/tree/"
ln -s "$source_dir/img" "$work/tree/img"
cd "$work/tree" || fail "no tree folder"
XDG_CONFIG_HOME=$work/config-alone ./vantorel 2> "$work/err.txt" &
pid=$!
(game_window "$pid") > /dev/null || fail "no window with the config folder alone: $(cat "$work/err.txt")"
kill -TERM "$pid"
wait "$pid" || fail "exit code $? of the program alone: $(cat "$work/err.txt")"
[ -f config.ini ] && [ -f window.ini ] || fail "the program alone did not keep its files here"
[ ! -e "$work/config-alone" ] || fail "the program alone wrote into a configuration folder"
echo "install: all checks passed"
