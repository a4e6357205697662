#!/usr/bin/env bash
# The batch runner's speed figures, each beside its target (run by hand, a few minutes; the
# in-process, batch_phases and verify runs are pinned to one core, CORE, default the last one;
# the refereed ones are not, and need an idle machine to mean anything):
#   fixture   four pilots of a few comparisons each (bench/fixture_pilot.c), seeds 1001-1100:
#             --in-process lander-seconds per wall-second (target at least 20,000)
#   shipped   the run directory's three pilots, seeds 1-200: --in-process wall time against
#             the steps and Ticks alone, from batch_phases (target at most 1.3 times them)
#   refereed  the default (refereed) way with --jobs 1, 2, the default (cores / (pilots + 1),
#             as many as the cores keep busy), 4 and all cores: speed-up over --jobs 1 and its
#             share of N (target at least 0.8 up to the default; beyond it the flight processes
#             and their hosts outnumber the cores), for both pilot sets
#   verify    quarn_batch verify over the shipped run's replays: lander-seconds verified per
#             wall-second (target at least 20,000)
#   peak RSS  of the largest process of every run (the runner or one it started)
# Each run is repeated ROUNDS times (default 3), the runs of a round one after another, and
# the least wall time is kept. The flight index's build per cave is in quarn_bench
# (BM_Build_Index) and batch_phases' "(index)" column.
#
#   bench/batch_speed.sh [BUILD_DIR]        (default build; ROUNDS=1 CORE=3 to change)
set -euo pipefail
build="$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../build}" && pwd)"
arena="$build/arena"
pilots="$build/bench/pilots"
for f in "$pilots"/fixture_{a,b,c,d}.so "$build/bench/batch_phases"; do
  [ -f "$f" ] || { echo "build the bench first ($f is missing)" >&2; exit 1; }
done
cores="$(nproc)"
core="${CORE:-$((cores - 1))}"
rounds="${ROUNDS:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

make_dir() {  # NAME PILOT...
  local dir="$work/$1"
  shift
  mkdir -p "$dir"
  cp -r "$arena"/quarn_batch "$arena"/quarn_pilot_host "$arena"/config.txt "$arena"/gfx \
    "$arena"/anims "$arena"/fonts "$dir"/
  for pilot in "$@"; do cp "$pilot" "$dir"/; done
  echo "$dir"
}

# One run of quarn_batch (its own Python, so that the children's peak RSS is this run's):
# prints wall seconds, the largest process's peak RSS in KiB and the lander-seconds flown
# (from the JSON lines, or from LANDER_SECONDS when the run writes none).
run_once() {  # PIN DIR ARGS...
  local pin="$1" dir="$2"
  shift 2
  python3 - "$pin" "$dir" "$work" "$@" <<'PY'
import json, os, resource, subprocess, sys, time
pin, directory, work, extra = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
command = [directory + "/quarn_batch"] + extra
if pin != "-":
    command = ["taskset", "-c", pin] + command
started = time.monotonic()
subprocess.run(command, cwd=directory, stdout=subprocess.DEVNULL,
               stderr=open(work + "/err.txt", "w"), check=True)
wall = time.monotonic() - started
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
flown = float(os.environ.get("LANDER_SECONDS", "0"))
if "--jsonl" in extra:
    flown = 0.0
    for line in open(extra[extra.index("--jsonl") + 1]):
        row = json.loads(line)
        if row.get("type") == "lander":
            flown += float(row["flight_time"])
print(f"{wall:.4f} {peak} {flown:.1f}")
PY
}

# The least wall time of `rounds` runs, with the peak RSS and lander-seconds of the runs.
best_of() {  # PIN DIR ARGS...
  local best="" line
  for _ in $(seq "$rounds"); do
    line="$(run_once "$@")"
    best="$(printf '%s\n%s\n' "$best" "$line" | awk 'NF { if (!b || $1 < w) { w = $1; b = $0 } }
      END { print b }')"
  done
  echo "$best"
}

echo "quarn_batch speed ($cores cores, single-core runs on core $core, best of $rounds," \
  "load $(cut -d' ' -f1 /proc/loadavg))"
fixture="$(make_dir fixture "$pilots"/fixture_{a,b,c,d}.so)"
shipped="$(make_dir shipped "$arena"/autopilot.so "$arena"/dropstone.so "$arena"/hoverfly.so)"

printf '\n%-8s %-24s %9s %10s %12s %10s  %s\n' set way wall-s lander-s "/wall-s" "peak KiB" target
line() {  # SET WAY TARGET WALL PEAK FLOWN
  awk -v s="$1" -v w="$2" -v t="$3" -v wall="$4" -v peak="$5" -v f="$6" 'BEGIN {
    printf "%-8s %-24s %9.3f %10.1f %12.0f %10d  %s\n", s, w, wall, f, f / wall, peak, t }'
}
declare -A one
for set in fixture shipped; do
  if [ "$set" = fixture ]; then dir="$fixture" seeds=1001-1100; else dir="$shipped" seeds=1-200; fi
  common=(--seeds "$seeds" --quiet --report "$work/r.txt" --jsonl "$work/r.jsonl")
  read -r wall peak flown < <(best_of "$core" "$dir" "${common[@]}" --in-process)
  target=""
  [ "$set" = fixture ] && target="at least 20,000 /wall-s"
  line "$set" "--in-process" "$target" "$wall" "$peak" "$flown"
  eval "in_process_$set=$wall"
  pilots_in_set="$(ls "$dir"/*.so | wc -l)"
  for jobs in $(printf '%s\n' 1 2 "$((cores / (pilots_in_set + 1)))" 4 "$cores" | awk '$1 > 0' |
                sort -n -u); do
    # Not pinned: a pilot's host and the flight process wait on each other, and one core
    # would make each Tick's round trip two context switches.
    read -r wall peak flown < <(best_of - "$dir" "${common[@]}" --jobs "$jobs")
    [ "$jobs" = 1 ] && one[$set]="$wall"
    target="$(awk -v one="${one[$set]}" -v t="$wall" -v n="$jobs" 'BEGIN {
      printf "x%.2f, %.2f of N (target at least 0.8)", one / t, one / t / n }')"
    [ "$jobs" = 1 ] && target=""
    line "$set" "refereed --jobs $jobs" "$target" "$wall" "$peak" "$flown"
  done
done

# The shipped pilots' steps and Ticks alone, flown one pilot at a time in one process.
phases="$(cd "$shipped" && taskset -c "$core" "$build/bench/batch_phases" 1 200)"
floor="$(echo "$phases" | awk '/^steps and Ticks of all pilots:/ { print $(NF - 1) }')"
echo
echo "$phases"
awk -v wall="$in_process_shipped" -v floor="$floor" 'BEGIN {
  printf "shipped --in-process %.3f s against steps + Ticks %.3f s: %.2f times (target at most 1.3)\n",
         wall, floor, wall / floor }'

# verify over the replays of the shipped run, one core.
replays="$work/replays"
(cd "$shipped" && ./quarn_batch --seeds 1-200 --quiet --report "$work/r.txt" \
  --jsonl "$work/verified.jsonl" --replays "$replays" --in-process >/dev/null)
flown="$(python3 -c '
import json, sys
print(sum(float(r["flight_time"]) for r in map(json.loads, open(sys.argv[1]))
          if r.get("type") == "lander"))' "$work/verified.jsonl")"
read -r wall peak flown < <(LANDER_SECONDS="$flown" best_of "$core" "$shipped" verify \
  "$replays"/*.replay)
echo
printf '%-8s %-24s %9s %10s %12s %10s  %s\n' set way wall-s lander-s "/wall-s" "peak KiB" target
line shipped "verify (200 replays)" "at least 20,000 /wall-s" "$wall" "$peak" "$flown"
