#!/bin/sh
# Plays the classic scene in a window under Xvfb from the main menu's Classic button: an enemy shot
# down, the soldier killed, a restart, the pause and the way back to the menu, with a picture of
# every step. Exit 77 = skipped.
set -u
kestrune=$1
data=$2
out=$3
. "$(dirname "$0")/../../support/window_test.sh"
require_xvfb "the classic playthrough needs a window"
enter_workdir "$out"
in_window "$kestrune" --data-dir classic-data --seed 5 --input "$data/classic-fight-die-restart.txt" --log log.txt \
  --summary classic.json > /dev/null 2> err.txt || fail "the playthrough did not reach every step"
for shot in start aim enemy-down dead restarted pause menu; do
  test -s "classic-$shot.png" || fail "no picture of $shot"
done
grep -q '"index": 0' classic.json || fail "the playthrough did not end on the main menu"
grep -q '^2_visits' log.txt || fail "the menu was not started a second time"
echo "PASSED"
