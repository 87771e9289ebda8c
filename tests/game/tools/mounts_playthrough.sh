#!/bin/sh
# Plays the classic mounts and a match's stationary gun in a virtual X display and keeps the
# screenshots. Exit 77 = skipped.
play=$1
out=$2
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIPPED: xvfb-run is not installed (package xvfb); the windowed playthrough cannot run here"
  exit 77
fi
rm -rf "$out"
for mode in classic match; do
  SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 1280x720x24" "$play" "$out" "$mode" || exit $?
done
