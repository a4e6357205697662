#!/usr/bin/env bash
# run_fuzz_target.sh <fuzz program> <seed corpus folder> <seconds>
#
# The ctest form of a fuzz target: every input of the committed corpus once (a regression run),
# then <seconds> of search from it with a fixed seed. New inputs and crash files go to a scratch
# folder that is removed afterwards; the committed corpus is never written.
set -euo pipefail
program=$1
corpus=$2
seconds=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/found"
options=(-rss_limit_mb=2048 -timeout=20 -artifact_prefix="$scratch/" -print_final_stats=1)

"$program" "${options[@]}" -runs=0 "$corpus"
if [ "$seconds" -gt 0 ]; then
  "$program" "${options[@]}" -seed=1 -max_total_time="$seconds" "$scratch/found" "$corpus"
fi
