#!/usr/bin/env bash
# Fails when a C++ file of the tree does not follow .clang-format; `--fix` rewrites them instead.
# The test suite runs it; exit 77 (skipped) when clang-format or the git checkout is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1 || ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "SKIPPED: clang-format or the git checkout is missing"
  exit 77
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run -Werror "${files[@]}"
fi
