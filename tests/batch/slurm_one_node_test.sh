#!/usr/bin/env bash
# A one-node Slurm cluster on this machine: munged, slurmctld and slurmd on loopback ports
# with a configuration written here, everything but munged's socket under a folder only root
# may enter. A contest of four shards is submitted with scripts/slurm/submit_contest.sh, one
# shard cancelled; the merge job must still run and fail with the command that flies that shard
# again, and once that command has run, merge into a report equal to a --jobs 1 run's (update
# times masked), with CSV, JSONL and the page. An array of some shards without their count must
# be refused. Needs root (the daemons run as root); skipped with a message otherwise.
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
old_cluster="$scratch/private/cluster"
old_munge="$(cat "$scratch/munge.dir" 2>/dev/null || true)"
for pid_file in "$old_cluster/slurmd.pid" "$old_cluster/slurmctld.pid" \
  ${old_munge:+"$old_munge/munged.pid"}; do
  if [ -s "$pid_file" ]; then kill -9 "$(cat "$pid_file")" 2>/dev/null || true; fi
done
case "$old_munge" in /run/quarn-slurm-munge.* | /tmp/quarn-slurm-munge.*) rm -rf "$old_munge" ;; esac
rm -rf "$scratch"
mkdir -p "$scratch"

# The cluster, the run directory, the parts and the Slurm scripts all lie under a folder only
# root may enter (as a checkout in a home folder does); the daemons and the jobs run as root.
# munged runs as its own user and cannot enter it: its socket, pid, log and seed are in a
# folder of its own under /run (or /tmp), whose parents anyone may pass.
chmod 0700 "$scratch"
mkdir -m 0700 "$scratch/private"
cluster="$scratch/private/cluster"
mkdir -p "$cluster"/{state,spool,log,scripts}
cp "$source_dir"/scripts/slurm/* "$cluster/scripts/"
munge_parent=/run
[ -w /run ] || munge_parent=/tmp
munge_dir="$(mktemp -d "$munge_parent/quarn-slurm-munge.XXXXXX")"
echo "$munge_dir" > "$scratch/munge.dir"
chmod 0755 "$munge_dir"
chown munge:munge "$munge_dir"
as_munge() { setpriv --reuid=munge --regid=munge --init-groups "$@"; }
if as_munge test -x "$cluster" || ! as_munge test -w "$munge_dir"; then
  echo "FAILED: user munge can enter $cluster, or cannot write in $munge_dir"
  exit 1
fi
scratch="$cluster"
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
AuthInfo=socket=$munge_dir/munge.socket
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
  rm -rf "$munge_dir"
}
trap stop_all EXIT
show_logs() {
  echo "--- slurmctld log"; tail -n 30 "$scratch/log/ctld.log" 2>/dev/null || true
  echo "--- slurmd log"; tail -n 30 "$scratch/log/slurmd.log" 2>/dev/null || true
  echo "--- munged log"; tail -n 10 "$munge_dir/munged.log" 2>/dev/null || true
}
trap 'echo "FAILED: line $LINENO: $BASH_COMMAND"; show_logs' ERR

# The daemons stay in the foreground as children of this script and die with it, even when
# the script itself is killed (a test time limit), so none outlives the test.
setpriv --reuid=munge --regid=munge --init-groups --pdeathsig KILL \
  munged --foreground --socket="$munge_dir/munge.socket" \
  --pid-file="$munge_dir/munged.pid" --log-file="$munge_dir/munged.log" \
  --seed-file="$munge_dir/munged.seed" >/dev/null 2>&1 &
daemons+=("$!")
for _ in $(seq 1 50); do [ -S "$munge_dir/munge.socket" ] && break; sleep 0.1; done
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
parts="$scratch/parts"
mkdir -p "$run"
cp -r "$arena"/. "$run"/
rm -rf "$run"/results.txt "$run"/*.jsonl "$run"/pilot-logs
printf '3\n27\nrandom\n19\n5\n42\n8\n' > "$run/map_list.txt"
submit="$scratch/scripts/submit_contest.sh"

# The state of job $1 once it has ended (the controller keeps ended jobs for MinJobAge, 300 s).
job_end() {
  local state=""
  for _ in $(seq 1 180); do
    state="$(scontrol show job "$1" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | head -n 1)"
    state="${state#JobState=}"
    case "$state" in
      PENDING | RUNNING | CONFIGURING | COMPLETING | SUSPENDED | "") sleep 1 ;;
      *) echo "$state"; return 0 ;;
    esac
  done
  echo "TIMEOUT($state)"
}

# An array of some shards only, without the shard count, is refused (it used to fly the whole
# contest as shard 0 of 1).
timeout 60 sbatch --wait --array=2 --output="$scratch/lone-%a.log" \
  "$scratch/scripts/quarn_contest.sbatch" "$run" "$scratch/lone" --random-seed 1 \
  >/dev/null 2>&1 && { echo "FAILED: --array=2 without --shard-count was flown"; exit 1; }
grep -q 'give --shard-count N' "$scratch/lone-2.log" ||
  { echo "FAILED: --array=2 without --shard-count: no reason given"; cat "$scratch/lone-2.log"; exit 1; }
[ ! -e "$scratch/lone" ] || ! compgen -G "$scratch/lone/part-*" >/dev/null ||
  { echo "FAILED: --array=2 without --shard-count left a part"; exit 1; }
# --shard K/N given to the sbatch script is the shard it flies (it used to be ignored).
timeout 60 sbatch --wait --output="$scratch/lone.log" "$scratch/scripts/quarn_contest.sbatch" \
  "$run" "$scratch/lone" --shard 2/4 --random-seed 1 >/dev/null ||
  { echo "FAILED: sbatch --shard 2/4"; cat "$scratch/lone.log"; exit 1; }
[ "$(ls "$scratch/lone"/part-*)" = "$scratch/lone/part-2-of-4.jsonl" ] &&
  head -n 1 "$scratch/lone/part-2-of-4.jsonl" | grep -q '"shard":2,' &&
  head -n 1 "$scratch/lone/part-2-of-4.jsonl" | grep -q '"shards":4,' ||
  { echo "FAILED: sbatch --shard 2/4 did not fly shard 2 of 4:"; ls "$scratch/lone"; exit 1; }

# The failure walk: four shards, one cancelled before it starts (each task takes the node's
# four cores, so tasks run one after another); the merge job still runs, fails and names the
# command that flies the lost shard again.
read -r array merge < <("$submit" "$run" "$parts" 4)
scancel "${array}_3"
state="$(job_end "$merge")"
echo "--- merge job $merge after shard 3 of array $array was cancelled: $state"
cat "$parts/merge.log"
[ "$state" = FAILED ] || { echo "FAILED: the merge job ended $state, not FAILED"; show_logs; exit 1; }
for shard in 0 1 2; do
  [ -f "$parts/part-$shard-of-4.jsonl" ] ||
    { echo "FAILED: shard $shard left no part"; cat "$parts/shard-$shard.log"; exit 1; }
done
grep -q 'shard 3 of 4 is missing' "$parts/merge.log" ||
  { echo "FAILED: the merge log does not name shard 3 as missing"; exit 1; }
again="$(grep -A1 'Fly them again' "$parts/merge.log" | tail -n 1 | sed 's/^  //')"
[ "$again" = "$(printf '%q --shard 3 %q' "$submit" "$parts")" ] ||
  { echo "FAILED: the merge log's command is \"$again\""; exit 1; }
[ ! -e "$parts/results.txt" ] || { echo "FAILED: a results.txt without shard 3"; exit 1; }

echo "--- running: $again"
read -r array2 merge2 < <(bash -c "$again")
state="$(job_end "$merge2")"
echo "--- merge job $merge2 after shard 3 flew again as job $array2: $state"
cat "$parts/merge.log"
[ "$state" = COMPLETED ] ||
  { echo "FAILED: the second merge job ended $state"; cat "$parts/shard-3.log"; show_logs; exit 1; }
for output in results.txt results.csv results.jsonl contest.html; do
  [ -s "$parts/$output" ] || { echo "FAILED: the merge job wrote no $output"; exit 1; }
done
grep -q '^{"type":"end",' "$parts/results.jsonl" || { echo "FAILED: results.jsonl has no end line"; exit 1; }
grep -q 'map-0000' "$parts/contest.html" || { echo "FAILED: the page links no replay"; exit 1; }

# The merged report equals a --jobs 1 run's with the contest's random seed (update times masked).
mapfile -d '' record < "$parts/submit.args"
seed="${record[-1]}"
(cd "$run" && ./quarn_batch --jobs 1 --quiet --random-seed "$seed" --report "$scratch/whole.txt" >/dev/null)
mask() { sed -E 's/Longest Update Time:\t[0-9.]+ms/Longest Update Time:\t#ms/' "$1"; }
if ! diff <(mask "$parts/results.txt") <(mask "$scratch/whole.txt") >"$scratch/diff.txt"; then
  echo "FAILED: the merged report differs from the --jobs 1 report"
  head -n 40 "$scratch/diff.txt"
  exit 1
fi
echo "PASSED: shard 3 of job $array cancelled, the merge failed naming it, flown again as job $array2, merged into the --jobs 1 report ($(grep -c '^MAP: ' "$parts/results.txt") maps)"
