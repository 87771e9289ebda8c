#!/bin/sh
# `kestrune --connect` to a port nothing listens on, in a window: the connection-lost popup is up
# within 2 s of game time, over a loading screen that covers the whole window.
set -u
kestrune=$1
check=$2
out=$3
. "$(dirname "$0")/../../support/window_test.sh"
require_xvfb "the join is played in a window"
enter_workdir "$out"
# Port 9 on the loopback: nothing listens there (the tests' own "address nothing listens on").
in_window "$kestrune" --connect 127.0.0.1:9 --data-dir run-data --log console.txt --screenshot refused.png --at 2 \
  > /dev/null 2> err.txt || fail "the join in a window"
grep -q "^woe " console.txt || fail "the refused connect was not logged"
grep -qx "connection lost" console.txt || fail "no connection-lost popup within 2 s"
"$check" refused.png || fail "the window shows more than the loading screen around the popup"
echo "PASSED"
