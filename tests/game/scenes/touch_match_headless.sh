#!/bin/sh
# A headless offline match played with fingers only (tests/data/input/touch-match-tank.txt): the
# match summary must show the shots of the rifle, the pistol and the tank, the boarding, and the
# soldier let off the tank where he drove it; the console shows the grenade thrown.
set -u
kestrune=$1
data=$2
out=$3
. "$(dirname "$0")/../../support/window_test.sh"
enter_workdir "$out"

"$kestrune" --headless --offline --bots 1 --seed 7 --handheld --seconds 15 --data-dir run-data \
  --input "$data/touch-match-tank.txt" --summary summary.json --log console.txt > /dev/null 2> err.txt ||
  fail "the scripted touch match"
# The local player is the one record that is no bot.
sed -n '/"bot": false/,/}/p' summary.json > player.txt
field() { sed -n "s/^ *\"$1\": \([-0-9.e]*\),*$/\1/p" player.txt; }
[ -s player.txt ] || fail "no local player in the summary"
shots=$(field shotsFired)
boarded=$(field vehiclesBoarded)
deaths=$(field deaths)
echo "local player: $shots shots, $boarded boarding(s), $(field kills) kill(s), $deaths death(s)"
# About 9 rifle rounds held down, one pistol shot, 3 more rifle rounds, and two shells.
[ "${shots:-0}" -ge 10 ] || fail "expected at least 10 shots, got ${shots:-none}"
[ "${boarded:-0}" -eq 1 ] || fail "expected one boarding, got ${boarded:-none}"
[ "${deaths:-1}" -eq 0 ] || fail "the player died, so the script lost its way"
grep -qx "thrown" console.txt || fail "no grenade was thrown"
# Off the tank at its get-out point, which the drive has taken well away from where it was parked
# at (0, 19.6).
x=$(sed -n '/"position"/{n;p}' player.txt | tr -d ' ,')
awk -v x="$x" 'BEGIN { exit !(x > 3 || x < -3) }' || fail "the tank did not drive: the soldier got out at x = $x"
echo "PASSED"
