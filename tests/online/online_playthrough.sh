#!/bin/sh
# Three clients of one online match in windows under Xvfb: Ann and Bob on one side face each other at
# the middle of the small map, Cid of the other side stands behind Bob. Each takes a screenshot and
# checks the tags: over a team-mate its name, over an enemy none. Exit 77 = skipped.
set -u
play=$1
server=$2
out=$3
. "$(dirname "$0")/../support/window_test.sh"
require_xvfb "the online playthrough needs a window"
enter_workdir "$out"
printf '{"countdownLength": 1, "gameLength": 600, "matches": [{"map": 0}]}' > server.json
timeout 90 "$server" --port 0 --web-port 0 --matches 1 --config server.json > server.txt 2>&1 &
serverPid=$!
trap 'kill $serverPid 2> /dev/null' EXIT
port=""
for i in $(seq 1 50); do
  port=$(sed -n 's/.*match ports \([0-9]*\).*/\1/p' server.txt)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || fail "the server printed no port line"
address=127.0.0.1:$port
in_window timeout 60 "$play" . $address Ann 1 0 -3 Bob Cid > ann.txt 2>&1 &
ann=$!
in_window timeout 60 "$play" . $address Bob 1 0 3 Ann > bob.txt 2>&1 &
bob=$!
in_window timeout 60 "$play" . $address Cid 2 1.5 7 Ann Bob > cid.txt 2>&1 &
cid=$!
status=0
wait $ann || status=1
wait $bob || status=1
wait $cid || status=1
cat ann.txt bob.txt cid.txt
[ $status -eq 0 ] || fail "a client did not see what it should"
for f in Ann.png Bob.png Cid.png; do test -s $f || fail "no screenshot $f"; done
stop_server $serverPid server.txt
echo "screenshots in $out"
