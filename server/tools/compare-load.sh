#!/bin/sh
# Compares kestrune-server with the bare ws-baseline under the same kestrune-load runs, on
# loopback only. ws-baseline answers as a game server does (an id message, then a 1 KB
# snapshot-shaped reply per state line), so both carry the game's load. For each offered load the
# two servers run in turn, RUNS times each (alternating, so a machine that gets busier hurts both
# alike), each pinned to the same cores; the medians of messages/s, p50 and p99 are printed side by
# side with their ratios (kestrune-server / ws-baseline). Every process started here is stopped by
# its id at the end.
#   server/tools/compare-load.sh BUILD_DIR SERVER_CORES LOAD_CORES SERVER_THREADS RUNS SECONDS [LOADS]
# LOADS: offered messages/s at 10 Hz per player (8 players a match), and "sat" for saturation
# (1,000 players at SAT_RATE Hz, default 100); default "10000 25000 50000 sat". A saturation figure
# needs a load side that outruns the server: give LOAD_CORES more cores than SERVER_CORES, and
# SAT_RATE=200 to offer 200,000 messages/s.
set -eu
build=${1:-build/default}
server_cores=${2:-0}
load_cores=${3:-2-7}
server_threads=${4:-1}
runs=${5:-3}
seconds=${6:-10}
loads=${7:-10000 25000 50000 sat}
sat_rate=${SAT_RATE:-100}
load_threads=4
[ "$runs" -ge 1 ] && [ "$runs" -le 20 ] || { echo "RUNS must be 1-20"; exit 2; }

log=$(mktemp)
results=$(mktemp)
pid=
# Whatever ends the script (a closed pipe, Ctrl-C), the server it started goes with it.
cleanup() { [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null; rm -f "$log" "$results"; }
trap cleanup EXIT
trap 'exit 1' INT TERM PIPE HUP

ports() {  # waits (at most 5 s) for the first console line and prints the ports it names
    i=0
    while [ $i -lt 50 ]; do
        line=$(head -n 1 "$log" 2>/dev/null || true)
        found=$(printf '%s\n' "$line" | sed -n -e 's/.*match ports \([0-9 ]*\).*/\1/p' -e 's/.*: port \([0-9]*\).*/\1/p')
        if [ -n "$found" ]; then echo "$found"; return 0; fi
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}

# One run: load name, server name, matches, players, rate. Appends "load server msg/s p50 p99".
run() {
    load=$1 name=$2 matches=$3 players=$4 rate=$5
    : > "$log"
    # Each match of the game server has a port of its own (players join it at /server/...); the
    # baseline has one port for all.
    if [ "$name" = kestrune-server ]; then
        taskset -c "$server_cores" "$build/server/kestrune-server" --port 0 --web-port 0 --matches "$matches" \
            --threads "$server_threads" > "$log" 2>&1 &
        paths=--port-paths
    else
        taskset -c "$server_cores" "$build/bench/ws-baseline" --port 0 --threads "$server_threads" > "$log" 2>&1 &
        paths=
    fi
    pid=$!
    list=$(ports) || { kill "$pid"; echo "$name did not start"; return 1; }
    # shellcheck disable=SC2086 # the port list and the flag split into words on purpose
    out=$(taskset -c "$load_cores" "$build/server/tools/kestrune-load" --ports $list $paths --matches "$matches" \
        --players "$players" --rate "$rate" --seconds "$seconds" --threads "$load_threads" || true)
    kill -TERM "$pid"
    wait "$pid" || true
    pid=
    echo "  $name: $out"
    msgs=$(printf '%s\n' "$out" | sed -n 's/.*: \([0-9.]*\) messages\/s.*/\1/p')
    p50=$(printf '%s\n' "$out" | sed -n 's/.* p50 \([0-9.]*\) us.*/\1/p')
    p99=$(printf '%s\n' "$out" | sed -n 's/.* p99 \([0-9.]*\) us.*/\1/p')
    echo "$load $name ${msgs:-0} ${p50:-0} ${p99:-0}" >> "$results"
}

for load in $loads; do
    if [ "$load" = sat ]; then
        matches=125 players=8 rate=$sat_rate
    else
        matches=$((load / 80)) players=8 rate=10
        [ "$matches" -ge 1 ] && [ "$matches" -le 1024 ] || { echo "load $load: 80-81920 messages/s"; exit 2; }
    fi
    echo "offered $load ($matches matches x $players players at $rate Hz), $runs runs each, alternating:"
    i=0
    while [ $i -lt "$runs" ]; do
        run "$load" kestrune-server "$matches" "$players" "$rate"
        run "$load" ws-baseline "$matches" "$players" "$rate"
        i=$((i + 1))
    done
done

echo
echo "medians of $runs runs each; ratio = kestrune-server / ws-baseline"
printf '%-8s %12s %12s %7s %10s %10s %7s %10s %10s %7s\n' offered "server msg/s" "base msg/s" ratio \
    "server p50" "base p50" ratio "server p99" "base p99" ratio
awk '
function median(list,    n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "-" }
{
    if (!($1 in seen)) { seen[$1] = 1; order[++loads] = $1 }
    key = $1 SUBSEP $2
    msgs[key] = msgs[key] " " $3; p50[key] = p50[key] " " $4; p99[key] = p99[key] " " $5
}
END {
    for (l = 1; l <= loads; l++) {
        s = order[l] SUBSEP "kestrune-server"; b = order[l] SUBSEP "ws-baseline"
        sm = median(msgs[s]); bm = median(msgs[b]); s50 = median(p50[s]); b50 = median(p50[b])
        s99 = median(p99[s]); b99 = median(p99[b])
        printf "%-8s %12.0f %12.0f %7s %8.0fus %8.0fus %7s %8.0fus %8.0fus %7s\n", order[l], sm, bm, ratio(sm, bm),
            s50, b50, ratio(s50, b50), s99, b99, ratio(s99, b99)
    }
}' "$results"
