#!/usr/bin/env bash
# Shards of a Quarn Lander contest, one per task of a Slurm job array, for a cluster whose
# nodes share the file system that holds the run directory and PARTS_DIR.
#
#   sbatch --array=0-15 scripts/slurm/quarn_contest.sbatch RUN_DIR PARTS_DIR [quarn_batch options]
#   sbatch --array=2,5  scripts/slurm/quarn_contest.sbatch RUN_DIR PARTS_DIR --shard-count 16 ...
#   sbatch              scripts/slurm/quarn_contest.sbatch RUN_DIR PARTS_DIR --shard 2/16 ...
#
# Task K of N flies every N-th map of RUN_DIR's map list (or of --seeds ...) starting at K into
# PARTS_DIR/part-K-of-N.jsonl, with its replays in PARTS_DIR/replays, on the cores Slurm gave it.
# K is the task's array index itself. N is --shard-count N when given (so that a few shards of
# a contest can be flown again), else the array's size, and then the array must be 0-(N-1):
# an array of some shards only without --shard-count is refused, never flown as a contest of
# its own. --shard K/N flies that one shard (no array, or an array of one task).
#
# The part is written as part-K-of-N.jsonl.partial and gets its name only when the shard has
# ended well, so a task that was cancelled, killed or failed leaves no part that looks whole.
#
# "random" maps need --random-seed S, the same for every shard; without it a whole array
# (0-(N-1), no --shard-count) draws from the array job's id. scripts/slurm/submit_contest.sh
# chooses a seed, submits the shards and a merge job, and flies single shards again.
#SBATCH --job-name=quarn-contest
#SBATCH --cpus-per-task=4
#SBATCH --output=quarn-contest-%A_%a.log
set -euo pipefail
fail() {
  echo "quarn_contest.sbatch: $*" >&2
  exit 2
}
[ $# -ge 2 ] || fail "usage: sbatch --array=0-(N-1) quarn_contest.sbatch RUN_DIR PARTS_DIR [quarn_batch options]"
run_dir="$1"
parts="$2"
shift 2

is_count() { [[ "$1" =~ ^[0-9]+$ ]] && [ "$1" -ge 1 ] && [ "$1" -le 1000000 ]; }

# The options that choose the shard and its files are this script's; the rest go to quarn_batch.
shard=""
count=""
seed_given=""
replays_given=""
forward=()
while [ $# -gt 0 ]; do
  case "$1" in
    --shard | --shard-count)
      [ $# -ge 2 ] || fail "$1 needs a value"
      if [ "$1" = --shard ]; then shard="$2"; else count="$2"; fi
      shift 2
      continue
      ;;
    --shard=*) shard="${1#--shard=}" ;;
    --shard-count=*) count="${1#--shard-count=}" ;;
    --jsonl | --jsonl=* | --report | --report=* | --html | --html=*)
      fail "${1%%=*}: a shard's part is PARTS_DIR/part-K-of-N.jsonl; the merge job writes the rest" ;;
    --random-seed | --random-seed=*) seed_given=yes; forward+=("$1") ;;
    --replays | --replays=*) replays_given=yes; forward+=("$1") ;;
    *) forward+=("$1") ;;
  esac
  shift
done

array_tasks="${SLURM_ARRAY_TASK_COUNT:-}"
task="${SLURM_ARRAY_TASK_ID:-}"
if [ -n "$shard" ] && [ "$shard" != auto ]; then
  [[ "$shard" =~ ^([0-9]+)/([0-9]+)$ ]] || fail "--shard needs K/N (K from 0), not \"$shard\""
  k="${BASH_REMATCH[1]}"
  n="${BASH_REMATCH[2]}"
  [ -z "$count" ] || fail "give --shard K/N or --shard-count N, not both"
  if [ -n "$array_tasks" ] && [ "$array_tasks" -gt 1 ]; then
    fail "--shard $shard in an array of $array_tasks tasks would fly that shard $array_tasks times"
  fi
elif [ -n "$count" ]; then
  is_count "$count" || fail "--shard-count needs a number of shards, not \"$count\""
  [ -n "$task" ] || fail "--shard-count N takes K from the array index: submit with --array=K[,K...]"
  k="$task"
  n="$count"
else
  [ -n "$task" ] && [ -n "$array_tasks" ] ||
    fail "not run by sbatch --array: give --array=0-(N-1), or --shard K/N"
  if [ "${SLURM_ARRAY_TASK_MIN:-0}" != 0 ] ||
    [ "${SLURM_ARRAY_TASK_MAX:-}" != "$((array_tasks - 1))" ]; then
    fail "the array is not 0-$((array_tasks - 1)) (task $task of ${SLURM_ARRAY_TASK_MIN:-?}-${SLURM_ARRAY_TASK_MAX:-?}): to fly some shards of a contest of N, give --shard-count N"
  fi
  k="$task"
  n="$array_tasks"
  [ -n "$seed_given" ] || forward+=(--random-seed "${SLURM_ARRAY_JOB_ID:?}")
fi
[ "$k" -lt "$n" ] || fail "shard $k is not below the shard count $n"

mkdir -p "$parts"
[ -n "$replays_given" ] || forward+=(--replays "$parts/replays")
part="$parts/part-$k-of-$n.jsonl"
rm -f "$part.partial"
echo "shard $k of $n on $(hostname -s), ${SLURM_CPUS_PER_TASK:-1} cores, into $part" >&2
"$run_dir/quarn_batch" --dir "$run_dir" --shard "$k/$n" --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --quiet --jsonl "$part.partial" "${forward[@]}"
mv -f "$part.partial" "$part"
