#!/bin/sh
# Records a scripted offline match headless, replays it twice, and checks what must be refused.
set -u
kestrune=$1
compare=$2
data=$3
out=$4
rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 1
export XDG_DATA_HOME="$out/xdg-data" XDG_CACHE_HOME="$out/xdg-cache"
fail() {
  echo "FAILED: $*"
  [ -f err.txt ] && cat err.txt
  exit 1
}
expect_line() {  # expect_line FILE LINE: FILE holds exactly LINE
  grep -qxF "$2" "$1" || { echo "expected: $2"; echo "got:"; cat "$1"; fail "$3"; }
}

# Headless runs refuse screenshots, so this copy leaves them out.
grep -v screenshot "$data/walk-run-crouch-jump-look.txt" > walk.txt
"$kestrune" --headless --offline --bots 6 --seconds 30 --data-dir rec-data --input walk.txt --record run.krec \
  --summary recorded.json > /dev/null 2> err.txt || fail "the recorded run"
"$kestrune" --headless --replay run.krec --summary replay1.json > /dev/null 2> err.txt || fail "the first replay"
"$kestrune" --headless --replay run.krec --summary replay2.json > /dev/null 2> err.txt || fail "the second replay"
"$compare" recorded.json replay1.json || fail "the replay differs from the recorded run"
"$compare" replay1.json replay2.json || fail "two replays differ"
grep -q '"distanceWalked": 0.0,' recorded.json && head -30 recorded.json | grep -q '"distanceWalked": 0.0,' &&
  fail "the scripted player did not walk"
echo "recording of 30 s: $(wc -c < run.krec) bytes"

# A file cut short plays up to its last whole frame and says where it stopped.
size=$(wc -c < run.krec)
head -c $((size - 3)) run.krec > cut.krec
"$kestrune" --headless --replay cut.krec --summary cut.json > /dev/null 2> err.txt || fail "the truncated replay"
grep -q '^kestrune: the replay cut.krec stopped at frame [0-9]* at byte [0-9]*: record cut short; played the [0-9]* whole frames before it$' err.txt ||
  fail "the truncated replay did not say where it stopped"
test -s cut.json || fail "the truncated replay wrote no summary"

# A script drives the popups: pause, click "Leave", wait for the scene after the match. Its replay
# ends in the same scene.
"$kestrune" --headless --offline --bots 2 --seconds 20 --data-dir leave-data --input "$data/pause-and-leave.txt" \
  --record leave.krec --summary leave.json > /dev/null 2> err.txt || fail "the pause-and-leave script"
grep -q '"name": "Menu"' leave.json || fail "the click on Leave did not leave the match"
"$kestrune" --headless --replay leave.krec --summary leave-replay.json > /dev/null 2> err.txt || fail "the pause-and-leave replay"
"$compare" leave.json leave-replay.json --any-scene || fail "the replay of the pause-and-leave run differs"

# A wait that is never met fails the run with its line.
printf '0 wait scene 3 timeout 0.5\n' > never.txt
"$kestrune" --headless --offline --bots 2 --seconds 5 --data-dir never-data --input never.txt > /dev/null 2> err.txt &&
  fail "a wait that timed out did not fail the run"
expect_line err.txt "kestrune: never.txt:1: scene 3 was not loaded within 0.5 s" "wait time-out"

# A run killed without warning still leaves a recording that plays up to about its last second.
# (timeout ends it: the run itself has no limit.)
timeout -s KILL 5 "$kestrune" --headless --offline --bots 2 --data-dir killed-data --record killed.krec > /dev/null 2>&1
"$kestrune" --headless --replay killed.krec --summary killed.json > /dev/null 2> err.txt || fail "the killed run's replay"
grep -q '"frames": [1-9]' killed.json || fail "the killed run's recording played no frame"

# Another format version is refused with its reason, and so is a replay of other data files.
cp run.krec old.krec && printf '\007' | dd of=old.krec bs=1 seek=8 conv=notrunc 2> /dev/null
"$kestrune" --headless --replay old.krec > /dev/null 2> err.txt && fail "a replay of another version ran"
expect_line err.txt "kestrune: cannot replay old.krec: recorded in format version 7; this build reads version 1" "version"

# A replay never overwrites the settings in a --data-dir it is given.
mkdir -p user && echo mine > user/myPlayerPrefs.sav
"$kestrune" --headless --replay run.krec --data-dir user > /dev/null 2> err.txt && fail "the replay overwrote user files"
grep -q "already holds myPlayerPrefs.sav" err.txt || fail "no reason for refusing the data folder"
[ "$(cat user/myPlayerPrefs.sav)" = mine ] || fail "the user's settings file changed"

# Scripts with a bad line are refused before the run starts, with file, line and reason.
printf '0 down W\n1 down Shift\n' > badkey.txt
printf '0 down W\nsoon up W\n' > badtime.txt
for s in badkey badtime; do
  "$kestrune" --headless --offline --seconds 1 --data-dir bad-data --input $s.txt --summary $s.json > /dev/null 2> err.txt &&
    fail "$s.txt was not refused"
  [ -e $s.json ] && fail "$s.txt ran before it was refused"
  cp err.txt $s.err
done
expect_line badkey.err 'kestrune: badkey.txt:2: unknown key name "Shift"' "unknown key"
expect_line badtime.err 'kestrune: badtime.txt:2: bad time "soon" (seconds from 0, such as 1.5 or 1.5s, or a frame such as f90)' "bad time"
"$kestrune" --headless --offline --seconds 1 --data-dir bad-data --input "$data/walk-run-crouch-jump-look.txt" > /dev/null 2> err.txt &&
  fail "a headless screenshot event was not refused"
grep -q "walk-run-crouch-jump-look.txt:[0-9]*: a screenshot needs the window; run without --headless.$" err.txt ||
  fail "no reason for refusing the screenshot"
echo "PASSED"
