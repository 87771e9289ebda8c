#!/usr/bin/env bash
# Lists the pairs of folders under src/ that include each other, with how many files of each include
# the other, and fails when there are more than MAX (default 3). The suite runs it, so the count of
# two-way folder pairs cannot creep back up. Only quoted includes of "src/<folder>/..." count.
set -euo pipefail
cd "$(dirname "$0")/.."
max="${1:-3}"
pairs=$(grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"src/[A-Za-z0-9_]+/' src --include='*.h' --include='*.cpp' |
  awk -F: '
    {
      n = split($1, p, "/"); if (n < 3) next      # files directly in src/ belong to no folder
      to = $2; sub(/.*"src\//, "", to); sub(/\/$/, "", to)
      if (p[2] != to) files[p[2] SUBSEP to SUBSEP $1] = 1
    }
    END {
      for (k in files) { split(k, a, SUBSEP); count[a[1] SUBSEP a[2]]++ }
      for (k in count) {
        split(k, a, SUBSEP)
        back = a[2] SUBSEP a[1]
        if ((back in count) && a[1] < a[2]) printf "%s <-> %s  %d/%d\n", a[1], a[2], count[k], count[back]
      }
    }' | sort)
n=$(printf '%s' "$pairs" | grep -c . || true)
[ -n "$pairs" ] && printf '%s\n' "$pairs"
echo "$n pairs of folders under src/ include each other (at most $max allowed)"
[ "$n" -le "$max" ]
