#!/bin/sh
# A headless offline match on Village flown with fingers only (tests/data/input/touch-fly-plane.txt):
# the summary must show the boarding by the get-in button, the volleys of the two held fire buttons,
# and the plane lost with its rider when he gets out. The same fingers without the swipes and the
# joystick fly the plane straight on: the steered flight must end higher and farther to the right,
# so the look area and the joystick reached the plane.
set -u
kestrune=$1
data=$2
out=$3
. "$(dirname "$0")/../../support/window_test.sh"
enter_workdir "$out"

# fly SCRIPT NAME: the match played with SCRIPT, its local player's record in NAME.txt.
fly() {
  "$kestrune" --headless --offline --map 4 --bots 5 --seed 29 --handheld --data-dir "run-$2" \
    --input "$1" --summary "$2.json" > /dev/null 2> err.txt || fail "the scripted flight ($2)"
  # The local player is the one record that is no bot.
  sed -n '/"bot": false/,/}/p' "$2.json" > "$2.txt"
  [ -s "$2.txt" ] || fail "no local player in the summary ($2)"
}
field() { sed -n "s/^ *\"$2\": \([-0-9.e]*\),*$/\1/p" "$1.txt"; }
# The position's x and y, one per line.
position() { sed -n '/"position"/{n;p;n;p}' "$1.txt" | tr -d ' ,'; }

fly "$data/touch-fly-plane.txt" steered
# Only the fire buttons and the get-in button: fingers 1 (the joystick) and 4 (the look) left out.
sed '/touch [a-z]* [14] /d' "$data/touch-fly-plane.txt" > straight-script.txt
fly straight-script.txt straight

shots=$(field steered shotsFired)
boarded=$(field steered vehiclesBoarded)
destroyed=$(field steered vehiclesDestroyed)
deaths=$(field steered deaths)
echo "local player: $shots volleys, $boarded boarding(s), $destroyed plane(s) lost, $deaths death(s)"
# 1 s on the right button and 0.5 s on the left at 0.0782 s a volley: about 19.
[ "${shots:-0}" -ge 16 ] || fail "expected at least 16 volleys, got ${shots:-none}"
[ "${boarded:-0}" -eq 1 ] || fail "expected one boarding, got ${boarded:-none}"
[ "${destroyed:-0}" -eq 1 ] || fail "getting out did not blow the plane up (${destroyed:-none})"
[ "${deaths:-0}" -eq 1 ] || fail "expected the rider to die with his plane, got ${deaths:-none} death(s)"
[ "$(field straight vehiclesDestroyed)" = 1 ] || fail "the straight flight ended before its get-out"

# The rider falls from where his plane blew up: that is where the flight ended.
steered_at=$(position steered | tr '\n' ' ')
straight_at=$(position straight | tr '\n' ' ')
echo "the flight ended at x, y = $steered_at(straight on: $straight_at)"
# shellcheck disable=SC2086 # two numbers each
awk -v s="$steered_at" -v t="$straight_at" 'BEGIN {
  split(s, a, " "); split(t, b, " ")
  if (a[2] < b[2] + 8) { print "FAILED: the swipes up did not lift the plane"; exit 1 }
  if (a[1] < b[1] + 5) { print "FAILED: the bank and the swipes right did not turn it right"; exit 1 }
}' || exit 1
echo "PASSED"
