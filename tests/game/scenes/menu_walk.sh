#!/bin/sh
# Walks menu -> offline lobby -> match -> pause -> Leave -> results -> menu in a window under Xvfb, as a player
# would, with a picture of every step. Exit 77 = skipped.
set -u
kestrune=$1
data=$2
out=$3
. "$(dirname "$0")/../../support/window_test.sh"
require_xvfb "the menu walk needs a window"
enter_workdir "$out"
in_window "$kestrune" --data-dir walk-data --seed 3 --input "$data/menu-lobby-match-leave.txt" --log log.txt \
  --summary walk.json > /dev/null 2> err.txt || fail "the walk did not reach every screen"
for shot in menu menu-named lobby match pause results back; do
  test -s "$shot.png" || fail "no picture of $shot"
done
grep -q '"index": 0' walk.json || fail "the walk did not end on the main menu"
grep -q '^2_visits' log.txt || fail "the menu was not started a second time"
echo "PASSED"
