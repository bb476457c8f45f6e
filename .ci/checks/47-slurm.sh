#!/usr/bin/env bash
# The Slurm recipe (tools/slurm_encode.sh) on a one-node cluster that this
# check starts itself from Debian's slurm-wlm and munge, in a temporary
# directory, and stops at the end: a job array encodes a tree of files
# from a list, and every output must be byte for byte what one `zovik
# encode` on this machine writes, every file must be in the tasks' reports,
# and a second run must leave every output as it was. Skipped, with the
# reason, where the programs are missing or the cluster cannot start.
# Uses the release build that tools/test.sh made in build/.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
command=$root/build/cmd/zovik
[ -x "$command" ] || { echo "no zovik command in build/"; exit 1; }
skip() { echo "skipped: $*"; exit 0; }
for program in munged munge slurmctld slurmd sbatch sinfo scontrol sox; do
  command -v "$program" >/dev/null || skip "$program is not installed (Debian: slurm-wlm, munge, sox)"
done

work=$(mktemp -d)
chmod 700 "$work"
export SLURM_CONF=$work/slurm.conf
stop_cluster() {
  scontrol shutdown >/dev/null 2>&1 || true
  # Whichever daemon is still there after a few seconds is ended by its
  # own process number, and only while that number is still the daemon's.
  for daemon in slurmctld slurmd; do
    pid=$(cat "$work/$daemon.pid" 2>/dev/null) || continue
    for _ in $(seq 20); do
      [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$daemon" ] || break
      sleep 0.25
    done
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$daemon" ] && kill "$pid" 2>/dev/null || true
  done
  munged --stop --socket="$work/munge/socket" >/dev/null 2>&1 || true
  sleep 1
  rm -rf "$work"
}
trap stop_cluster EXIT

# munge: a key of its own and a socket in the temporary directory.
mkdir -p "$work/munge" "$work/state" "$work/spool"
chmod 700 "$work/munge"
head -c 1024 /dev/urandom >"$work/munge/key"
chmod 400 "$work/munge/key"
munged --force --socket="$work/munge/socket" --key-file="$work/munge/key" --pid-file="$work/munge/pid" \
  --log-file="$work/munge/log" --seed-file="$work/munge/seed" ||
  skip "munged does not start: $(tail -n 3 "$work/munge/log" 2>/dev/null)"

node=$(hostname -s)
user=$(id -un)
port=$((20000 + $$ % 20000))
cat >"$SLURM_CONF" <<CONF
ClusterName=zovikcheck
SlurmctldHost=$node
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
SlurmctldPort=$port
SlurmdPort=$((port + 1))
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
NodeName=$node CPUs=2 State=UNKNOWN
PartitionName=check Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -f "$SLURM_CONF" -i || skip "slurmctld does not start: $(tail -n 3 "$work/slurmctld.log" 2>/dev/null)"
slurmd -f "$SLURM_CONF" -N "$node" || skip "slurmd does not start: $(tail -n 3 "$work/slurmd.log" 2>/dev/null)"
for _ in $(seq 60); do
  sinfo -h -o %t 2>/dev/null | grep -qx idle && break
  sleep 0.5
done
sinfo -h -o %t 2>/dev/null | grep -qx idle ||
  skip "the node does not come up: $(tail -n 3 "$work/slurmd.log" "$work/slurmctld.log" 2>/dev/null)"
echo "one-node cluster up on $node (ports $port, $((port + 1)))"

# The recipe needs the batch options of zovik encode.
for option in --skip-existing --files-from --report; do
  "$command" encode --help | grep -q -- "$option" || skip "zovik encode has no $option option yet"
done

# A tree of recordings, the same in two places: one converted here, one by
# the cluster.
for place in single cluster; do
  for i in $(seq 1 9); do
    mkdir -p "$work/$place/day$((i % 3))"
    sox -D -n -r 8000 -b 16 "$work/$place/day$((i % 3))/take $i.wav" synth "0.$i" sine $((200 + 50 * i)) \
      sine $((900 + 30 * i)) remix - vol 0.5
  done
  (cd "$work/$place" && find . -name '*.wav' | sort >"$work/$place.list")
done
(cd "$work/single" && "$command" encode -q --files-from "$work/single.list")

cd "$work/cluster"
run_array() {
  ZOVIK=$command sbatch --wait --quiet --array=0-3 --cpus-per-task=1 --output="$work/task-%a.log" \
    "$root/tools/slurm_encode.sh" "$work/cluster.list" "$work/reports" ||
    { cat "$work"/task-*.log; echo "the job array failed"; exit 1; }
}
run_array
failed=0
while IFS= read -r wave; do
  zk7=${wave%.wav}.zk7
  cmp -s "$work/single/$zk7" "$work/cluster/$zk7" || { echo "differs or missing: $zk7"; failed=1; }
done <"$work/cluster.list"
# Every file in exactly one task's report, every line valid JSON.
python3 - "$work/cluster.list" "$work"/reports/*.jsonl <<'PY' || failed=1
import collections, json, os, sys
listed = [line.rstrip("\n") for line in open(sys.argv[1])]
seen = collections.Counter()
for report in sys.argv[2:]:
    for line in open(report):
        seen[os.path.normpath(json.loads(line)["input"])] += 1
wrong = [name for name in listed if seen[os.path.normpath(name)] != 1]
if wrong:
    print("not reported exactly once:", wrong)
    sys.exit(1)
PY
# A second run finds everything done and changes nothing.
stamps=$(find . -name '*.zk7' -printf '%p %T@ %s\n' | sort)
run_array
[ "$stamps" = "$(find . -name '*.zk7' -printf '%p %T@ %s\n' | sort)" ] || { echo "a re-run changed outputs"; failed=1; }
[ "$failed" = 0 ] || exit 1
echo "$(wc -l <"$work/cluster.list") files encoded by a 4-task job array, the same as on one machine; a re-run changed nothing"
