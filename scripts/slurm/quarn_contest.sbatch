#!/usr/bin/env bash
# One shard of a Quarn Lander contest per task of a Slurm job array, for a cluster whose nodes
# share the file system that holds the run directory.
#
#   sbatch --array=0-15 scripts/slurm/quarn_contest.sbatch RUN_DIR PARTS_DIR [quarn_batch options]
#
# Each task flies every N-th map of RUN_DIR's map list (or of --seeds ...), N = the number of
# tasks, into PARTS_DIR/part-K.jsonl, on the cores Slurm gave it. "random" maps are drawn from
# the array job's id, so every task draws the same ones. When all tasks are done:
#
#   RUN_DIR/quarn_batch merge --report PARTS_DIR/results.txt PARTS_DIR/part-*.jsonl
#
# (scripts/slurm/submit_contest.sh submits both steps at once.)
#SBATCH --job-name=quarn-contest
#SBATCH --cpus-per-task=4
#SBATCH --output=quarn-contest-%A_%a.log
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: sbatch --array=0-(N-1) $0 RUN_DIR PARTS_DIR [quarn_batch options]" >&2
  exit 2
fi
run_dir="$1"
parts="$2"
shift 2
mkdir -p "$parts"
exec "$run_dir/quarn_batch" --dir "$run_dir" --shard auto \
  --random-seed "${SLURM_ARRAY_JOB_ID:?not run by sbatch --array}" \
  --jobs "${SLURM_CPUS_PER_TASK:-1}" --quiet \
  --jsonl "$parts/part-${SLURM_ARRAY_TASK_ID}.jsonl" "$@"
