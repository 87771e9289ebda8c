#!/bin/sh
# Runs one playthrough program (weapons, loadout, weapon poses) in a virtual X display and keeps its
# screenshots in OUT. Exit 77 = skipped.
play=$1
out=$2
. "$(dirname "$0")/../../support/window_test.sh"
require_xvfb "the windowed playthrough cannot run here"
rm -rf "$out"
in_window "$play" "$out"
