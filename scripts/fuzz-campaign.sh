#!/usr/bin/env bash
# Runs every fuzz target from the corpora under fuzz/corpus, CORES targets at a time, and prints
# executions, coverage, corpus size and findings per target.
#
#   scripts/fuzz-campaign.sh SECONDS CORES [BUILD_DIR] [--runs N] [--only a,b] [--fork J] [--merge] [--report]
#
# Without --runs, SECONDS is the campaign's wall time: each target runs for its share of it.
# --runs N   runs each target to N executions; SECONDS then bounds the whole campaign (a target that
#            could not reach N before then is reported short and the script fails).
# --only a,b runs only the named targets.
# --fork J   runs each target as J parallel workers (libFuzzer's fork mode; J of the CORES).
# --merge    folds what the run found into fuzz/corpus/<target>, minimised: only inputs that reach
#            edges the kept corpus does not, the smallest of them.
# --report   runs nothing: prints the table of the last run's logs (and merges with --merge).
# Working corpora (kept from run to run, so a campaign can go on), logs and failing inputs go to
# BUILD_DIR/fuzz-campaign/<target>.
set -euo pipefail

# All in one function, so that bash has read the whole script before it runs: editing the file
# during a campaign of an hour does not change the campaign.
main() {
cd "$(dirname "$0")/.."

if [[ $# -lt 2 ]]; then
    sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
seconds=$1
cores=$2
shift 2
build=build/default
merge=0
runs=0
only=
fork=1
report=0
while [[ $# -gt 0 ]]; do
    case $1 in
        --merge) merge=1 ;;
        --runs) runs=$2; shift ;;
        --only) only=,$2,; shift ;;
        --fork) fork=$2; shift ;;
        --report) report=1 ;;
        *) build=$1 ;;
    esac
    shift
done

# target:max_len, each fitting its real inputs: a state line up to the server's 4,096-byte frame; a
# server message as the client receives it (within one 4,096-byte frame); an HTTP request past the
# server's 8 KB header and 4 KB body limits; the client's web replies and advert answers up to the
# 1 MB its HTTP client reads of a body; settings and profiles, input scripts and configurations at a
# generous real size; a long recording at megabytes. Slowest first, so that with --runs the long
# runs start first.
targets=(
    nrbf:262144
    wire:4096
    recording:4194304
    webreplies:1048576
    serverconfig:65536
    stateline:4096
    inputscript:65536
    advert:1048576
    http:16384
)
chosen=()
for entry in "${targets[@]}"; do
    name=${entry%%:*}
    [[ -z $only || $only == *,$name,* ]] || continue
    if [[ ! -x $build/fuzz/$name-fuzzer ]]; then
        echo "no $build/fuzz/$name-fuzzer: build the default preset with clang and libFuzzer installed" >&2
        exit 1
    fi
    chosen+=("$entry")
done
(( ${#chosen[@]} > 0 )) || { echo "no target matches --only ${only//,/ }" >&2; exit 2; }

out=$build/fuzz-campaign
mkdir -p "$out"
start=$(date +%s)
deadline=$(( start + seconds ))
slots=$(( cores / fork ))
(( slots >= 1 )) || slots=1
rounds=$(( (${#chosen[@]} + slots - 1) / slots ))
share=$(( seconds / rounds ))
(( share >= 1 )) || share=1
if (( report )); then
    :
elif (( runs > 0 )); then
    echo "fuzz campaign: ${#chosen[@]} targets, $slots at a time ($fork workers each), $runs executions each, within $seconds s"
else
    echo "fuzz campaign: ${#chosen[@]} targets, $slots at a time ($fork workers each), $share s each"
fi

run_one() {
    local name=$1 max_len=$2
    local dir=$out/$name
    local corpus=$dir/corpus artifacts=$dir/artifacts
    rm -rf "$artifacts" "$dir/log.txt"
    mkdir -p "$corpus" "$artifacts"
    local limit=(-max_total_time="$share")
    if (( runs > 0 )); then
        local left=$(( deadline - $(date +%s) ))
        (( left >= 1 )) || left=1
        limit=(-max_total_time="$left" -runs="$runs")
    fi
    (( fork > 1 )) && limit+=(-fork="$fork")
    # -timeout: a single input slower than this is a finding (generous: the campaign may run niced on
    # a busy machine; the table reports the slowest input too); the memory limits catch huge allocations.
    "$build/fuzz/$name-fuzzer" "${limit[@]}" -max_len="$max_len" -timeout=60 -rss_limit_mb=2048 \
        -malloc_limit_mb=512 -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" "fuzz/corpus/$name" >"$dir/log.txt" 2>&1 || true
}

# Keep CORES fuzzers running: start the next target whenever one ends.
running=0
for entry in "${chosen[@]}"; do
    (( report )) && break
    if (( running >= slots )); then
        wait -n || true
        running=$(( running - 1 ))
    fi
    echo "$(date -u +%H:%M:%S) start ${entry%%:*} (max_len ${entry##*:})"
    run_one "${entry%%:*}" "${entry##*:}" &
    running=$(( running + 1 ))
done
wait || true

found=0
short=0
printf '%-13s %12s %8s %7s %7s %8s %10s %8s %9s\n' target executions exec/s cov ft corpus corpus-kB slowest findings
for entry in "${chosen[@]}"; do
    name=${entry%%:*}
    dir=$out/$name
    log=$dir/log.txt
    [[ -f $log ]] || continue
    # One process prints final stats; fork mode prints its workers' sum as "#N: ... exec/s R".
    execs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || true)
    [[ -n $execs ]] || execs=$(grep -oE '^#[0-9]+:' "$log" | tail -1 | tr -d '#:' || true)
    rate=$(grep -oE 'stat::average_exec_per_sec: *[0-9]+' "$log" | grep -oE '[0-9]+$' || true)
    [[ -n $rate ]] || rate=$(grep -E '^#[0-9]+:' "$log" | tail -1 | grep -oE 'exec/s:? [0-9]+' | grep -oE '[0-9]+$' || true)
    slowest=$(grep -oE 'stat::slowest_unit_time_sec: *[0-9]+' "$log" | grep -oE '[0-9]+$' || true)
    last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
    cov=$(grep -o 'cov: [0-9]*' <<<"$last" | grep -o '[0-9]*' || true)
    ft=$(grep -o 'ft: [0-9]*' <<<"$last" | grep -o '[0-9]*' || true)
    files=$(find "$dir/corpus" "fuzz/corpus/$name" -type f | wc -l)
    kb=$(find "$dir/corpus" "fuzz/corpus/$name" -type f -printf '%s\n' | awk '{s += $1} END {print int(s / 1024)}')
    findings=$(find "$dir/artifacts" -type f | wc -l)
    found=$(( found + findings ))
    note=
    if (( runs > 0 && ${execs:-0} < runs )); then
        short=$(( short + 1 ))
        note=" short of $runs"
    fi
    printf '%-13s %12s %8s %7s %7s %8s %10s %8s %9s%s\n' "$name" "${execs:-0}" "${rate:-0}" "${cov:-0}" "${ft:-0}" \
        "$files" "$kb" "${slowest:--}s" "$findings" "$note"
    if (( merge )); then
        # New edges only (-use_counters=0), each by the smallest input that reaches it: the kept corpus
        # holds every edge the run reached and stays small; the working corpus keeps the rest.
        "$build/fuzz/$name-fuzzer" -merge=1 -use_counters=0 -max_len="${entry##*:}" -timeout=60 -rss_limit_mb=2048 \
            -malloc_limit_mb=512 "fuzz/corpus/$name" "$dir/corpus" >"$dir/merge.txt" 2>&1 || true
        echo "  merged into fuzz/corpus/$name: $(find "fuzz/corpus/$name" -type f | wc -l) files," \
            "$(find "fuzz/corpus/$name" -type f -printf '%s\n' | awk '{s += $1} END {print int(s / 1024)}') kB"
    fi
done
(( report )) || echo "took $(( $(date +%s) - start )) s"
if (( found > 0 )); then
    echo "findings under $out/*/artifacts: each becomes a test"
    exit 1
fi
if (( short > 0 )); then
    echo "$short target(s) short of $runs executions"
    exit 1
fi
}

# On one line: bash reads it whole before main runs, and nothing after it.
main "$@"; exit
