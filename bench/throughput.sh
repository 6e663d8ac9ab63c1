#!/usr/bin/env bash
# Throughput of scorecomplexity and scorecost on full-size generated worlds, run as the programs
# run, with PARTSCORE_THREADS=N for one thread and every core (THREADS="1 2 4 8 ..." for
# others), each pinned to N CPUs:
#   - scorecomplexity on 780,000 concepts (2 to 8 derivations each) and 2,000 partition lines of
#     4 to 30 concepts at the default nsearch; beside it the plain recursion over per-concept
#     arrays as a whole process (reference_scorer_tool, one thread);
#   - scorecost on 1,000,000 partition lines of the same size of world.
# Every row comes from REPEAT (default 5) pairs of runs in turn: a run that only loads (an empty
# partition file) and the whole run. Load is the median of the load-only runs, search (or cost)
# the median over the pairs of the whole run less its own load-only run, with the spread
# [lowest-highest]; lines a second come from that median, peak memory is the largest maximum
# resident size of the whole runs. The bare pass is a loop over the digits of the same table
# text that stores nothing (bench_scorer --bare), the practical limit of loading. The result
# files of every thread count must equal those of one thread, and the plain recursion's those of
# scorecomplexity. The tables are printed in Markdown.
#
#   bench/throughput.sh [BUILD_DIR]    builds what it needs in BUILD_DIR (default build/release)
#   REPEAT=7 THREADS="1 2 4 8 15" PIN=3 bench/throughput.sh   (PIN: the CPU of one thread)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
repeat=${REPEAT:-5}
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target genworld scorecomplexity scorecost bench_scorer >/dev/null
reference=-
if cmake --build "$build" -j4 --target reference_scorer_tool >/dev/null 2>&1; then
  reference=$build/tests/scorer/reference_scorer_tool
fi
genworld=$build/tools/genworld
scorer=$build/scorer/scorecomplexity
coster=$build/cost/scorecost
bench=$build/bench/scorer/bench_scorer
work=$build/bench/throughput
mkdir -p "$work"

# The CPUs this script may run on, one a line.
mapfile -t cpus < <(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ if (NF == 1) print $1; else for (i = $1; i <= $2; i++) print i }')
cores=${#cpus[@]}
threads=${THREADS:-1 $cores}
# N CPUs as a taskset list: PIN (default the last of those CPUs) for one, the last N for more.
pin=${PIN:-${cpus[-1]}}
pins() {
  local IFS=,
  if [ "$1" = 1 ]; then echo "$pin"; else echo "${cpus[*]: -$1}"; fi
}

# timed N COMMAND...: "seconds kB" of one run pinned to N CPUs, its output thrown away.
timed() {
  local n=$1
  shift
  local t0 t1
  t0=$(date +%s%N)
  taskset -c "$(pins "$n")" /usr/bin/time -f "%M" -o "$work/time.txt" "$@" >/dev/null
  t1=$(date +%s%N)
  echo "$(((t1 - t0) / 1000000)) $(cat "$work/time.txt")" | awk '{ printf "%.3f %s\n", $1 / 1000, $2 }'
}
# spread: "median lowest highest" of the numbers on standard input.
spread() {
  sort -g | awk '{ v[NR] = $1 } END {
    printf "%.3f %.3f %.3f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR] }'
}

# pairs N LOAD_DIR -- COMMAND...: REPEAT pairs in turn on N CPUs with PARTSCORE_THREADS=N, the
# command given the arguments that the functions load_args and whole_args N (set by the caller)
# print, one a line: an empty partition file, and the whole one. Prints "load search lo hi peak_kB".
pairs() {
  local n=$1 dir=$2
  shift 3
  local l=() s=() peak=0 tl tw mw la wa
  mapfile -t la < <(load_args)
  mapfile -t wa < <(whole_args "$n")
  (cd "$dir" && export PARTSCORE_THREADS=$n && timed "$n" "$@" "${la[@]}" >/dev/null)  # warm-up
  for ((k = 0; k < repeat; k++)); do
    read -r tl _ < <(cd "$dir" && export PARTSCORE_THREADS=$n && timed "$n" "$@" "${la[@]}")
    read -r tw mw < <(cd "$dir" && export PARTSCORE_THREADS=$n && timed "$n" "$@" "${wa[@]}")
    l+=("$tl")
    s+=("$(awk -v a="$tw" -v b="$tl" 'BEGIN { r = a - b; printf "%.3f", (r > 0.001 ? r : 0.001) }')")
    ((mw > peak)) && peak=$mw
  done
  local lm sm slo shi
  read -r lm _ _ < <(printf '%s\n' "${l[@]}" | spread)
  read -r sm slo shi < <(printf '%s\n' "${s[@]}" | spread)
  echo "$lm $sm $slo $shi $peak"
}

# table NAME LINES DIR OUT_PREFIX -- COMMAND...: the Markdown rows of every thread count.
table() {
  local name=$1 lines=$2 dir=$3 prefix=$4
  shift 5
  local one="" first=""
  echo "| threads | load s | $name s [spread] | lines/s | speed-up | peak MB |"
  echo "|---|---|---|---|---|---|"
  for n in $threads; do
    local lm sm slo shi peak
    read -r lm sm slo shi peak < <(pairs "$n" "$dir" -- "$@")
    local out=$dir/$prefix-$n.out
    if [ -z "$first" ]; then
      first=$out
    elif ! cmp -s "$first" "$out"; then
      echo "results at $n threads differ from those at one thread" >&2
      exit 1
    fi
    [ -z "$one" ] && one=$sm && one_search=$sm
    awk -v n="$n" -v l="$lm" -v s="$sm" -v lo="$slo" -v hi="$shi" -v lines="$lines" -v one="$one" \
      -v p="$peak" 'BEGIN { printf "| %s | %.3f | %.3f [%.3f-%.3f] | %.0f | %.2fx | %.0f |\n",
        n, l, s, lo, hi, lines / s, one / s, p / 1024 }'
  done
}

echo "cores: $cores (CPUs this script may run on; $(nproc --all) on the machine), load average" \
  "$(cut -d' ' -f1-3 /proc/loadavg); median of $repeat pairs of runs in turn, pinned"
echo

# scorecomplexity
cw=$work/complexity
"$genworld" --dir "$cw" --concepts 780000 --partitions 2000 --min-part 4 --max-part 30 \
  --min-der 2 --max-der 8 --seed 1 >/dev/null
: >"$cw/empty.txt"
clines=$(wc -l <"$cw/partitions.txt")
tables=(enumind.txt cxc.txt dep.txt cx.txt rmat.txt)
echo "scorecomplexity: 780,000 concepts, $clines partition lines of 4 to 30 concepts, nsearch 10000"
echo
load_args() { printf '%s\n' --partfile=empty.txt --outfile=empty.out; }
whole_args() { printf '%s\n' --partfile=partitions.txt --outfile="threads-$1.out"; }
table search "$clines" "$cw" threads -- "$scorer" --enumindfile=enumind.txt --cxcfile=cxc.txt \
  --depfile=dep.txt --cxfile=cx.txt --rmatfile=rmat.txt
if [ "$reference" != - ]; then
  load_args() { printf '%s\n' empty.txt plain-empty.out 10000 1; }
  whole_args() { printf '%s\n' partitions.txt plain.out 10000 1; }
  read -r lm sm slo shi peak < <(pairs 1 "$cw" -- "$reference" "${tables[@]}")
  cmp -s "$cw/plain.out" "$cw/threads-1.out" || { echo "the plain recursion differs" >&2; exit 1; }
  awk -v l="$lm" -v s="$sm" -v lo="$slo" -v hi="$shi" -v lines="$clines" -v p="$peak" \
    -v one="$one_search" 'BEGIN { printf "| plain recursion, 1 | %.3f | %.3f [%.3f-%.3f] | %.0f | %.2fx | %.0f |\n",
      l, s, lo, hi, lines / s, one / s, p / 1024 }'
fi
read -r bare bytes < <(cd "$cw" && "$bench" --bare enumind.txt cxc.txt dep.txt cx.txt cxc.txt rmat.txt)
awk -v t="$bare" -v b="$bytes" 'BEGIN {
  printf "| bare pass over the %.0f MB of table text, 1 | %.3f | | | | |\n", b / 1e6, t }'
echo

# scorecost
sw=$work/cost
"$genworld" --dir "$sw" --concepts 780000 --partitions 100000 --seed 1 >/dev/null
: >"$sw/empty.txt"
for ((k = 0; k < 10; k++)); do cat "$sw/partitions.txt"; done >"$sw/lines.txt"
slines=$(wc -l <"$sw/lines.txt")
echo "scorecost: 780,000 categories, $slines partition lines"
echo
load_args() { printf '%s\n' --partfile=empty.txt --outfile=empty.out; }
whole_args() { printf '%s\n' --partfile=lines.txt --outfile="threads-$1.out"; }
table cost "$slines" "$sw" threads -- "$coster" --needfile=need.txt --compexfile=compex.txt \
  --nhalf=40
read -r bare bytes < <(cd "$sw" && "$bench" --bare need.txt compex.txt)
awk -v t="$bare" -v b="$bytes" 'BEGIN {
  printf "| bare pass over the %.0f MB of table text, 1 | %.3f | | | | |\n", b / 1e6, t }'
read -r bare bytes < <(cd "$sw" && "$bench" --bare lines.txt)
awk -v t="$bare" -v b="$bytes" -v lines="$slines" 'BEGIN {
  printf "| bare pass over the %.0f MB of partition lines, 1 | | %.3f | %.0f | | |\n", b / 1e6, t,
    lines / t }'
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
