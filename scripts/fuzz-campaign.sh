#!/usr/bin/env bash
# Runs every fuzz target for a given time on a given number of cores, from the corpora under
# fuzz/corpus, and prints executions, coverage and findings per target.
#
#   scripts/fuzz-campaign.sh SECONDS CORES [BUILD_DIR] [--merge] [--runs N]
#
# SECONDS is the whole campaign's wall time: the targets run CORES at a time, each for its share.
# --runs N stops each target after N executions instead (the time still bounds it).
# --merge folds what a run found into fuzz/corpus/<target> (minimised, new coverage only).
# Working corpora, logs and failing inputs go to BUILD_DIR/fuzz-campaign.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $# -lt 2 ]]; then
    sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
seconds=$1
cores=$2
shift 2
build=build/default
merge=0
runs=0
while [[ $# -gt 0 ]]; do
    case $1 in
        --merge) merge=1 ;;
        --runs) runs=$2; shift ;;
        *) build=$1 ;;
    esac
    shift
done

# target:max_len — each fitting its real inputs: state lines up to the server's 4,096-byte frame,
# snapshots and web replies at what the client reads, files at their real sizes.
targets=(
    stateline:4096
    wire:4096
    http:16384
    advert:1048576
    nrbf:262144
    recording:4194304
    inputscript:65536
    serverconfig:65536
)
out=$build/fuzz-campaign
mkdir -p "$out"
for entry in "${targets[@]}"; do
    name=${entry%%:*}
    if [[ ! -x $build/fuzz/$name-fuzzer ]]; then
        echo "no $build/fuzz/$name-fuzzer: build the default preset with clang and libFuzzer installed" >&2
        exit 1
    fi
done

rounds=$(( (${#targets[@]} + cores - 1) / cores ))
share=$(( seconds / rounds ))
(( share >= 1 )) || share=1
echo "fuzz campaign: ${#targets[@]} targets, $cores at a time, $share s each"

run_one() {
    local name=$1 max_len=$2
    local corpus=$out/$name/corpus artifacts=$out/$name/artifacts
    rm -rf "$corpus" "$artifacts"
    mkdir -p "$corpus" "$artifacts"
    local limit=()
    (( runs > 0 )) && limit=(-runs="$runs")
    # -timeout: a single input slower than this is a finding; the memory limits catch huge allocations.
    "$build/fuzz/$name-fuzzer" -max_total_time="$share" "${limit[@]}" -max_len="$max_len" -timeout=10 \
        -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" "fuzz/corpus/$name" >"$out/$name/log.txt" 2>&1 || true
}

pids=()
for entry in "${targets[@]}"; do
    run_one "${entry%%:*}" "${entry##*:}" &
    pids+=($!)
    if (( ${#pids[@]} >= cores )); then
        wait "${pids[0]}"
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do wait "$pid"; done

found=0
printf '%-13s %14s %8s %8s %9s\n' target executions cov ft findings
for entry in "${targets[@]}"; do
    name=${entry%%:*}
    log=$out/$name/log.txt
    execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' <<<"$last" | grep -o '[0-9]*' || echo 0)
    ft=$(grep -o 'ft: [0-9]*' <<<"$last" | grep -o '[0-9]*' || echo 0)
    findings=$(find "$out/$name/artifacts" -type f | wc -l)
    found=$(( found + findings ))
    printf '%-13s %14s %8s %8s %9s\n' "$name" "${execs:-0}" "${cov:-0}" "${ft:-0}" "$findings"
    if (( merge )); then
        "$build/fuzz/$name-fuzzer" -merge=1 -max_len="${entry##*:}" "fuzz/corpus/$name" "$out/$name/corpus" \
            >"$out/$name/merge.txt" 2>&1 || true
    fi
done
if (( found > 0 )); then
    echo "findings under $out/*/artifacts: each becomes a test"
    exit 1
fi
