#!/bin/sh
# With --handheld in a window a real mouse is the one finger: X pointer events (xdotool, not an
# input script) held and dragged on the left half walk the soldier, and a click on the right fire
# button fires. Skipped where Xvfb or xdotool is missing.
set -u
kestrune=$1
out=$2
. "$(dirname "$0")/../../support/window_test.sh"
require_xvfb "the real mouse needs a window"
if ! command -v xdotool > /dev/null 2>&1; then
  echo "SKIPPED: xdotool is not installed (package xdotool); it makes the X pointer events"
  exit 77
fi
enter_workdir "$out"

# Runs inside the virtual screen: the game in the background, the pointer driven from here.
cat > gestures.sh << 'SCRIPT'
"$1" --offline --bots 0 --seed 1 --handheld --data-dir run-data --summary summary.json --log console.txt \
  --screenshot after.png --at 16 > /dev/null 2> err.txt &
game=$!
# The match manager's first console line (the server setting, empty offline) says the match scene
# is up; the soldier lands soon after.
for i in $(seq 1 200); do
  [ -s console.txt ] && break
  sleep 0.1
done
sleep 2
# The first window SDL shows may be a short-lived one: take the game's.
window=
for i in $(seq 1 100); do
  for w in $(xdotool search --onlyvisible --name Kestrune 2> /dev/null); do
    xdotool getwindowgeometry --shell "$w" > geometry 2> /dev/null && window=$w
  done
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no game window"; kill "$game"; exit 1; }
. ./geometry
# The HUD is laid out for 720 pixels high and scales with the window's height.
at() { xdotool mousemove --window "$window" "$(awk -v v="$1" -v h="$HEIGHT" 'BEGIN { printf "%d", v * h / 720 }')" \
  "$(awk -v v="$2" -v h="$HEIGHT" 'BEGIN { printf "%d", h - v * h / 720 }')"; }
from_right() { at "$(awk -v w="$WIDTH" -v h="$HEIGHT" -v v="$1" 'BEGIN { printf "%d", w * 720 / h - v }')" "$2"; }
# The joystick: pressed at (200, 200), dragged up the screen and held; twice, so that a slow
# machine's first frames cannot swallow the walk.
for drag in 1 2; do
  at 200 200
  xdotool mousedown 1
  for y in 230 260 290 320 350 380 400; do at 200 "$y"; sleep 0.05; done
  sleep 2.5
  xdotool mouseup 1
  sleep 0.3
done
# The right fire button (215 from the right edge, 195 up), clicked three times: plain clicks,
# quicker than a frame.
for i in 1 2 3; do from_right 215 195; xdotool click 1; sleep 0.4; done
wait "$game"
SCRIPT
in_window sh gestures.sh "$kestrune" || fail "the run under the virtual screen"
sed -n '/"bot": false/,/}/p' summary.json > player.txt
field() { sed -n "s/^ *\"$1\": \([-0-9.e]*\),*$/\1/p" player.txt; }
[ -s player.txt ] || fail "no local player in the summary"
walked=$(field distanceWalked)
shots=$(field shotsFired)
echo "local player: walked ${walked:-none}, fired ${shots:-none}"
awk -v d="${walked:-0}" 'BEGIN { exit !(d > 2) }' || fail "the drag on the left half did not walk the soldier"
[ "${shots:-0}" -ge 1 ] || fail "the click on the fire button did not fire"
[ -s after.png ] || fail "no screenshot"
echo "PASSED"
