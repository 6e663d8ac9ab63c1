#!/usr/bin/env bash
# sample_threads.sh PROGRAM EXAMPLE WORK
# Samples of the bundled example, several batches of the threads long: the same file on 1, 3
# and 8 threads, every line passes check, no line twice, the sizes within the bounds asked for;
# and check's report and --fix file of those lines twice over (batches of its threads) the same
# on 1 and 8 threads.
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
cat "$work/1.txt" "$work/1.txt" >"$work/twice.txt"
for threads in 1 8; do
  PARTSCORE_THREADS=$threads "$program" check "${world[@]}" --partfile="$work/twice.txt" --fix=1 \
    --outfile="$work/fix$threads.txt" 2>"$work/check$threads.txt" || fail "check of twice.txt failed"
done
cmp "$work/check1.txt" "$work/check8.txt" || fail "check's messages differ on 8 threads"
cmp "$work/fix1.txt" "$work/1.txt" || fail "check --fix does not give the sampled lines back"
cmp "$work/fix1.txt" "$work/fix8.txt" || fail "check --fix differs on 8 threads"
[ "$(tail -1 "$work/check1.txt")" = "partscore-partitions: 5000 of 10000 lines repeat an earlier line" ] ||
  fail "check: $(tail -1 "$work/check1.txt")"
echo "5000 partitions, the same on 1, 3 and 8 threads, all pass check; check the same on 1 and 8"

