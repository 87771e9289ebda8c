#!/bin/sh
# Plays the classic mounts and a match's stationary gun in a virtual X display and keeps the
# screenshots. Exit 77 = skipped.
play=$1
out=$2
. "$(dirname "$0")/../../support/window_test.sh"
require_xvfb "the windowed playthrough cannot run here"
rm -rf "$out"
for mode in classic match; do
  in_window "$play" "$out" "$mode" || exit $?
done
