#!/bin/bash
# The job-array variant: many partition files, one array task each, every task on its own node
# scoring its file with partscore-parallel on that node (one threaded program).
#
#   ls parts-*.txt >files.txt
#   sbatch --array=1-$(wc -l <files.txt) partscore-array.sbatch files.txt PROGRAM [OPTIONS...]
#
# Task i scores line i of the list, PARTFILE, into PARTFILE.out; resubmitted after a time-out,
# each task resumes where it stopped (job log PARTFILE.out.joblog).
#SBATCH --job-name=partscore-array
#SBATCH --nodes=1
#SBATCH --ntasks=1
#SBATCH --exclusive
#SBATCH --time=24:00:00
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: sbatch --array=1-N partscore-array.sbatch LIST PROGRAM [OPTIONS...]" >&2
  exit 2
fi
list=$1
shift
partfile=$(sed -n "${SLURM_ARRAY_TASK_ID}p" "$list")
[ -n "$partfile" ] || { echo "no line $SLURM_ARRAY_TASK_ID in $list" >&2; exit 2; }
outfile=$partfile.out
# Installed, this script is in share/partscore/examples/slurm: partscore-parallel is in bin/ of
# the same installation; else it is taken from the PATH.
here=$(cd "$(dirname "$(scontrol show job "$SLURM_JOB_ID" | sed -n 's/^ *Command=//p' | cut -d' ' -f1)")" 2>/dev/null && pwd || pwd)
pp=$here/../../../../bin/partscore-parallel
[ -x "$pp" ] || pp=partscore-parallel
if [ -f "$outfile" ] && [ ! -d "$outfile.joblog.chunks" ]; then
  exit 0  # done by an earlier submission
fi
exec "$pp" --chunk "${PARTSCORE_CHUNK:-1M}" --joblog "$outfile.joblog" \
  --resume --partfile "$partfile" --outfile "$outfile" -- "$@"
