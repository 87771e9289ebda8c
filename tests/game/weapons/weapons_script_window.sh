#!/bin/sh
# The weapons script of weapons_script.sh, recorded headless and replayed in a window under Xvfb to
# photograph it: the scope with the shot that hits the bot, the pistol firing with its flash and the
# crosshair, the grenade's blast. Exit 77 = skipped.
set -u
kestrune=$1
save_tool=$2
data=$3
out=$4
. "$(dirname "$0")/../../support/window_test.sh"
require_xvfb "the weapons script's pictures need a window"
enter_workdir "$out"
printf '{"intDict": {"mainGun": 13, "pistol": 4}, "floatDict": {}, "stringDict": {"playerName": "Player"}}' > prefs.json
mkdir -p run-data && "$save_tool" write settings prefs.json run-data/myPlayerPrefs.sav > /dev/null 2> err.txt ||
  fail "the loadout settings could not be written"
"$kestrune" --headless --offline --bots 1 --map 1 --seed 3 --difficulty 0 --data-dir run-data \
  --input "$data/weapons-fire-scope-swap-grenade.txt" --record run.krec > /dev/null 2> err.txt ||
  fail "the scripted run"
# A replay reaches the same frames whatever the window does: one picture per replay.
for shot in scope-shot:15.83 pistol-firing:22.64 grenade-blast:27.8; do
  name=${shot%%:*}
  at=${shot#*:}
  in_window "$kestrune" --replay run.krec --screenshot "$name.png" --at "$at" > /dev/null 2> err.txt ||
    fail "the replay for $name"
  test -s "$name.png" || fail "no picture of $name"
done
echo "PASSED"
