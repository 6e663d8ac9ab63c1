#!/usr/bin/env bash
# Generates a full-size world (780,000 concepts, so 779,999 compex lines, and 100,000 partition
# lines) and runs the scorecost benchmark on it: loading, then 1,000,000 random partition lines of
# 4 to 30 categories through the main loop, then the cost formula alone. With the scorecost
# program at hand it also times one whole run of the program on the same files.
#
#   bench/cost/run.sh [BUILD_DIR]      builds genworld, bench_cost and scorecost in BUILD_DIR
#                                      (default build/release) and runs them
#   bench/cost/run.sh --no-build GENWORLD BENCH_COST WORLD_DIR [SCORECOST]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" = "--no-build" ]; then
  genworld=$2 bench=$3 world=$4 scorecost=${5:-}
else
  build=${1:-$root/build/release}
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j8 --target genworld bench_cost scorecost >/dev/null
  genworld=$build/tools/genworld bench=$build/bench/cost/bench_cost
  world=$build/bench/cost/world scorecost=$build/cost/scorecost
fi
"$genworld" --dir "$world" --concepts 780000 --partitions 100000 --seed 1
"$bench" --world "$world" --lines 1000000
if [ -n "$scorecost" ] && [ -x "$scorecost" ]; then
  scorecost=$(cd "$(dirname "$scorecost")" && pwd)/$(basename "$scorecost")
  cd "$world"
  start=$(date +%s%N)
  "$scorecost" --needfile=need.txt --compexfile=compex.txt --nhalf=40 \
    --partfile=bench-partitions.txt --outfile=bench-program.out
  ms=$((($(date +%s%N) - start) / 1000000))
  cmp -s bench-program.out bench-cost.out || { echo "scorecost and the benchmark disagree" >&2; exit 1; }
  printf 'scorecost program, whole run on the 1,000,000 lines: %d.%03d s\n' $((ms / 1000)) $((ms % 1000))
fi
