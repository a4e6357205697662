#!/usr/bin/env bash
# A one-node Slurm cluster on this machine: munged, slurmctld and slurmd on loopback ports
# with a configuration written here, a 4-task array contest submitted with the shipped sbatch
# script, its parts merged, and the merged report required to equal a --jobs 1 run's (update
# times masked). Needs root (the daemons run as root); skipped with a message otherwise.
#
#   slurm_one_node_test.sh ARENA_DIR SCRATCH_DIR SOURCE_DIR
set -euo pipefail
arena="$1"
scratch="$2"
source_dir="$3"
skip=77

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: the one-node Slurm cluster needs root (slurmctld and slurmd run as root)"
  exit $skip
fi
for program in munged slurmctld slurmd sbatch sinfo; do
  command -v "$program" >/dev/null || {
    echo "FAILED: $program not found (slurm-wlm and munge are in deps/debian-packages.txt)"
    exit 1
  }
done

# One such cluster at a time on the machine (other build trees run this test too): the lock is
# held until this script ends; a run that cannot get it in time is skipped, not failed.
exec 9>/tmp/quarn_slurm_one_node.lock
if ! flock -w 200 9; then
  echo "SKIPPED: another one-node Slurm test on this machine held the lock for 200 s"
  exit $skip
fi

# Daemons of an earlier run of this test in the same scratch folder that was killed before it
# could stop them: ended by the ids in their own pid files.
for pid_file in "$scratch/slurmd.pid" "$scratch/slurmctld.pid" "$scratch/munge/munged.pid"; do
  if [ -s "$pid_file" ]; then kill -9 "$(cat "$pid_file")" 2>/dev/null || true; fi
done
rm -rf "$scratch"
mkdir -p "$scratch"/{state,spool,log,munge,run,parts}
chown munge:munge "$scratch/munge"
host="$(hostname -s)"

# Ports far from Slurm's defaults (6817, 6818) and from other services: the first free pair.
port_free() { ! ss -Hltn "sport = :$1" 2>/dev/null | grep -q .; }
ctld_port=""
for base in 46817 47817 48817 49817; do
  if port_free "$base" && port_free "$((base + 1))"; then
    ctld_port=$base
    break
  fi
done
[ -n "$ctld_port" ] || { echo "FAILED: no free pair of ports"; exit 1; }
slurmd_port=$((ctld_port + 1))

conf="$scratch/slurm.conf"
cat > "$conf" <<CONF
ClusterName=quarntest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$scratch/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/log/ctld.log
SlurmdLogFile=$scratch/log/slurmd.log
SlurmUser=root
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
NodeName=$host NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=main Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$conf"

# The daemons this script started, by their ids, each waited for, so that a next run finds the
# ports and files free.
daemons=()
stop_all() {
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${daemons[@]}"; do
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  done
}
trap stop_all EXIT
show_logs() {
  echo "--- slurmctld log"; tail -n 30 "$scratch/log/ctld.log" 2>/dev/null || true
  echo "--- slurmd log"; tail -n 30 "$scratch/log/slurmd.log" 2>/dev/null || true
  echo "--- munged log"; tail -n 10 "$scratch/munge/munged.log" 2>/dev/null || true
}
trap 'echo "FAILED: line $LINENO: $BASH_COMMAND"; show_logs' ERR

# The daemons stay in the foreground as children of this script and die with it, even when
# the script itself is killed (a test time limit), so none outlives the test.
setpriv --reuid=munge --regid=munge --init-groups --pdeathsig KILL \
  munged --foreground --socket="$scratch/munge/munge.socket" \
  --pid-file="$scratch/munge/munged.pid" --log-file="$scratch/munge/munged.log" \
  --seed-file="$scratch/munge/munged.seed" >/dev/null 2>&1 &
daemons+=("$!")
for _ in $(seq 1 50); do [ -S "$scratch/munge/munge.socket" ] && break; sleep 0.1; done
setpriv --pdeathsig KILL slurmctld -D -f "$conf" >"$scratch/log/ctld.out" 2>&1 &
daemons+=("$!")
setpriv --pdeathsig KILL slurmd -D -f "$conf" >"$scratch/log/slurmd.out" 2>&1 &
daemons+=("$!")

idle=""
for _ in $(seq 1 60); do
  if sinfo -h -o "%t" 2>/dev/null | grep -q "idle"; then
    idle=yes
    break
  fi
  sleep 1
done
[ -n "$idle" ] || { echo "FAILED: the node never became idle"; show_logs; exit 1; }

# The contest: the shipped pilots over seven maps, one of them random.
run="$scratch/run"
cp -r "$arena"/. "$run"/
rm -f "$run"/results.txt "$run"/*.jsonl
printf '3\n27\nrandom\n19\n5\n42\n8\n' > "$run/map_list.txt"

setpriv --pdeathsig KILL timeout 200 setpriv --pdeathsig KILL sbatch --wait --array=0-3 --output="$scratch/parts/shard-%a.log" \
  "$source_dir/scripts/slurm/quarn_contest.sbatch" "$run" "$scratch/parts" >"$scratch/sbatch.out" ||
  { echo "FAILED: the array job failed"; cat "$scratch/sbatch.out" "$scratch"/parts/shard-*.log; show_logs; exit 1; }
job="$(grep -o '[0-9]\+' "$scratch/sbatch.out" | head -n 1)"

"$run/quarn_batch" merge --report "$scratch/merged.txt" "$scratch"/parts/part-*.jsonl >"$scratch/merge.out"
(cd "$run" && ./quarn_batch --jobs 1 --quiet --random-seed "$job" --report "$scratch/whole.txt" >/dev/null)

mask() { sed -E 's/Longest Update Time:\t[0-9.]+ms/Longest Update Time:\t#ms/' "$1"; }
if ! diff <(mask "$scratch/merged.txt") <(mask "$scratch/whole.txt") >"$scratch/diff.txt"; then
  echo "FAILED: the merged report differs from the --jobs 1 report"
  head -n 40 "$scratch/diff.txt"
  exit 1
fi
ls "$scratch"/parts/part-*.jsonl | wc -l | grep -qx 4 || { echo "FAILED: not four parts"; exit 1; }
echo "PASSED: 4 shards of job $job merged into the --jobs 1 report ($(grep -c '^MAP: ' "$scratch/merged.txt") maps)"
