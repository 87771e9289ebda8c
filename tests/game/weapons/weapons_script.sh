#!/bin/sh
# Plays the weapons by an input script in the real game, headless: the sniper rifle through its
# scope kills a bot, then a reload, the pistol, the knife and a thrown grenade; the run's summary
# must show each of them for the player.
set -u
kestrune=$1
save_tool=$2
data=$3
out=$4
. "$(dirname "$0")/../../support/window_test.sh"
enter_workdir "$out"
# The loadout the script is written for: the M107 and the M9, as the loadout screen stores them.
printf '{"intDict": {"mainGun": 13, "pistol": 4}, "floatDict": {}, "stringDict": {"playerName": "Player"}}' > prefs.json
mkdir -p run-data && "$save_tool" write settings prefs.json run-data/myPlayerPrefs.sav > /dev/null 2> err.txt ||
  fail "the loadout settings could not be written"
"$kestrune" --headless --offline --bots 1 --map 1 --seed 3 --difficulty 0 --data-dir run-data --log log.txt \
  --input "$data/weapons-fire-scope-swap-grenade.txt" --summary summary.json > /dev/null 2> err.txt ||
  fail "the scripted run"
# The player's own record is the first in the summary's list.
player=$(sed -n '/"players": \[/,/^      }/p' summary.json)
expect() {  # expect FIELD VALUE: the player's FIELD is VALUE
  echo "$player" | grep -q "\"$1\": $2,\?$" || { echo "$player"; fail "expected the player's $1 to be $2"; }
}
expect kills 1
expect score 1
expect hits 1
expect shotsFired 3
expect scopedAims 1
expect reloads 1
expect weaponSwaps 3
expect grenadesThrown 1
grep -q '^thrown$' log.txt || fail "the console never said the grenade was thrown"
echo "PASSED"
