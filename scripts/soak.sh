#!/usr/bin/env bash
# A bounded soak of the game server on loopback: 10 matches × 8 players with churn (a player joins
# or leaves every few seconds), sampling the server's memory and descriptors every minute.
#
#   scripts/soak.sh [MINUTES] [BUILD_DIR]      (default 30 minutes, at most 60)
#
# Prints one line per sample and a summary; exit 1 when a load run reported errors or the server
# died. Not part of CI.
set -uo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}
build=${2:-build/default}
(( minutes >= 1 && minutes <= 60 )) || { echo "minutes: 1-60"; exit 2; }
server_bin=$build/server/kestrune-server
load_bin=$build/server/tools/kestrune-load
work=$(mktemp -d /tmp/kestrune-soak.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

"$server_bin" --port 0 --web-port 0 --matches 10 >"$work/server.log" 2>&1 &
server=$!
pids+=($server)
for _ in $(seq 50); do grep -qs "web port" "$work/server.log" && break; sleep 0.1; done
read -r -a ports <<<"$(grep -oE 'match ports [0-9 ]+' "$work/server.log" | cut -d' ' -f3-)"
(( ${#ports[@]} == 10 )) || { echo "the server did not start"; cat "$work/server.log"; exit 1; }

end=$(( SECONDS + minutes * 60 ))
errors=0
sample() {
    local rss fds
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$server/status" 2>/dev/null)
    fds=$(ls "/proc/$server/fd" 2>/dev/null | wc -l)
    echo "$(( (SECONDS - start) / 60 )) min: rss ${rss:-?} kB, descriptors $fds, players joined $(grep -cE '^(\S+ info )?join ' "$work/server.log"), left $(grep -cE '^(\S+ info )?leave ' "$work/server.log")"
}
start=$SECONDS
sample
# Seven steady players per match in 2-minute runs, and an eighth that comes and goes every few
# seconds, the matches in turn (each eighth leaves before its match's next one comes).
steady() {
    while (( SECONDS < end - 5 )); do
        local length=$(( end - SECONDS - 2 )); (( length > 120 )) && length=120
        (( length < 1 )) && break
        "$load_bin" --ports "${ports[@]}" --port-paths --matches 10 --players 7 --rate 10 --seconds "$length" \
            --warmup 0 >>"$work/steady.txt" 2>&1
    done
}
steady &
pids+=($!)
churn() {
    local i=0
    while (( SECONDS < end - 25 )); do
        local port=${ports[$(( i % 10 ))]}
        "$load_bin" --ports "$port" --port-paths --matches 1 --players 1 --rate 10 --seconds $(( 5 + RANDOM % 15 )) \
            --warmup 0 >>"$work/churn.txt" 2>&1 &
        sleep 3
        (( ++i % 20 == 0 )) && wait
    done
    wait
}
churn &
pids+=($!)
next=$(( start + 60 ))
while (( SECONDS < end )); do
    kill -0 "$server" 2>/dev/null || { echo "the server died"; exit 1; }
    if (( SECONDS >= next )); then sample; next=$(( next + 60 )); fi
    sleep 1
done
sample
wait "${pids[@]:1}" 2>/dev/null
errors=$(grep -vc 'errors 0, invalid 0, refused 0' "$work/steady.txt" "$work/churn.txt" | awk -F: '{s += $2} END {print s}')
echo "load runs: $(cat "$work/steady.txt" "$work/churn.txt" | wc -l), with errors: $errors"
grep -E '^(\S+ \S+ )?refused' "$work/server.log" | head -5
# The server's own complaints: lines logged as warnings or errors.
complaints=$(grep -cE '^\S+ (warning|error) ' "$work/server.log")
echo "server warnings and errors: $complaints"
grep -E '^\S+ (warning|error) ' "$work/server.log" | head -5
(( errors == 0 && complaints == 0 ))
