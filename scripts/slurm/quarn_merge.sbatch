#!/usr/bin/env bash
# The merge job of a contest submitted by scripts/slurm/submit_contest.sh: queued to start when
# the shards' array has ended, however its tasks ended, it checks that every shard left a whole
# part and merges them into PARTS_DIR/results.txt, results.csv, results.jsonl and contest.html
# (with the shards' replays in PARTS_DIR/replays); the summary is in its log, PARTS_DIR/merge.log.
# A shard that is missing or cut short fails the job with the command that flies it again.
#
#   sbatch --dependency=afterany:ARRAY_JOB scripts/slurm/quarn_merge.sbatch PARTS_DIR
#SBATCH --job-name=quarn-merge
#SBATCH --cpus-per-task=1
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: sbatch quarn_merge.sbatch PARTS_DIR" >&2; exit 2; }
parts="$1"
record="$parts/submit.args"
[ -r "$record" ] || { echo "quarn_merge: $record is missing: not a parts folder of submit_contest.sh" >&2; exit 2; }
# The record: the submit script, the run directory, the shard count, then quarn_batch's options.
mapfile -d '' fields < "$record"
[ "${#fields[@]}" -ge 3 ] || { echo "quarn_merge: $record is cut short" >&2; exit 2; }
submit="${fields[0]}"
run_dir="${fields[1]}"
n="${fields[2]}"
[[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 1 ] || { echo "quarn_merge: $record: shard count \"$n\"" >&2; exit 2; }

quote() { printf '%q' "$1"; }
files=()
bad=()
for ((k = 0; k < n; k++)); do
  part="$parts/part-$k-of-$n.jsonl"
  if [ ! -f "$part" ]; then
    if [ -f "$part.partial" ]; then
      why="cut short: only $part.partial, the task ended before the shard did"
    else
      why="missing: no $part"
    fi
  elif ! tail -n 1 "$part" | grep -q '^{"type":"end",'; then
    why="cut short: $part has no end line"
  else
    files+=("$part")
    continue
  fi
  echo "quarn_merge: shard $k of $n is $why (its log: $parts/shard-$k.log)" >&2
  bad+=("$k")
done
if [ "${#bad[@]}" -gt 0 ]; then
  list="$(IFS=,; echo "${bad[*]}")"
  echo "quarn_merge: not merged: ${#bad[@]} of $n shards did not end well. Fly them again into" \
    "this parts folder (the same options; a new merge job follows them) with:" >&2
  echo "  $(quote "$submit") --shard $list $(quote "$parts")" >&2
  exit 1
fi

"$run_dir/quarn_batch" merge --report "$parts/results.txt" --csv "$parts/results.csv" \
  --jsonl "$parts/results.jsonl" --html "$parts/contest.html" --replays "$parts/replays" \
  "${files[@]}"
