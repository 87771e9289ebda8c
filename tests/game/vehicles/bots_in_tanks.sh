#!/bin/sh
# Five minutes of an offline match against nine bots on Desert (four tanks), headless: the bots find
# the free tanks, get in, drive and fight, and tanks are blown up under them. The run's summary must
# show bots boarding and vehicles destroyed.
set -u
kestrune=$1
out=$2
. "$(dirname "$0")/../../support/window_test.sh"
enter_workdir "$out"
"$kestrune" --headless --offline --bots 9 --seconds 300 --map 3 --seed 1 --data-dir run-data \
  --summary summary.json > /dev/null 2> err.txt || fail "the bot match"
# Sums FIELD over the bots' records (those whose "bot" is true) in the summary's player list.
bots_sum() {
  awk -v field="\"$1\":" '
    /"players": \[/ { inside = 1 }
    inside && /^      {/ { bot = 0; value = 0 }
    inside && /"bot": true/ { bot = 1 }
    inside && index($0, field) { v = $0; sub(/.*: /, "", v); sub(/,$/, "", v); value = v + 0 }
    inside && /^      }/ { if (bot) total += value }
    END { print total + 0 }' summary.json
}
boarded=$(bots_sum vehiclesBoarded)
destroyed=$(bots_sum vehiclesDestroyed)
[ "$boarded" -ge 2 ] || { cat summary.json; fail "bots boarded $boarded times"; }
[ "$destroyed" -ge 1 ] || { cat summary.json; fail "no tank was destroyed under a bot"; }
echo "PASSED: bots boarded $boarded times, $destroyed tanks destroyed under them"
