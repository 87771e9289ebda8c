#!/bin/sh
# Runs kestrune-load against kestrune-server and against the bare ws-baseline, one after the other,
# each server pinned to the same cores, on loopback only. Every process started here is stopped
# by its id at the end.
#   server/tools/compare-load.sh BUILD_DIR SERVER_CORES LOAD_CORES SERVER_THREADS MATCHES PLAYERS RATE SECONDS
set -eu
build=${1:-build/default}
server_cores=${2:-0}
load_cores=${3:-2-7}
server_threads=${4:-1}
matches=${5:-10}
players=${6:-8}
rate=${7:-10}
seconds=${8:-10}
load_threads=4

log=$(mktemp)
trap 'rm -f "$log"' EXIT

first_port() {  # waits (at most 5 s) for the first console line and prints the first port in it
    i=0
    while [ $i -lt 50 ]; do
        line=$(head -n 1 "$log" 2>/dev/null || true)
        port=$(printf '%s\n' "$line" | grep -o -E '(match ports|: port) [0-9]+' | head -n 1 | grep -o -E '[0-9]+$' || true)
        if [ -n "$port" ]; then echo "$port"; return 0; fi
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}

run() {  # name, then the server's command line
    name=$1
    shift
    : > "$log"
    taskset -c "$server_cores" "$@" > "$log" 2>&1 &
    pid=$!
    port=$(first_port) || { kill "$pid"; echo "$name did not start"; return 1; }
    printf '%-16s ' "$name"
    taskset -c "$load_cores" "$build/server/tools/kestrune-load" --ports "$port" --matches "$matches" \
        --players "$players" --rate "$rate" --seconds "$seconds" --threads "$load_threads" || true
    kill -TERM "$pid"
    wait "$pid" || true
}

run kestrune-server "$build/server/kestrune-server" --port 0 --web-port 0 --matches "$matches" --threads "$server_threads"
run ws-baseline "$build/bench/ws-baseline" --port 0 --threads "$server_threads"
