#!/usr/bin/env bash
# The Slurm recipe of examples/slurm on a single-node cluster started here: munged, slurmctld and
# slurmd on 127.0.0.1 with their configuration, keys, state and logs in DIR; stopped by their
# pids at the end. The sbatch script and its job-array variant must each give the single run's
# result file.
#
#   slurm_test.sh EXAMPLES PARTSCORE_PARALLEL SCORECOST GENWORLD DIR
#
# slurmd has to run as root; as another user the test is skipped (status 77).
set -euo pipefail
examples=$1 pp=$2 cost=$3 genworld=$4 dir=$5
fail() {
  echo "FAIL: $*" >&2
  for log in munged.log slurmctld.log slurmd.log; do
    [ ! -f "$dir/$log" ] || { echo "== $log" >&2; tail -20 "$dir/$log" >&2; }
  done
  exit 1
}
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: slurmd runs as root only"
  exit 77
fi
for tool in munged slurmctld slurmd sbatch scontrol; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || fail "$tool is not installed (tools/install-deps)"
done
PATH=$PATH:/usr/sbin

rm -rf "$dir"
mkdir -p "$dir/state" "$dir/spool"
cd "$dir"
pids=()
stop() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop EXIT

head -c 1024 /dev/urandom >munge.key
chmod 600 munge.key
munged -F -f --socket="$dir/munge.sock" --key-file="$dir/munge.key" --log-file="$dir/munged.log" \
  --pid-file="$dir/munged.pid" --seed-file="$dir/munged.seed" 2>munged.err &
pids+=($!)
for _ in $(seq 1 50); do [ -S munge.sock ] && break; sleep 0.1; done
[ -S munge.sock ] || fail "munged did not start"

node=$(hostname -s)
export SLURM_CONF=$dir/slurm.conf
started=0
for _ in 1 2 3 4 5; do
  port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
  cat >slurm.conf <<CONF
ClusterName=partscoretest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$dir/munge.sock
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
ReturnToService=2
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
  slurmctld -D -i -f "$SLURM_CONF" >slurmctld.out 2>&1 &
  ctld=$!
  slurmd -D -f "$SLURM_CONF" >slurmd.out 2>&1 &
  slurmd=$!
  for _ in $(seq 1 100); do
    if sinfo -h -o %T 2>/dev/null | grep -q idle; then started=1; break; fi
    kill -0 "$ctld" 2>/dev/null && kill -0 "$slurmd" 2>/dev/null || break
    sleep 0.2
  done
  if [ $started -eq 1 ]; then
    pids=("$slurmd" "$ctld" "${pids[@]}")
    break
  fi
  kill "$slurmd" "$ctld" 2>/dev/null || true
  wait "$slurmd" "$ctld" 2>/dev/null || true
done
[ $started -eq 1 ] || fail "the single-node cluster did not come up"

"$genworld" --dir world --concepts 3000 --partitions 400 --seed 7 >/dev/null
cd world
"$cost" @scorecost.opt --partfile=partitions.txt --outfile=single.out
sed -n 1,200p partitions.txt >first.txt
sed -n 201,400p partitions.txt >second.txt
"$cost" @scorecost.opt --partfile=first.txt --outfile=first.single
"$cost" @scorecost.opt --partfile=second.txt --outfile=second.single
bin=$(dirname "$pp"):$(dirname "$cost")

# The sbatch script over the allocation's node, chunks started by srun as job steps; submitted
# without SHELL in the environment, as from cron or a CI runner.
env -u SHELL PATH="$bin:$PATH" PARTSCORE_CHUNK=2k sbatch --wait --quiet -o sbatch.log \
  "$examples/partscore.sbatch" partitions.txt slurm.out scorecost @scorecost.opt ||
  { cat sbatch.log >&2; fail "sbatch failed"; }
cmp slurm.out single.out || fail "the sbatch result differs from the single run"

# The job-array variant: one task per partition file.
printf '%s\n' first.txt second.txt >files.txt
PATH=$bin:$PATH sbatch --wait --quiet --array=1-2 -o array-%a.log \
  "$examples/partscore-array.sbatch" files.txt scorecost @scorecost.opt ||
  { cat array-*.log >&2; fail "the job array failed"; }
cmp first.txt.out first.single || fail "array task 1 differs from the single run"
cmp second.txt.out second.single || fail "array task 2 differs from the single run"
echo "ok: slurm"
