#!/usr/bin/env bash
# Lines a second of both programs on 1, 2, 4, 8 and all worker threads, on a full-size world
# (780,000 concepts): scorecomplexity on 2,000 lines of 4 to 30 concepts, its search part alone
# (the whole run less a run that only loads the tables), and scorecost on 1,000,000 lines.
#
#   bench/pipeline/run.sh [BUILD_DIR]     builds genworld and both programs in BUILD_DIR
#                                         (default build/release) and runs them
#   bench/pipeline/run.sh --no-build GENWORLD SCORECOMPLEXITY SCORECOST WORLD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" = "--no-build" ]; then
  genworld=$2 complexity=$3 cost=$4 world=$5
else
  build=${1:-$root/build/release}
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j8 --target genworld scorecomplexity scorecost >/dev/null
  genworld=$build/tools/genworld complexity=$build/scorer/scorecomplexity
  cost=$build/cost/scorecost world=$build/bench/pipeline/world
fi
for exe in "$genworld" "$complexity" "$cost"; do
  [ "${exe#/}" != "$exe" ] || { echo "give absolute paths" >&2; exit 1; }
done
if [ ! -f "$world/cost-lines.txt" ]; then
  "$genworld" --dir "$world" --concepts 780000 --partitions 2000 --min-part 4 --max-part 30 \
    --min-der 2 --max-der 8 --seed 1 >/dev/null
  for _ in $(seq 500); do cat "$world/partitions.txt"; done >"$world/cost-lines.txt"
  echo A >"$world/none.txt"
fi
cd "$world"
cpus=$(nproc)
echo "CPUs: $cpus (nproc), $(grep -c ^processor /proc/cpuinfo) on the machine"

# seconds COMMAND...: wall time of one run, in seconds with three decimals.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000))" | awk '{printf "%.3f", $1 / 1000}'
}
rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.0f", (s > 0 ? n / s : 0) }'; }

threads_list="1 2 4 8 $cpus"
printf '%-8s %-34s %-34s %s\n' threads "scorecomplexity run (load)" "search part: lines/s (speed-up)" \
  "scorecost 1,000,000 lines: lines/s (speed-up)"
base_search= base_cost=
for t in $threads_list; do
  export PARTSCORE_THREADS=$t
  load=$(seconds "$complexity" @scorecomplexity.opt --partfile=none.txt --outfile=none.out)
  whole=$(seconds "$complexity" @scorecomplexity.opt --outfile=complexity.$t.out)
  search=$(awk -v a="$whole" -v b="$load" 'BEGIN { printf "%.3f", a - b }')
  srate=$(rate 2000 "$search")
  cload=$(seconds "$cost" @scorecost.opt --partfile=none.txt --outfile=none.out)
  cwhole=$(seconds "$cost" @scorecost.opt --partfile=cost-lines.txt --outfile=cost.$t.out)
  crate=$(rate 1000000 "$(awk -v a="$cwhole" -v b="$cload" 'BEGIN { print a - b }')")
  : "${base_search:=$srate}" "${base_cost:=$crate}"
  printf '%-8s %-34s %-34s %s\n' "$t" "$whole s ($load s)" \
    "$srate ($(awk -v a="$srate" -v b="$base_search" 'BEGIN { printf "%.2fx", a / b }'))" \
    "$crate ($(awk -v a="$crate" -v b="$base_cost" 'BEGIN { printf "%.2fx", a / b }'), run $cwhole s, load $cload s)"
  cmp -s complexity.1.out "complexity.$t.out" || { echo "results differ at $t threads" >&2; exit 1; }
  cmp -s cost.1.out "cost.$t.out" || { echo "costs differ at $t threads" >&2; exit 1; }
done
