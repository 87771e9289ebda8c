#!/bin/sh
# A player's walk through every menu in a 1280 x 720 window under Xvfb: the offline lobby and its
# match, the loadout, the settings, and the server browser against a kestrune-server this test starts
# on loopback, a join and the online match, then the menu, lobby and browser in Chinese. Every screen
# leaves a picture. Exit 77 = skipped.
set -u
kestrune=$1
server=$2
save=$3
data=$4
out=$5
. "$(dirname "$0")/../../support/window_test.sh"
require_xvfb "the menu walk needs a window"
enter_workdir "$out"

# The server stops by itself even if this script is killed; the web port is the one it picked. It
# serves no adverts: the walk leaves two matches, and the interstitial that would then cover the
# menu has a window test of its own (ShopAndAdvertsInAWindow).
printf '{"adverts": {"units": []}}\n' > server.json
timeout 100 "$server" --port 0 --web-port 0 --threads 2 --config server.json > server.log 2>&1 &
server_pid=$!
trap 'kill $server_pid 2> /dev/null' EXIT
web=""
for _ in $(seq 100); do
  web=$(sed -n 's/.*web port \([0-9][0-9]*\).*/\1/p' server.log | head -n 1)
  [ -n "$web" ] && break
  sleep 0.1
done
[ -n "$web" ] || fail "the server printed no web port: $(cat server.log)"
first_match=$(sed -n 's/.*match ports \([0-9][0-9]*\).*/\1/p' server.log | head -n 1)

# The window opens at 1280 x 720, the size a player's earlier run would have left.
mkdir -p walk-data
printf '{"intDict": {"windowWidth": 1280, "windowHeight": 720}}\n' > window.json
"$save" write settings window.json walk-data/myPlayerPrefs.sav > /dev/null || fail "cannot seed the window size"

in_window "$kestrune" --data-dir walk-data --seed 5 --web-host "127.0.0.1:$web" --input "$data/menus-full-walk.txt" \
  --log log.txt --summary walk.json > /dev/null 2> err.txt || fail "the walk did not reach every screen"
for shot in menu lobby match-offline pause loadout settings settings-changed browser-tutorial browser match-online \
  menu-zh lobby-zh browser-zh; do
  test -s "$shot.png" || fail "no picture of $shot"
done
grep -q '"index": 2' walk.json || fail "the walk did not end in the server browser"
grep -q '^connected$' log.txt || fail "the join did not connect"
grep -q '^first snapshot' log.txt || fail "the online match never started"

"$save" dump walk-data/myPlayerPrefs.sav > settings.json || fail "cannot read the settings"
expect() {
  grep -q "$1" settings.json || fail "the settings do not hold $1: $(cat settings.json)"
}
# The lobby's choices, the settings screen's changes, the browser's join and the language switch.
expect '"botCount": 3,'
expect '"difficulty": 2,'
expect '"spMap": 1,'
expect '"spGameMode": 1,'
expect '"thirdPerson": 1,'
expect '"sensitivity": 0\.[6-9]'
expect '"watchedTutorial": 1,'
expect '"singlePlayer": 0,'
expect "\"ip\": \"127.0.0.1:$first_match\""
expect '"playerName": "Walker"'
expect '"language": "Chinese"'
stop_server $server_pid server.log
echo "PASSED"
