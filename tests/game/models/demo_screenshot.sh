#!/bin/sh
# Runs the demo in a virtual X display, takes a screenshot and checks it. Exit 77 = skipped.
kestrune=$1
check=$2
out=$3
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIPPED: xvfb-run is not installed (package xvfb); the windowed demo cannot run here"
  exit 77
fi
rm -f "$out"
# The window keeps its size in the settings store: a private data folder keeps the player's own untouched.
data="$out.data"
rm -rf "$data"
# A fixed-size virtual screen; the software renderer draws it.
env -u SDL_VIDEODRIVER xvfb-run -a -s "-screen 0 1280x720x24" "$kestrune" --demo --data-dir "$data" --screenshot "$out" --at 2 || exit 1
"$check" "$out"
