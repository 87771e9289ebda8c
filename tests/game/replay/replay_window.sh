#!/bin/sh
# Records a scripted 30 s offline match in a window under Xvfb, then replays it headless twice: the
# summaries must agree in everything but the wall time. Exit 77 = skipped.
set -u
kestrune=$1
compare=$2
data=$3
out=$4
. "$(dirname "$0")/../../support/window_test.sh"
require_xvfb "the windowed recording cannot run here"
enter_workdir "$out"
# No --seed: the recording must carry the seed the run drew from the clock.
in_window "$kestrune" --offline --bots 6 --seconds 30 --data-dir window-data --input "$data/walk-run-crouch-jump-look.txt" \
  --record window.krec --summary window.json > /dev/null 2> err.txt || fail "the windowed recording"
test -s walk.png || fail "the script's screenshot was not written"
"$kestrune" --headless --replay window.krec --summary replay1.json > /dev/null 2> err.txt || fail "the first replay"
"$kestrune" --headless --replay window.krec --summary replay2.json > /dev/null 2> err.txt || fail "the second replay"
"$compare" window.json replay1.json || fail "the headless replay differs from the windowed run"
"$compare" replay1.json replay2.json || fail "two replays differ"
echo "recording of 30 s in a window: $(wc -c < window.krec) bytes, $(grep '"frames"' window.json)"

# A run recorded headless (1280 x 720) replays in a window of its own size: on this display a
# window sized to the display would be smaller, and the HUD laid out for 1280 x 720 would not fit.
"$kestrune" --headless --offline --bots 2 --seconds 4 --data-dir headless-data --record headless.krec > /dev/null 2> err.txt ||
  fail "the headless recording"
in_window "$kestrune" --replay headless.krec --screenshot replay.png --at 3 > /dev/null 2> err.txt || fail "the replay in a window"
png_size() {  # png_size FILE: "WIDTH HEIGHT" from the PNG header
  od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}
[ "$(png_size replay.png)" = "1280 720" ] || fail "the replay's window is $(png_size replay.png), not the recorded 1280 720"
echo "PASSED"
