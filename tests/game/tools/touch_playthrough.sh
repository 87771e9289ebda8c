#!/bin/sh
# Plays the phone's controls (on foot, in a tank, in a plane, the layout editor) in windows of a large phone (2340 x 1080) and of 1280 x 720 on one
# virtual X display (and 1280 x 720 once more in Chinese), and keeps the screenshots. Exit 77 = skipped.
play=$1
out=$2
. "$(dirname "$0")/../../support/window_test.sh"
require_xvfb "the phone controls' playthrough needs a window"
rm -rf "$out" && mkdir -p "$out" || exit 1
for size in "2340 1080" "1280 720" "1280 720 chinese"; do
  # shellcheck disable=SC2086 # the numbers (and the language) are arguments of their own
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 2340x1080x24" \
    "$play" "$out" $size
  rc=$?
  [ $rc -eq 0 ] || exit $rc
done
