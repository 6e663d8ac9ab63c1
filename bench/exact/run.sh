#!/usr/bin/env bash
# scorecomplexity --exact=1 beside the default search and beside the plain two-rule branch and
# bound (exact_baseline_tool: derivations in table order, the ready rule and the bound of each
# pending concept's cheapest derivation, started from the default result), on the bundled
# example and on two generated full-size worlds (780,000 concepts, 2,000 partition lines of 4 to
# 30 concepts; the hard one with --leaves 260 --dead-ends 0):
#   - one thread, pinned to one CPU (PIN, default the last CPU this script may use): whole
#     processes, and a run that only loads (an empty partition file), so that a search's time is
#     its run's less the load; the median of RUNS runs (default 3; RUNS_HARD, default 1, on the
#     hard world, where the runs take longest), taken in turn; the baseline once on each;
#   - all the CPUs this script may use: the default and the exact run, and how each scales;
#   - how much the default search's rules miss: the lines whose default total is above the
#     proven minimum, by how much (median and maximum, in per cent of the default total), and
#     the lines left unproven.
# NODES sets --exactnodes (default: the program's default, 1000000); BASELINE=0 leaves the
# baseline out.
#
#   bench/exact/run.sh [BUILD_DIR]      builds what it needs in BUILD_DIR (default
#                                       build/release) and runs it
#   bench/exact/run.sh --no-build GENWORLD SCORECOMPLEXITY BASELINE WORLD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" = "--no-build" ]; then
  genworld=$2 scorer=$3 baseline=$4 world=$5
else
  build=${1:-$root/build/release}
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j4 --target genworld scorecomplexity exact_baseline_tool >/dev/null
  genworld=$build/tools/genworld scorer=$build/scorer/scorecomplexity
  baseline=$build/bench/exact/exact_baseline_tool world=$build/bench/exact/world
fi
runs=${RUNS:-3} runs_hard=${RUNS_HARD:-1} nodes=${NODES:-1000000}
pin=${PIN:-$(taskset -pc $$ | sed 's/.*: //; s/.*[,-]//')}
shape=(--concepts 780000 --partitions 2000 --min-part 4 --max-part 30 --min-der 2 --max-der 8
  --seed 1)
mkdir -p "$world"
[ -f "$world/default/partitions.txt" ] || "$genworld" --dir "$world/default" "${shape[@]}" >/dev/null
[ -f "$world/hard/partitions.txt" ] ||
  "$genworld" --dir "$world/hard" "${shape[@]}" --leaves 260 --dead-ends 0 >/dev/null
rm -rf "$world/small"
cp -r "$root/examples/small" "$world/small"

echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); --exactnodes=$nodes"
# ms COMMAND...: wall milliseconds of one run of the command, its output thrown away.
ms() {
  local t0
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1
  echo $((($(date +%s%N) - t0) / 1000000))
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
secs() { awk -v m="$1" 'BEGIN { printf "%.2f", m / 1000 }'; }

# misses DEFAULT EXACT: lines, lines the default total is above the proven minimum, median and
# maximum of the difference in per cent of the default total, lines not proven.
misses() {
  paste -d' ' "$1" "$2" | awk '
    { ++n; if ($5 == 0) { ++open; next } }
    $1 > $3 { d[++k] = 100 * ($1 - $3) / $1 }
    END {
      m = 0; mx = 0
      if (k) {
        for (i = 1; i <= k; ++i) for (j = i + 1; j <= k; ++j) if (d[j] < d[i]) { t = d[i]; d[i] = d[j]; d[j] = t }
        m = k % 2 ? d[(k + 1) / 2] : (d[k / 2] + d[k / 2 + 1]) / 2; mx = d[k]
      }
      printf "%d lines: default above the proven minimum on %d (median %.1f %%, at most %.1f %%), %d not proven\n", n, k, m, mx, open
    }'
}

for name in small default hard; do
  w=$world/$name
  cd "$w"
  opts=(--enumindfile=enumind.txt --cxcfile=cxc.txt --depfile=dep.txt --cxfile=cx.txt
    --rmatfile=rmat.txt)
  : >empty.txt
  PARTSCORE_THREADS=1 "$scorer" "${opts[@]}" --partfile=partitions.txt --outfile=default.out 2>/dev/null
  n=$runs
  [ "$name" != hard ] || n=$runs_hard
  one=(env PARTSCORE_THREADS=1 taskset -c "$pin" "$scorer" "${opts[@]}")
  load=() def=() ex=()
  for _ in $(seq 1 "$n"); do
    load+=("$(ms "${one[@]}" --partfile=empty.txt --outfile=/dev/null)")
    def+=("$(ms "${one[@]}" --partfile=partitions.txt --outfile=/dev/null)")
    ex+=("$(ms "${one[@]}" --partfile=partitions.txt --outfile=exact.out --exact=1 --exactnodes="$nodes")")
  done
  l=$(printf '%s\n' "${load[@]}" | median) d=$(printf '%s\n' "${def[@]}" | median)
  e=$(printf '%s\n' "${ex[@]}" | median)
  echo "$name world, $(wc -l <partitions.txt) lines, one thread pinned to CPU $pin, median of $n:"
  echo "  load only $(secs "$l") s; default run $(secs "$d") s (search $(secs $((d - l))) s);" \
    "exact run $(secs "$e") s (search $(secs $((e - l))) s," \
    "$(awk -v a=$((e - l)) -v b=$((d - l)) 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }') x the default search)"
  echo "  exact: $(misses default.out exact.out)"
  if [ "${BASELINE:-1}" != 0 ]; then
    bt=(taskset -c "$pin" "$baseline" enumind.txt cxc.txt dep.txt cx.txt rmat.txt)
    bl=$(ms "${bt[@]}" empty.txt default.out /dev/null "$nodes")
    b=$(ms "${bt[@]}" partitions.txt default.out baseline.out "$nodes")
    echo "  plain two-rule branch and bound: search $(secs $((b - bl))) s" \
      "($(awk -v a=$((b - bl)) -v b=$((d - l)) 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }') x the default search)," \
      "$(misses default.out baseline.out)"
    paste -d' ' exact.out baseline.out | awk '$3 == 1 && $6 == 1 && $1 != $4 { bad = 1 } END { exit bad }' ||
      echo "  MISMATCH: a line proven by both with two totals"
  fi
  if [ "$name" != small ]; then
    all_l=$(ms env -u PARTSCORE_THREADS "$scorer" "${opts[@]}" --partfile=empty.txt --outfile=/dev/null)
    all_d=$(ms env -u PARTSCORE_THREADS "$scorer" "${opts[@]}" --partfile=partitions.txt --outfile=/dev/null)
    all_e=$(ms env -u PARTSCORE_THREADS "$scorer" "${opts[@]}" --partfile=partitions.txt --outfile=exact.all --exact=1 --exactnodes="$nodes")
    cmp -s exact.out exact.all || echo "  MISMATCH: all CPUs give another result file"
    echo "  all $(nproc) CPUs: default search $(secs $((all_d - all_l))) s" \
      "($(awk -v a=$((d - l)) -v b=$((all_d - all_l)) 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }') x faster than one thread)," \
      "exact search $(secs $((all_e - all_l))) s" \
      "($(awk -v a=$((e - l)) -v b=$((all_e - all_l)) 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }') x faster)"
  fi
done
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
