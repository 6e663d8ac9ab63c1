#!/usr/bin/env bash
# Generates a full-size world (780,000 concepts, 2 to 8 derivations each, 2,000 partition lines
# of 4 to 30 concepts) and runs the scorecomplexity benchmark on it.
#
#   bench/scorer/run.sh [BUILD_DIR]      builds genworld and bench_scorer in BUILD_DIR
#                                        (default build/release) and runs them
#   bench/scorer/run.sh --no-build GENWORLD BENCH_SCORER WORLD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" = "--no-build" ]; then
  genworld=$2 bench=$3 world=$4
else
  build=${1:-$root/build/release}
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j8 --target genworld bench_scorer >/dev/null
  genworld=$build/tools/genworld bench=$build/bench/scorer/bench_scorer
  world=$build/bench/scorer/world
fi
start=$(date +%s%N)
"$genworld" --dir "$world" --concepts 780000 --partitions 2000 --min-part 4 --max-part 30 \
  --min-der 2 --max-der 8 --seed 1
ms=$((($(date +%s%N) - start) / 1000000))
printf 'generated the world in %d.%03d s (%s)\n' $((ms / 1000)) $((ms % 1000)) "$(du -sh "$world" | cut -f1)"
"$bench" --world "$world"
