#!/usr/bin/env bash
# Throughput of scorecomplexity and scorecost on full-size generated worlds, run as the programs
# run, with PARTSCORE_THREADS=N for 1, 2, 4, 8 threads and every core:
#   - scorecomplexity on 780,000 concepts (2 to 8 derivations each) and 2,000 partition lines of
#     4 to 30 concepts at the default nsearch: load time (a run with an empty partition file),
#     search time (a whole run less the load), lines a second and peak memory (maximum
#     resident size);
#   - the plain recursive form of the search on the same lines, one core (bench_scorer);
#   - scorecost on 1,000,000 partition lines of the same size of world: the same figures.
# Every figure is the best of REPEAT runs (default 3); the result files of every thread count
# must equal those of one thread.
#
#   bench/throughput.sh [BUILD_DIR]    builds what it needs in BUILD_DIR (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
repeat=${REPEAT:-3}
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j8 --target genworld scorecomplexity scorecost bench_scorer >/dev/null
genworld=$build/tools/genworld
scorer=$build/scorer/scorecomplexity
coster=$build/cost/scorecost
bench=$build/bench/scorer/bench_scorer
work=$build/bench/throughput
mkdir -p "$work"

cores=$(nproc)
threads="1 2 4 8"
case " $threads " in *" $cores "*) ;; *) threads="$threads $cores" ;; esac

# Best wall time and largest peak resident size of REPEAT runs of a command, as "seconds kB".
best_of() {
  local best="" peak=0 t m
  for ((k = 0; k < repeat; k++)); do
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null
    read -r t m <"$work/time.txt"
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    ((m > peak)) && peak=$m
  done
  echo "$best $peak"
}

# One table row per thread count: load, the rest, lines a second, speed-up, peak memory.
# run_rows NAME LINES DIR -- COMMAND... ; the command reads $part and writes $out.
run_rows() {
  local name=$1 lines=$2 dir=$3
  shift 4
  local one="" first=""
  printf '  %-8s %9s %9s %12s %9s %9s\n' threads "load s" "${name} s" "lines/s" speed-up "peak MB"
  for n in $threads; do
    local load whole peak
    read -r load _ < <(cd "$dir" && export PARTSCORE_THREADS=$n &&
      best_of "$@" --partfile=empty.txt --outfile=empty.out)
    read -r whole peak < <(cd "$dir" && export PARTSCORE_THREADS=$n &&
      best_of "$@" --partfile=lines.txt --outfile="threads-$n.out")
    if [ -z "$first" ]; then
      first=$dir/threads-$n.out
    elif ! cmp -s "$first" "$dir/threads-$n.out"; then
      echo "  results at $n threads differ from those at one thread" >&2
      exit 1
    fi
    local rest
    rest=$(awk -v a="$whole" -v b="$load" 'BEGIN { r = a - b; printf "%.3f", (r > 0.001 ? r : 0.001) }')
    [ -z "$one" ] && one=$rest
    awk -v n="$n" -v l="$load" -v r="$rest" -v lines="$lines" -v one="$one" -v p="$peak" \
      'BEGIN { printf "  %-8s %9.3f %9.3f %12.0f %8.2fx %9.1f\n", n, l, r, lines / r, one / r, p / 1024 }'
  done
}

echo "cores: $cores (CPUs this process may run on; $(nproc --all) on the machine)"
echo

# scorecomplexity
cw=$work/complexity
"$genworld" --dir "$cw" --concepts 780000 --partitions 2000 --min-part 4 --max-part 30 \
  --min-der 2 --max-der 8 --seed 1 >/dev/null
: >"$cw/empty.txt"
cp "$cw/partitions.txt" "$cw/lines.txt"
clines=$(wc -l <"$cw/lines.txt")
echo "scorecomplexity: 780,000 concepts, $clines partition lines of 4 to 30 concepts, nsearch 10000"
run_rows search "$clines" "$cw" -- "$scorer" --enumindfile=enumind.txt --cxcfile=cxc.txt \
  --depfile=dep.txt --cxfile=cx.txt --rmatfile=rmat.txt
echo
echo "the search alone in one process, one thread, against the plain recursion:"
"$bench" --world "$cw" --search-only --search-repeat "$repeat" | sed 's/^/  /'
echo

# scorecost
sw=$work/cost
"$genworld" --dir "$sw" --concepts 780000 --partitions 100000 --seed 1 >/dev/null
: >"$sw/empty.txt"
for ((k = 0; k < 10; k++)); do cat "$sw/partitions.txt"; done >"$sw/lines.txt"
slines=$(wc -l <"$sw/lines.txt")
echo "scorecost: 780,000 categories, $slines partition lines"
run_rows cost "$slines" "$sw" -- "$coster" --needfile=need.txt --compexfile=compex.txt --nhalf=40
