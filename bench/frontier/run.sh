#!/usr/bin/env bash
# partscore-frontier on 10,000,000 rows (or --rows N) beside the Octave route through the
# dominancecount plug-in on the same data: rows a second and peak memory a row of the table
# from plain and gzip files (the same table written from both), of the frontier alone and of
# the picture; then the same columns read into Octave and counted by dominancecount. Prints
# the core count and load first.
#
#   bench/frontier/run.sh [--rows N] [BUILD_DIR]    builds what it needs in BUILD_DIR
#                                                   (default build/release) and runs
#   bench/frontier/run.sh --no-build [--rows N] PARTSCORE-FRONTIER MEXDIR WORK
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rows=10000000
if [ "${1:-}" = "--no-build" ]; then
  shift
  if [ "${1:-}" = "--rows" ]; then rows=$2; shift 2; fi
  frontier=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") mexdir=$(cd "$2" && pwd) work=$3
else
  if [ "${1:-}" = "--rows" ]; then rows=$2; shift 2; fi
  build=${1:-$root/build/release}
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j6 --target partscore-frontier >/dev/null
  cmake --build "$build" -j6 --target dominancecount_mex >/dev/null 2>&1 || true
  frontier=$build/frontier/partscore-frontier mexdir=$build/mex work=$build/bench/frontier/work
fi
mkdir -p "$work"
cd "$work"
echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"

# Result files as the two programs write them: complexities 10 to 8,000 with sizes, 1% of them
# 999999; costs with six decimals, falling with the complexity, 0.1% of them nan.
if [ ! -s "cx-$rows.txt" ] || [ ! -s "co-$rows.txt" ]; then
  awk -v n="$rows" -v cx="cx-$rows.txt" -v co="co-$rows.txt" 'BEGIN { srand(5)
    for (i = 0; i < n; i++) {
      s = int(rand() * 40) + 1; c = int(s * 10 + rand() * 8000)
      if (rand() < 0.01) c = 999999
      printf "%d %d\n", c, s > cx
      if (rand() < 0.001) print "nan" > co; else printf "%.6f\n", 0.5 + 3 * exp(-c / 1500) + rand() * 2 > co
    } }'
  gzip -c "cx-$rows.txt" >"cx-$rows.txt.gz"
  gzip -c "co-$rows.txt" >"co-$rows.txt.gz"
fi
: >empty-cx.txt
: >empty-co.txt

# run LABEL ARGS...: the best wall time of three runs and the peak memory of the last.
run() {
  local label=$1 best= ms kb
  shift
  for _ in 1 2 3; do
    local start
    start=$(date +%s%N)
    /usr/bin/time -f %M -o time.txt "$frontier" "$@"
    ms=$((($(date +%s%N) - start) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  kb=$(cat time.txt)
  local rate=-
  [ "$label" = "empty files" ] || rate=$(awk -v r="$rows" -v ms="$best" 'BEGIN { printf "%d", r / (ms / 1000) }')
  printf '%-34s %7d.%03d s %12s rows/s %7d MB peak\n' "$label" $((best / 1000)) $((best % 1000)) \
    "$rate" $((kb / 1024))
  last_kb=$kb
}

run "empty files" --complexity=empty-cx.txt --cost=empty-co.txt --outfile=/dev/null
base_kb=$last_kb
run "table, plain files" --complexity="cx-$rows.txt" --cost="co-$rows.txt" --outfile=table.tsv
table_kb=$last_kb
echo "memory a row: $(((table_kb - base_kb) * 1024 / rows)) bytes above an empty run"
# The counting of the sizes, the distances and the printing run on threads: on one of them.
PARTSCORE_THREADS=1 run "table, one thread" --complexity="cx-$rows.txt" --cost="co-$rows.txt" \
  --outfile=table1.tsv
cmp -s table.tsv table1.tsv || echo "the table on one thread differs" >&2
run "table, gzip files" --complexity="cx-$rows.txt.gz" --cost="co-$rows.txt.gz" \
  --outfile=table-gz.tsv
cmp -s table.tsv table-gz.tsv || { echo "the gzip files gave another table" >&2; exit 1; }
run "frontier only" --complexity="cx-$rows.txt" --cost="co-$rows.txt" --outfile=front.tsv \
  --frontier-only
run "table and PNG picture" --complexity="cx-$rows.txt" --cost="co-$rows.txt" \
  --outfile=/dev/null --plot=frontier.png
echo "frontier rows: $(($(wc -l <front.tsv) - 1))"

if [ -e "$mexdir/dominancecount.mex" ] && command -v octave-cli >/dev/null; then
  # The Octave route on the same files: read both columns, count, take the frontier.
  octave-cli --no-gui --norc --no-history --quiet --eval "
    addpath('$mexdir');
    t = tic; fid = fopen('cx-$rows.txt'); r = fscanf(fid, '%f %f', [2 Inf])'; fclose(fid);
    fid = fopen('co-$rows.txt'); y = str2double(strsplit(fileread('co-$rows.txt'), '\n'))';
    fclose(fid); y = y(1:size(r, 1)); read = toc(t);
    x = r(:, 1); x(x == 999999) = NaN; y(~isfinite(y)) = NaN;
    t = tic; evalc('c = dominancecount(x, y);'); counted = toc(t);
    f = find(c == 0 & ~isnan(x) & ~isnan(y));
    printf('%-34s %11.3f s %12d rows/s\n', 'Octave: reading both files', read, round($rows / read));
    printf('%-34s %11.3f s %12d rows/s\n', 'Octave: dominancecount', counted, round($rows / counted));
    printf('%-34s %11.3f s %12d rows/s\n', 'Octave: whole route', read + counted, ...
           round($rows / (read + counted)));
    printf('frontier rows (Octave): %d\n', numel(f));
  " 2>&1 | grep -v 'ignoring const execution_exception'
else
  echo "(no dominancecount.mex in $mexdir or no octave-cli: the Octave route is not run)"
fi
