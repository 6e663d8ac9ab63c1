#!/bin/bash
# Scores one partition file over all nodes of a Slurm allocation with partscore-parallel: one
# threaded program per node, the chunks handed out by GNU parallel.
#
#   sbatch --nodes=4 partscore.sbatch PARTFILE OUTFILE PROGRAM [OPTIONS...]
#   sbatch --nodes=4 partscore.sbatch parts.txt costs.txt scorecost @scorecost.opt
#
# The tables (and options files) must be on storage that every node sees under the same path.
# Submitted again with the same arguments after a time-out or a lost node, it resumes: only the
# chunks that did not finish are scored (the job log is OUTFILE.joblog).
#
# PARTSCORE_LAUNCH=srun (default) starts the chunks on the nodes with srun, which needs no ssh
# between the nodes; PARTSCORE_LAUNCH=ssh uses ssh (allowed into one's own allocation on most
# clusters). PARTSCORE_CHUNK sets the chunk size (default 1M).
#SBATCH --job-name=partscore
#SBATCH --ntasks-per-node=1
#SBATCH --exclusive
#SBATCH --time=24:00:00
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: sbatch partscore.sbatch PARTFILE OUTFILE PROGRAM [OPTIONS...]" >&2
  exit 2
fi
partfile=$1 outfile=$2
shift 2
here=$(cd "$(dirname "$(scontrol show job "$SLURM_JOB_ID" | sed -n 's/^ *Command=//p' | cut -d' ' -f1)")" 2>/dev/null && pwd || pwd)
launch=${PARTSCORE_LAUNCH:-srun}
# Installed, this script is in share/partscore/examples/slurm: partscore-parallel is in bin/ of
# the same installation; else it is taken from the PATH.
pp=$here/../../../../bin/partscore-parallel
[ -x "$pp" ] || pp=partscore-parallel

# One sshlogin per node of the allocation. With srun, the "ssh command" is srun-ssh beside this
# script, which runs GNU parallel's remote command as a job step on that node.
logins=()
for node in $(scontrol show hostnames "$SLURM_JOB_NODELIST"); do
  case $launch in
    srun) logins+=("$here/srun-ssh $node") ;;
    ssh) logins+=("$node") ;;
    *) echo "PARTSCORE_LAUNCH must be srun or ssh, not $launch" >&2; exit 2 ;;
  esac
done
sshlogins=$(IFS=,; echo "${logins[*]}")

exec "$pp" -S "$sshlogins" --chunk "${PARTSCORE_CHUNK:-1M}" \
  --joblog "$outfile.joblog" --resume --partfile "$partfile" --outfile "$outfile" \
  -- "$@"
