#!/usr/bin/env bash
# Times partscore-partitions beside scorecost on a generated world's compex file: sample makes
# N distinct partitions, scorecost scores those same lines, check reads them, each a whole run
# of its program, on one thread and on all cores. The three run in turn, round after round, so
# that a machine whose speed drifts slows them alike; the medians are printed with the cores
# and the load average.
#
#   bench/partitions/run.sh [BUILD_DIR]     builds genworld, partscore-partitions and scorecost
#                                           in BUILD_DIR (default build/release) and runs them
#   bench/partitions/run.sh --no-build GENWORLD PARTITIONS SCORECOST WORLD_DIR
# Environment: CONCEPTS (default 180000: 179,999 categories; 2000 gives 1,999), COUNT (default
# 200000 partitions), ROUNDS (default 5).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" = "--no-build" ]; then
  genworld=$2 partitions=$3 scorecost=$4 world=$5
else
  build=${1:-$root/build/release}
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j4 --target genworld partscore-partitions scorecost >/dev/null
  genworld=$build/tools/genworld partitions=$build/partitions/partscore-partitions
  scorecost=$build/cost/scorecost world=$build/bench/partitions/world
fi
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
genworld=$(absolute "$genworld") partitions=$(absolute "$partitions") scorecost=$(absolute "$scorecost")
concepts=${CONCEPTS:-180000} count=${COUNT:-200000} rounds=${ROUNDS:-5}
"$genworld" --dir "$world" --concepts "$concepts" --partitions 200 --seed 1
cd "$world"
tables=(--compexfile=compex.txt --needfile=need.txt)

# Milliseconds of one run of the command.
ms() {
  local start
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  echo $((($(date +%s%N) - start) / 1000000))
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cores=$(nproc)
echo "world: $((concepts - 1)) categories over $(wc -l <need.txt) items; $count partitions"
echo "cores: $cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for threads in 1 "$cores"; do
  export PARTSCORE_THREADS=$threads
  s=() c=() k=()
  for ((r = 0; r < rounds; ++r)); do
    s+=("$(ms "$partitions" sample "${tables[@]}" --count="$count" --seed=$((r + 1)) \
      --exclude=partitions.txt --outfile=sampled.txt)")
    c+=("$(ms "$scorecost" "${tables[@]}" --nhalf=40 --partfile=sampled.txt --outfile=cost.out)")
    k+=("$(ms "$partitions" check "${tables[@]}" --partfile=sampled.txt)")
  done
  [ "$(wc -l <sampled.txt)" -eq "$count" ] || { echo "sample made too few lines" >&2; exit 1; }
  "$partitions" check "${tables[@]}" --partfile=sampled.txt 2>/dev/null ||
    { echo "sampled lines fail check" >&2; exit 1; }
  ms_s=$(median "${s[@]}") ms_c=$(median "${c[@]}") ms_k=$(median "${k[@]}")
  printf '%2s thread(s): sample %5d ms   scorecost %5d ms   check %5d ms   (medians of %d)\n' \
    "$threads" "$ms_s" "$ms_c" "$ms_k" "$rounds"
  awk -v s="$ms_s" -v c="$ms_c" -v k="$ms_k" \
    'BEGIN { printf "            sample / scorecost %.2f   check / scorecost %.2f\n", s / c, k / c }'
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
