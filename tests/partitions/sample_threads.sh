#!/usr/bin/env bash
# sample_threads.sh PROGRAM EXAMPLE WORK
# Samples of the bundled example, several batches of the threads long: the same file on 1, 3
# and 8 threads, every line passes check, no line twice, the sizes within the bounds asked for.
set -euo pipefail
program=$1 example=$2 work=$3
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
rm -rf "$work" && mkdir -p "$work"
world=(--compexfile="$example/compex.txt" --needfile="$example/need.txt")
for threads in 1 3 8; do
  PARTSCORE_THREADS=$threads "$program" sample "${world[@]}" --count=5000 --seed=9 \
    --min-size=25 --max-size=35 --outfile="$work/$threads.txt"
done
cmp "$work/1.txt" "$work/3.txt" || fail "3 threads differ from 1"
cmp "$work/1.txt" "$work/8.txt" || fail "8 threads differ from 1"
[ "$(wc -l <"$work/1.txt")" -eq 5000 ] || fail "not 5000 lines"
[ "$(sort -u "$work/1.txt" | wc -l)" -eq 5000 ] || fail "a line twice"
awk 'NF < 25 || NF > 35 { bad = 1 } END { exit bad }' "$work/1.txt" || fail "a size out of bounds"
report=$("$program" check "${world[@]}" --partfile="$work/1.txt" 2>&1) || fail "check: $report"
[ "$report" = "partscore-partitions: 0 of 5000 lines are not partitions of the 79 items" ] ||
  fail "check: $report"
echo "5000 partitions, the same on 1, 3 and 8 threads, all pass check"
