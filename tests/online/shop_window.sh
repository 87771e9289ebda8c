#!/bin/sh
# The shop and the adverts in a window under Xvfb, against kestrune-server started here on free
# loopback ports: a video watched to its end pays (the profile checked with kestrune-save), one closed
# at once pays nothing, the wheel gives its prize, two matches left bring the interstitial; with the
# server stopped the buttons stay inert; a phone gets the daily popup. Exit 77 = skipped.
set -u
kestrune=$1
server=$2
save=$3
data=$4
out=$5
. "$(dirname "$0")/../support/window_test.sh"
require_xvfb "the shop walk needs a window"
enter_workdir "$out"

"$server" --port 0 --web-port 0 --threads 1 --matches 1 --config "$data/shop/server.json" > server.txt 2>&1 &
server_pid=$!
trap 'kill $server_pid 2> /dev/null' EXIT
web=""
for _ in $(seq 1 50); do
  web=$(sed -n 's/.*web port \([0-9]*\).*/\1/p' server.txt)
  [ -n "$web" ] && break
  sleep 0.1
done
[ -n "$web" ] || fail "kestrune-server did not start"

mkdir walk-data
"$save" write profile "$data/shop/profile.json" walk-data/localdata.sav || fail "cannot write the profile"
in_window timeout 120 "$kestrune" --data-dir walk-data --seed 5 --web-host "127.0.0.1:$web" \
  --input "$data/input/shop-adverts.txt" --log log.txt > /dev/null 2> err.txt || fail "the walk did not reach every screen"
for shot in menu advert rewarded closed shop spin prize interstitial after; do
  test -s "$shot.png" || fail "no picture of $shot"
done
test "$(grep -c '^HandleRewardedAdOpening event received' log.txt)" = 2 || fail "two videos were not shown"
test "$(grep -c '^HandleRewardedAdRewarded event received' log.txt)" = 1 || fail "not exactly one video paid"
grep -q '^interstitial ad shown' log.txt || fail "no interstitial after two matches"
# The one video's coins, and the spin's 350, are in the profile file.
amount=$("$save" dump walk-data/myPlayerPrefs.sav | sed -n 's/.*"rewardAmount": *\([0-9]*\).*/\1/p')
money=$("$save" dump walk-data/localdata.sav | sed -n 's/.*"money": *\([0-9-]*\).*/\1/p')
[ -n "$amount" ] && [ "$amount" -ge 125 ] && [ "$amount" -le 189 ] || fail "the video paid '$amount' coins"
test "$money" = $((1000 + amount - 350)) || fail "the profile holds $money coins, not 1000 + $amount - 350"

# The daily popup of a phone, claimed. The server's clock opens the reward; the last sign-in is long
# past, so the streak starts again at 0 and pays 75 coins.
mkdir daily-data
"$save" write profile "$data/shop/profile.json" daily-data/localdata.sav || fail "cannot write the profile"
in_window timeout 60 "$kestrune" --handheld --data-dir daily-data --web-host "127.0.0.1:$web" \
  --input "$data/input/shop-daily.txt" --log daily-log.txt > /dev/null 2> err.txt || fail "the phone's menu did not run"
test -s daily.png && test -s claimed.png || fail "no pictures of the daily popup"
money=$("$save" dump daily-data/localdata.sav | sed -n 's/.*"money": *\([0-9-]*\).*/\1/p')
test "$money" = 1075 || fail "the daily reward left $money coins, not 1075"

# No service: nothing loads, nothing is shown, nothing crashes.
stop_server $server_pid server.txt
mkdir dark-data
in_window timeout 60 "$kestrune" --data-dir dark-data --web-host "127.0.0.1:$web" \
  --input "$data/input/shop-no-service.txt" --log dark-log.txt > /dev/null 2> err.txt || fail "the run without a service failed"
grep -q '^HandleRewardedAdFailedToLoad event received' dark-log.txt || fail "no failed load without a service"
! grep -q '^HandleRewardedAdOpening' dark-log.txt || fail "an advert was shown without a service"
echo "PASSED"
