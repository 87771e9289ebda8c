#!/bin/sh
# Walks menu -> offline lobby -> match -> pause -> Leave -> menu in a window under Xvfb, as a player
# would, with a picture of every step. Exit 77 = skipped.
set -u
kestrune=$1
data=$2
out=$3
if ! command -v xvfb-run > /dev/null 2>&1; then
  echo "SKIPPED: xvfb-run is not installed (package xvfb); the menu walk needs a window"
  exit 77
fi
rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 1
export XDG_DATA_HOME="$out/xdg-data" XDG_CACHE_HOME="$out/xdg-cache"
fail() {
  echo "FAILED: $*"
  [ -f err.txt ] && cat err.txt
  exit 1
}
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1280x720x24" \
  "$kestrune" --data-dir walk-data --seed 3 --input "$data/menu-lobby-match-leave.txt" --log log.txt \
  --summary walk.json > /dev/null 2> err.txt || fail "the walk did not reach every screen"
for shot in menu menu-named lobby match pause back; do
  test -s "$shot.png" || fail "no picture of $shot"
done
grep -q '"index": 0' walk.json || fail "the walk did not end on the main menu"
grep -q '^2_visits' log.txt || fail "the menu was not started a second time"
echo "PASSED"
