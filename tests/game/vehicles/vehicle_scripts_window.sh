#!/bin/sh
# The tank and plane scripts played in a window under Xvfb, each taking its pictures: the tank's
# camera as the cannon fires, and the plane on the ground, in its cockpit view and in flight with
# its guns firing. A picture must hold a scene: a frame the vehicle's camera left empty compresses
# to a few kilobytes. Exit 77 = skipped.
set -u
kestrune=$1
data=$2
out=$3
. "$(dirname "$0")/../../support/window_test.sh"
require_xvfb "the vehicle scripts' pictures need a window"
enter_workdir "$out"
in_window "$kestrune" --offline --map 1 --bots 0 --seed 6 --data-dir tank-data \
  --input "$data/drive-tank-fire.txt" > /dev/null 2> err.txt || fail "the tank script"
in_window "$kestrune" --offline --map 4 --bots 5 --seed 29 --data-dir plane-data \
  --input "$data/fly-plane-fire.txt" > /dev/null 2> err.txt || fail "the plane script"
for name in tank-fire tank-fire2 plane-ground plane-cockpit plane-flight plane-flight2; do
  test -s "$name.png" || fail "no picture $name.png"
  size=$(wc -c < "$name.png")
  [ "$size" -gt 50000 ] || fail "$name.png is nearly empty ($size bytes)"
done
echo "PASSED"
