#!/usr/bin/env bash
# What fairness costs: lander-seconds flown per wall-second and per CPU-second (the runner and
# every process it started, pilot hosts and bubblewrap included: measured by perf stat where
# Debian's linux-perf is installed) by quarn_batch's default
# (refereed) way against --in-process, with --jobs 1 and all cores, for two sets of pilots:
#   fixture  the four pilots of bench/fixture_pilot.c (a few comparisons each), seeds 1001-1100
#   shipped  the run directory's shipped pilots, seeds 1-200
#
#   bench/referee_speed.sh [BUILD_DIR]        (default build)
set -euo pipefail
build="$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../build}" && pwd)"
arena="$build/arena"
pilots="$build/bench/pilots"
for f in "$pilots"/fixture_{a,b,c,d}.so; do
  [ -f "$f" ] || { echo "build the bench first ($f is missing)" >&2; exit 1; }
done
cores="$(nproc)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

make_dir() {  # NAME PILOT...
  local dir="$work/$1"
  shift
  mkdir -p "$dir"
  cp -r "$arena"/quarn_batch "$arena"/quarn_pilot_host "$arena"/config.txt "$arena"/gfx \
    "$arena"/anims "$arena"/fonts "$dir"/
  for pilot in "$@"; do cp "${pilot%%=*}" "$dir/${pilot##*=}"; done
  echo "$dir"
}

# One run: wall seconds, CPU seconds (user + system of the runner and all it waited for) and
# lander-seconds (the flights' simulated time, from the JSON lines).
measure() {  # DIR SEEDS ARGS...
  local dir="$1" seeds="$2"
  shift 2
  python3 - "$dir" "$seeds" "$work" "$@" <<'PY'
import json, resource, subprocess, sys, time
directory, seeds, work, extra = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
import shutil
command = [directory + "/quarn_batch", "--dir", directory, "--seeds", seeds, "--quiet",
           "--report", work + "/r.txt", "--jsonl", work + "/r.jsonl"] + extra
# perf counts the CPU time of every process the run started, also those that were killed and
# never reaped by their parents (a pilot host ended at its limit); without it the children's
# resource usage is all there is.
perf = shutil.which("perf")
if perf:
    command = [perf, "stat", "-x", ",", "-e", "task-clock", "-o", work + "/perf.txt"] + command
started = time.monotonic()
subprocess.run(command, stdout=subprocess.DEVNULL, stderr=open(work + "/err.txt", "w"), check=True)
wall = time.monotonic() - started
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
if perf:
    for row in open(work + "/perf.txt"):
        fields = row.strip().split(",")
        if len(fields) > 2 and fields[2] == "task-clock":
            usage = type("usage", (), {"ru_utime": float(fields[0]) / 1000.0, "ru_stime": 0.0})
flown = 0.0
for line in open(work + "/r.jsonl"):
    row = json.loads(line)
    if row.get("type") == "lander":
        flown += float(row["flight_time"])
print(f"{wall:.3f} {usage.ru_utime:.3f} {usage.ru_stime:.3f} {flown:.1f}")
PY
}

report() {  # LABEL SET SEEDS DIR ARGS...
  local label="$1" set="$2" seeds="$3" dir="$4"
  shift 4
  read -r wall user sys flown < <(measure "$dir" "$seeds" "$@")
  awk -v l="$label" -v s="$set" -v w="$wall" -v u="$user" -v y="$sys" -v f="$flown" 'BEGIN {
    cpu = u + y
    printf "%-8s %-22s %9.1f lander-s %8.2f s wall %8.2f s CPU %9.0f /wall-s %9.0f /CPU-s\n",
           s, l, f, w, cpu, f / w, f / cpu }'
}

echo "quarn_batch: refereed against in-process ($cores cores, load $(cut -d' ' -f1 /proc/loadavg))"
t="$(make_dir fixture "$pilots/fixture_a.so=fixture_a.so" "$pilots/fixture_b.so=fixture_b.so" \
  "$pilots/fixture_c.so=fixture_c.so" "$pilots/fixture_d.so=fixture_d.so")"
s="$(make_dir shipped "$arena/autopilot.so=autopilot.so" "$arena/dropstone.so=dropstone.so" \
  "$arena/hoverfly.so=hoverfly.so")"
for set in fixture shipped; do
  if [ "$set" = fixture ]; then dir="$t" seeds=1001-1100; else dir="$s" seeds=1-200; fi
  report "--in-process" "$set" "$seeds" "$dir" --in-process
  report "refereed --jobs 1" "$set" "$seeds" "$dir" --jobs 1
  report "refereed (default jobs)" "$set" "$seeds" "$dir"
  report "refereed --jobs $cores" "$set" "$seeds" "$dir" --jobs "$cores"
done
