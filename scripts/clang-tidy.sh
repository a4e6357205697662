#!/usr/bin/env bash
# Runs clang-tidy (the tree's .clang-tidy) on every source file of the product code: platform,
# media, engine, contest, app, replay, batch, pilot_host and plugins, with the headers they include. Exits non-zero when
# there is any finding.
# Usage: scripts/clang-tidy.sh [build directory]   (default build-sanitize, the clang build;
# it is configured with the "sanitize" preset when it has no compile_commands.json yet)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-sanitize}"
jobs="${JOBS:-6}"
command -v run-clang-tidy >/dev/null || { echo "clang-tidy.sh: run-clang-tidy not found (package clang-tidy)" >&2; exit 2; }

if [ ! -f "$build/compile_commands.json" ]; then
  (cd "$root" && cmake --preset sanitize)
fi
# Only the findings are shown, not the per-file commands and counts of suppressed warnings.
set +e
run-clang-tidy -p "$build" -j "$jobs" -quiet "^$root/(platform|media|engine|contest|app|replay|batch|pilot_host|plugins)/" 2>&1 |
  grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^clang-tidy(-[0-9]+)? '
status=${PIPESTATUS[0]}
set -e
if [ "$status" -eq 0 ]; then
  echo "clang-tidy.sh: no findings in the product code"
else
  echo "clang-tidy.sh: findings above (status $status)" >&2
fi
exit "$status"
