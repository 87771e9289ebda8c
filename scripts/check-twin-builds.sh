#!/usr/bin/env bash
# Builds the committed HEAD twice, in two different folders, and checks that each build replays the
# other's recording to the same result, and that no build folder appears in either binary.
# Two more builds of the client: run it by hand (or before a release), not in the test suite.
# usage: scripts/check-twin-builds.sh [JOBS]   (TMPDIR chooses where the two copies go)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-2}
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-twins-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for twin in a b; do
  git clone -q --no-hardlinks . "$work/$twin-folder-of-a-different-length-$twin$twin"
done
folders=("$work"/a-* "$work"/b-*)
for src in "${folders[@]}"; do
  cmake -S "$src" -B "$src/build/default" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_WERROR=ON \
    -DKESTRUNE_BUILD_TESTS=OFF -DKESTRUNE_BUILD_BENCH=OFF -DKESTRUNE_BUILD_FUZZ=OFF >/dev/null
  cmake --build "$src/build/default" --target kestrune -j "$jobs" >/dev/null
  if strings -a "$src/build/default/src/kestrune" | grep -F "$work"; then fail "a build folder is in the binary"; fi
done
a=${folders[0]}/build/default/src/kestrune
b=${folders[1]}/build/default/src/kestrune
if cmp -s "$a" "$b"; then echo "the two binaries are byte for byte the same"; else echo "the two binaries differ in bytes"; fi
echo "a: $("$a" --version)"
echo "b: $("$b" --version)"
cd "$work"
for pair in "a $a $b" "b $b $a"; do
  read -r name maker player <<<"$pair"
  "$maker" --headless --offline --bots 3 --seconds 5 --seed 7 --data-dir "$work/data-$name" \
    --record "rec-$name.krec" --summary "made-$name.json" >/dev/null 2>&1
  "$player" --headless --replay "rec-$name.krec" --summary "replayed-$name.json" >/dev/null 2>&1 ||
    fail "the other build refused or failed the recording of $name"
  # Everything but the wall-clock time agrees.
  for f in made-$name.json replayed-$name.json; do grep -v wallSeconds "$f" >"$f.cmp"; done
  cmp -s "made-$name.json.cmp" "replayed-$name.json.cmp" || fail "replay of $name differs: $(diff made-$name.json.cmp replayed-$name.json.cmp | head -5)"
  echo "recording of $name replays on the other build: same summary"
done
echo "ok: two builds of $(git -C "${folders[0]}" rev-parse --short HEAD) are one build"
