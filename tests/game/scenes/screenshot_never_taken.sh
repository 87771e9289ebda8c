#!/bin/sh
# A window run that ends before its screenshot time must say so and exit 1, leaving no file.
kestrune=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
  "$kestrune" --offline --bots 0 --seed 1 --data-dir "$work/data" --seconds 0.5 \
  --screenshot "$work/never.png" --at 5 2>"$work/stderr"
status=$?
cat "$work/stderr"
[ "$status" -eq 1 ] || { echo "exit status $status, expected 1"; exit 1; }
grep -q "no screenshot taken" "$work/stderr" || { echo "no reason given"; exit 1; }
[ ! -e "$work/never.png" ] || { echo "a screenshot was written"; exit 1; }
