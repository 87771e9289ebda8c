#!/usr/bin/env bash
# Bad networks made for real between two network namespaces, and the game server and the real game
# client measured through them. Run as root:
#
#   scripts/network-faults.sh [BUILD_DIR] [all|server|client]
#
# server: deadlines against a 300 ms round trip, a 10 s partition that must not end a connection,
# and a lossy, slow client that must not raise the other players' p99 by more than 2 ms (load tool).
# client (two headless game clients, traced with --trace-positions): a bot-steered player next to
# the server and another client watching it through 100 ms ± 30 ms each way and 2 % loss, the
# shown place against the true one (scripts/position-error.py: median, 95th percentile, snaps);
# then a 10 s partition of a playing client: its connection-lost popup after 7 s, and its Rejoin
# (pressed by an input script) once the link is back. NF_KEEP=1 keeps the work folder (traces, logs).
#
# The server runs in namespace "srv", players in namespace "cli". The two are joined by a veth pair
# on a bridge when the kernel has tc netem (delay and jitter there), else by two taps on vde_switch
# with wirefilter between them (Debian's vde2). Loss and partitions are nftables rules in "cli".
# Addresses are from the loopback range (127.77.0.1 and .2, routed between the namespaces with
# route_localnet): nothing leaves the machine. Every step is bounded; the namespaces and helper
# processes are removed on exit, whatever happens. Exit 0 when every check held, 1 when one
# failed, 77 when the machine cannot run it (not root, no namespaces, packages missing).
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
parts=${2:-all}
[[ $parts == all || $parts == server || $parts == client ]] || { echo "usage: $0 [BUILD_DIR] [all|server|client]"; exit 2; }
server_bin=$build/server/kestrune-server
load_bin=$build/server/tools/kestrune-load
client_bin=$build/src/kestrune

skip() { echo "network-faults: skipped: $*"; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "needs root"
for tool in ip nft timeout; do command -v $tool >/dev/null || skip "$tool missing (scripts/install-deps.sh)"; done
[[ -x $server_bin && -x $load_bin ]] || skip "build $server_bin and $load_bin first"
[[ $parts == server || -x $client_bin ]] || skip "build $client_bin first"
[[ $parts == server ]] || [[ -x /usr/bin/python3 ]] || skip "/usr/bin/python3 missing"

tag=kf$$
srv=${tag}s
cli=${tag}c
work=$(mktemp -d /tmp/kestrune-netfaults.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    ip netns del "$srv" 2>/dev/null
    ip netns del "$cli" 2>/dev/null
    ip link del "${tag}br" 2>/dev/null
    [[ -n ${NF_KEEP:-} ]] && echo "network-faults: kept $work" || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
# The whole run stops by itself. The watchdog holds no output open, so a caller reading ours
# sees the end as soon as the script ends.
( sleep 300; kill -TERM $$ ) >/dev/null 2>&1 </dev/null &
pids+=($!)

ip netns add "$srv" 2>/dev/null || skip "cannot create network namespaces"
ip netns add "$cli" || exit 1
in_srv() { ip netns exec "$srv" "$@"; }
in_cli() { ip netns exec "$cli" "$@"; }

# Find what the kernel offers for delay: netem on a veth, else vde.
mode=vde
ip link add "${tag}a" type veth peer name "${tag}b" 2>/dev/null || skip "no veth"
ip link set "${tag}a" netns "$srv"
if in_srv tc qdisc add dev "${tag}a" root netem delay 1ms 2>/dev/null; then
    mode=netem
    in_srv tc qdisc del dev "${tag}a" root
    # veth pairs on a bridge in the root namespace: srv <-> bridge <-> cli.
    ip link del "${tag}b" 2>/dev/null
    in_srv ip link del "${tag}a" 2>/dev/null
    ip link add "${tag}br" type bridge && ip link set "${tag}br" up
    ip link add "${tag}s" type veth peer name "${tag}S"
    ip link add "${tag}c" type veth peer name "${tag}C"
    ip link set "${tag}s" netns "$srv"
    ip link set "${tag}c" netns "$cli"
    ip link set "${tag}S" master "${tag}br" up
    ip link set "${tag}C" master "${tag}br" up
    srv_if=${tag}s
    cli_if=${tag}c
else
    in_srv ip link del "${tag}a" 2>/dev/null
    command -v vde_switch >/dev/null && command -v wirefilter >/dev/null || skip "no tc netem and no vde2"
    in_srv ip tuntap add dev "${tag}t" mode tap || skip "no tap devices"
    in_cli ip tuntap add dev "${tag}u" mode tap
    srv_if=${tag}t
    cli_if=${tag}u
    # As daemons: in the foreground a switch reads commands from its standard input.
    in_srv vde_switch -d -p "$work/srv.pid" -s "$work/srv.sw" -t "$srv_if" -M "$work/srv.mgmt" >/dev/null 2>&1 </dev/null
    in_cli vde_switch -d -p "$work/cli.pid" -s "$work/cli.sw" -t "$cli_if" -M "$work/cli.mgmt" >/dev/null 2>&1 </dev/null
    for _ in $(seq 50); do [[ -s $work/srv.pid && -s $work/cli.pid ]] && break; sleep 0.1; done
    [[ -s $work/srv.pid && -s $work/cli.pid ]] || skip "vde_switch did not start"
    pids+=("$(cat "$work/srv.pid")" "$(cat "$work/cli.pid")")
fi
for ns in "$srv" "$cli"; do
    ip netns exec "$ns" sysctl -qw net.ipv4.conf.all.route_localnet=1
    ip -n "$ns" link set lo up
    # The namespace's lo keeps 127.0.0.1 only, so the rest of 127/8 can be routed between them.
    ip -n "$ns" route del 127.0.0.0/8 dev lo table local 2>/dev/null
    ip -n "$ns" route add local 127.0.0.1 dev lo table local 2>/dev/null
done
in_srv sysctl -qw "net.ipv4.conf.$srv_if.route_localnet=1"
in_cli sysctl -qw "net.ipv4.conf.$cli_if.route_localnet=1"
ip -n "$srv" addr add 127.77.0.1/24 dev "$srv_if" && ip -n "$srv" link set "$srv_if" up
ip -n "$cli" addr add 127.77.0.2/24 dev "$cli_if" && ip -n "$cli" link set "$cli_if" up
echo "network-faults: namespaces $srv and $cli joined by $mode"

wire_pid=
# link DELAY_MS JITTER_MS: one-way delay and jitter of the link, both ways.
link() {
    local delay=$1 jitter=$2
    if [[ $mode == netem ]]; then
        in_cli tc qdisc replace dev "$cli_if" root netem delay "${delay}ms" "${jitter}ms"
        in_srv tc qdisc replace dev "$srv_if" root netem delay "${delay}ms" "${jitter}ms"
    else
        if [[ -n $wire_pid ]]; then
            kill "$wire_pid" 2>/dev/null
            for _ in $(seq 50); do kill -0 "$wire_pid" 2>/dev/null || break; sleep 0.1; done
        fi
        local args=()
        (( delay > 0 )) && args=(-d "$delay+$jitter")
        wirefilter -v "$work/srv.sw:$work/cli.sw" "${args[@]}" --daemon --pidfile "$work/wire.pid" \
            >"$work/wirefilter.log" 2>&1 </dev/null
        for _ in $(seq 50); do [[ -s $work/wire.pid ]] && break; sleep 0.1; done
        wire_pid=$(cat "$work/wire.pid")
        rm -f "$work/wire.pid"
        pids+=($wire_pid)
        sleep 0.5
    fi
}
# loss PERCENT: random loss both ways, in the client's namespace.
loss() {
    in_cli nft delete table inet kfaults 2>/dev/null
    (( $1 == 0 )) && return
    in_cli nft -f - <<EOF
table inet kfaults {
    chain out { type filter hook output priority 0; numgen random mod 1000 < $(( $1 * 10 )) drop; }
    chain in { type filter hook input priority 0; numgen random mod 1000 < $(( $1 * 10 )) drop; }
}
EOF
}
partition() {
    in_cli nft -f - <<EOF
table inet kpartition {
    chain out { type filter hook output priority 0; ip daddr 127.77.0.1 drop; }
    chain in { type filter hook input priority 0; ip saddr 127.77.0.1 drop; }
}
EOF
}
heal() { in_cli nft delete table inet kpartition 2>/dev/null; }
# The TCP connect time to the web port, in ms: one round trip.
rtt() {
    in_cli timeout 5 bash -c 'start=$(date +%s%N); exec 3<>/dev/tcp/127.77.0.1/'"$web"'; echo $(( ($(date +%s%N) - start) / 1000000 ))' 2>/dev/null
}
rtts() { local out=; for _ in 1 2 3 4 5; do out+="$(rtt) "; done; echo "$out"; }

link 0 0
# Not through in_srv: a backgrounded function is a subshell, and killing it would leave the
# server running.
ip netns exec "$srv" "$server_bin" --listen 0.0.0.0 --port 0 --web-port 0 --matches 10 --threads 2 >"$work/server.log" 2>&1 &
server_pid=$!
pids+=($server_pid)
for _ in $(seq 50); do grep -q "web port" "$work/server.log" && break; sleep 0.1; done
ports=$(grep -oE 'match ports [0-9 ]+' "$work/server.log" | cut -d' ' -f3-)
web=$(grep -oE 'web port [0-9]+' "$work/server.log" | grep -oE '[0-9]+$')
[[ -n $ports && -n $web ]] || { echo "network-faults: the server did not start"; cat "$work/server.log"; exit 1; }
first=${ports%% *}
# The match ports the clean players and the one remote player use: the remote one has its own match.
clean_ports=${ports#* }
failed=0
check() { if "$@"; then echo "  ok"; else echo "  FAILED"; failed=1; fi; }

if [[ $parts != client ]]; then
echo "0. the link: connect round trips (ms) with nothing, then with 150 ms ± 20 ms each way"
echo "   clean: $(rtts)"
link 150 20
echo "   slow:  $(rtts)"
echo "1. players on that 300 ms round trip join and play 10 s: no deadline drops them"
in_cli "$load_bin" --host 127.77.0.1 --ports "$first" --port-paths --matches 1 --players 4 --rate 20 --seconds 10 \
    --warmup 2 >"$work/slow.txt" 2>&1
cat "$work/slow.txt"
check grep -q "errors 0, invalid 0, refused 0" "$work/slow.txt"
check bash -c "! grep -q 'too slow to join' '$work/server.log'"

echo "2. 10 s partition of a playing client: the connection survives and play resumes when it heals"
link 50 10
in_cli "$load_bin" --host 127.77.0.1 --ports "$first" --port-paths --matches 1 --players 1 --rate 10 --seconds 18 \
    --warmup 1 >"$work/partition.txt" 2>&1 &
load_pid=$!
pids+=($load_pid)
sleep 3
left=$(grep -cE '^(\S+ info )?leave ' "$work/server.log")
partition
sleep 10
heal
before=$(( $(grep -cE '^(\S+ info )?leave ' "$work/server.log") - left ))
wait "$load_pid"
cat "$work/partition.txt"
check grep -qE "errors 0" "$work/partition.txt"
echo "   leaves during the partition: $before"
check test "$before" -eq 0

echo "3. clean players' p99 with and without one client on a lossy (5 %), slow (200 ± 50 ms) link"
link 0 0
loss 0
in_srv "$load_bin" --ports $clean_ports --port-paths --matches 9 --players 8 --rate 10 --seconds 10 --warmup 2 \
    >"$work/clean.txt" 2>&1
link 200 50
loss 5
in_cli "$load_bin" --host 127.77.0.1 --ports "$first" --port-paths --matches 1 --players 8 --rate 20 --seconds 14 \
    --warmup 0 >"$work/lossy.txt" 2>&1 &
lossy_pid=$!
pids+=($lossy_pid)
in_srv "$load_bin" --ports $clean_ports --port-paths --matches 9 --players 8 --rate 10 --seconds 10 --warmup 2 \
    >"$work/beside.txt" 2>&1
wait "$lossy_pid"
loss 0
echo "   clean:          $(cat "$work/clean.txt")"
echo "   beside lossy:   $(cat "$work/beside.txt")"
echo "   the lossy one:  $(cat "$work/lossy.txt")"
p99() { sed -nE 's/.*p99 ([0-9]+) us.*/\1/p' "$1"; }
clean99=$(p99 "$work/clean.txt")
beside99=$(p99 "$work/beside.txt")
check test -n "$clean99" -a -n "$beside99"
check test $(( ${beside99:-999999} - ${clean99:-0} )) -le 2000
fi

if [[ $parts != server ]]; then
# The real game client. Each run has its own data folder (settings, profile), talks to the web
# service of this server only, and stops by itself (--seconds, a script's quit, and timeout).
# client NS NAME SECONDS ARGS...: a headless client in namespace NS, its trace in $work/NAME.trace.
client() {
    local ns=$1 name=$2 seconds=$3
    shift 3
    mkdir -p "$work/$name"
    ip netns exec "$ns" timeout $(( seconds + 30 )) "$client_bin" --headless --connect "127.77.0.1:$match_port" \
        --web-host "127.77.0.1:$web" --name "$name" --data-dir "$work/$name" --seconds "$seconds" \
        --trace-positions "$work/$name.trace" --log "$work/$name.log" "$@" >"$work/$name.out" 2>&1
}
# Waits until a trace holds a line matching PATTERN, for at most SECONDS.
await_trace() {
    local file=$1 pattern=$2 seconds=$3
    for _ in $(seq $(( seconds * 10 ))); do grep -qE "$pattern" "$file" 2>/dev/null && return 0; sleep 0.1; done
    return 1
}
# A match of its own for the clients (the last of the ten).
match_port=${ports##* }

echo "4. a remote soldier seen through 100 ms ± 30 ms each way and 2 % loss: shown against true place"
link 100 30
loss 2
# The mover plays next to the server (its own place is the truth); the observer, on the bad link,
# only watches.
client "$srv" mover 45 --bot-player --alliance 2 &
mover_pid=$!
pids+=($mover_pid)
client "$cli" observer 40 --alliance 1 &
observer_pid=$!
pids+=($observer_pid)
wait "$observer_pid"
wait "$mover_pid"
loss 0
check /usr/bin/python3 scripts/position-error.py "$work/mover.trace" "$work/observer.trace" \
    --max-median "${NF_MAX_MEDIAN:-3}" --max-p95 "${NF_MAX_P95:-6}" --max-snap "${NF_MAX_SNAP:-3}" --max-over2 10
grep -c "thread not finished" "$work/observer.log" | sed 's/^/   observer ticks skipped waiting for a reply: /'

echo "5. a 10 s partition of a playing client: the connection-lost popup at 7 s, Rejoin once it heals"
link 50 10
client "$cli" rejoiner 60 --bot-player --alliance 1 --input tests/data/input/connection-lost-rejoin.txt &
rejoiner_pid=$!
pids+=($rejoiner_pid)
# Playing: twenty snapshots applied.
await_trace "$work/rejoiner.trace" '^n [0-9]+ 20$' 40
cut=${EPOCHREALTIME/./}
partition
sleep 10
heal
wait "$rejoiner_pid"
rejoiner_rc=$?
awk -v cut="$cut" '
    $1 == "e" && $3 == "stopped" && !stopped { stopped = $2 }
    $1 == "e" && $3 == "match" { matches++; if (stopped) { again = 1; snaps = 0; first = "" } }
    $1 == "n" && again { snaps++ }
    $1 == "p" && $8 == 1 && again && snaps > 0 { if (first == "") { fx = $4; fz = $6; first = 1 } moved = sqrt(($4 - fx) ^ 2 + ($6 - fz) ^ 2) }
    END {
        printf "   popup %.2f s after the cut; matches %d; after Rejoin: %d snapshots, own soldier moved %.1f units\n",
            stopped ? (stopped - cut) / 1e6 : -1, matches, snaps, moved
        exit !(stopped && (stopped - cut) / 1e6 >= 6.5 && (stopped - cut) / 1e6 <= 7.6 && matches == 2 && snaps >= 20)
    }' "$work/rejoiner.trace"
check test $? -eq 0 -a "$rejoiner_rc" -eq 0
fi

grep -cE '^(\S+ \S+ )?refused' "$work/server.log" | sed 's/^/   server refusal lines: /'
exit $failed
