#!/usr/bin/env bash
# Generates two full-size worlds (780,000 concepts, 2 to 8 derivations each, 2,000 partition
# lines of 4 to 30 concepts) and runs the scorecomplexity benchmark on them:
#   - the default world: loading, peak memory, and the search;
#   - the hard world (--leaves 260 --dead-ends 0: fewer derivations without components, no
#     concepts without derivations), on which most lines spend the whole budget of the first
#     pass: the search, reported first.
# Then whole processes, one thread, pinned to one CPU (PIN, default the last CPU this script may
# use): scorecomplexity against the plain recursion (reference_scorer_tool) on each world, RUNS
# (default 7) runs each in turn after one warm-up, the median of each and the median of the
# pairwise ratios, each with its spread [lowest-highest]; both result files must be equal.
#
#   bench/scorer/run.sh [BUILD_DIR]      builds what it needs in BUILD_DIR (default
#                                        build/release) and runs it
#   bench/scorer/run.sh --no-build GENWORLD BENCH_SCORER SCORECOMPLEXITY REFERENCE WORLD_DIR
#                                        REFERENCE may be "-": no whole-process figures
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" = "--no-build" ]; then
  genworld=$2 bench=$3 scorer=$4 reference=$5 world=$6
else
  build=${1:-$root/build/release}
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j6 --target genworld bench_scorer scorecomplexity >/dev/null
  reference=-
  if cmake --build "$build" -j6 --target reference_scorer_tool >/dev/null 2>&1; then
    reference=$build/tests/scorer/reference_scorer_tool
  fi
  genworld=$build/tools/genworld bench=$build/bench/scorer/bench_scorer
  scorer=$build/scorer/scorecomplexity world=$build/bench/scorer/world
fi
runs=${RUNS:-7}
pin=${PIN:-$(taskset -pc $$ | sed 's/.*: //; s/.*[,-]//')}
shape=(--concepts 780000 --partitions 2000 --min-part 4 --max-part 30 --min-der 2 --max-der 8
  --seed 1)
start=$(date +%s%N)
"$genworld" --dir "$world/default" "${shape[@]}"
"$genworld" --dir "$world/hard" "${shape[@]}" --leaves 260 --dead-ends 0
ms=$((($(date +%s%N) - start) / 1000000))
printf 'generated both worlds in %d.%03d s (%s)\n' $((ms / 1000)) $((ms % 1000)) \
  "$(du -sh "$world" | cut -f1)"
"$bench" --world "$world/default" --hard "$world/hard"

[ "$reference" != - ] || exit 0
# ms COMMAND...: wall milliseconds of one run of the command, pinned, its output thrown away.
ms() {
  local t0
  t0=$(date +%s%N)
  taskset -c "$pin" "$@" >/dev/null
  echo $((($(date +%s%N) - t0) / 1000000))
}
# spread SCALE: "median [lowest-highest]" of the numbers on standard input, each divided by SCALE.
spread() {
  sort -g | awk -v s="$1" '{ v[NR] = $1 / s } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f [%.3f-%.3f]", m, v[1], v[NR] }'
}
echo "whole processes, one thread, pinned to CPU $pin, median [lowest-highest] of $runs runs in" \
  "turn; $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '  %-8s %22s %22s %22s\n' world "scorecomplexity s" "plain recursion s" speed-up
for name in hard default; do
  w=$world/$name
  files=("$w/enumind.txt" "$w/cxc.txt" "$w/dep.txt" "$w/cx.txt" "$w/rmat.txt")
  run_scorer() {
    PARTSCORE_THREADS=1 ms "$scorer" --enumindfile="${files[0]}" --cxcfile="${files[1]}" \
      --depfile="${files[2]}" --cxfile="${files[3]}" --rmatfile="${files[4]}" \
      --partfile="$w/partitions.txt" --outfile="$w/scorer.out"
  }
  run_plain() { ms "$reference" "${files[@]}" "$w/partitions.txt" "$w/plain.out" 10000 1; }
  run_scorer >/dev/null
  run_plain >/dev/null
  a=() b=() r=()
  for ((k = 0; k < runs; k++)); do
    a+=("$(run_scorer)")
    b+=("$(run_plain)")
    r+=("$(awk -v a="${a[k]}" -v b="${b[k]}" 'BEGIN { printf "%.4f", b / a }')")
  done
  cmp -s "$w/scorer.out" "$w/plain.out" || { echo "results differ on the $name world" >&2; exit 1; }
  printf '  %-8s %22s %22s %22s\n' "$name" "$(printf '%s\n' "${a[@]}" | spread 1000)" \
    "$(printf '%s\n' "${b[@]}" | spread 1000)" "$(printf '%s\n' "${r[@]}" | spread 1)x"
done
echo "  (load average after: $(cut -d' ' -f1-3 /proc/loadavg))"
