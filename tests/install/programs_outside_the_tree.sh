#!/usr/bin/env bash
# The built programs away from the checkout: --version, the server's bad flags, and the client's
# data found from --assets / KESTRUNE_ASSETS or refused in one line naming the places tried.
# No build or source folder is written into the programs either (-ffile-prefix-map).
# usage: programs_outside_the_tree.sh KESTRUNE KESTRUNE_SERVER KESTRUNE_SAVE ASSETS VERSION SOURCE_DIR BUILD_DIR
set -euo pipefail
client=$1 server=$2 save=$3 assets=$4 version=$5 source_dir=$6 build_dir=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for program in "$client" "$server" "$save"; do
  name=$(basename "$program")
  if command -v strings >/dev/null; then
    found=$(strings -a "$program" | grep -F -e "$source_dir" -e "$build_dir" | head -3 || true)
    [ -z "$found" ] || fail "$name holds a build path: $found"
  fi
  out=$(timeout 20 "$program" --version) || fail "$name --version exited $?"
  [[ $out == "$name $version ("* ]] || fail "$name --version printed: $out"
done

set +e
timeout 20 "$server" --no-such-flag >/dev/null 2>&1
status=$?
set -e
[ "$status" -eq 2 ] || fail "kestrune-server --no-such-flag exited $status, not 2"

# A copy of the client with no data beside it and no build folder above it.
mkdir -p "$work/bin"
cp "$client" "$work/bin/kestrune"
cd "$work"
set +e
err=$(env -u KESTRUNE_ASSETS timeout 60 "$work/bin/kestrune" --headless --offline --seconds 1 2>&1 >/dev/null)
status=$?
set -e
[ "$status" -eq 1 ] || fail "without data the client exited $status, not 1"
[ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "without data the client printed more than one line: $err"
[[ $err == *"$work/share/games/kestrune"* && $err == *soldier.json* ]] || fail "the line names no place: $err"

cp -r "$assets" "$work/data"
timeout 120 "$work/bin/kestrune" --assets "$work/data" --headless --offline --bots 2 --seconds 1 --summary s1.json \
  >/dev/null || fail "--assets DIR did not play"
[ -s s1.json ] || fail "no summary with --assets"
KESTRUNE_ASSETS="$work/data" timeout 120 "$work/bin/kestrune" --headless --offline --bots 2 --seconds 1 >/dev/null ||
  fail "KESTRUNE_ASSETS did not play"
echo "ok"
