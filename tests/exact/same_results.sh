#!/usr/bin/env bash
# scorecomplexity --exact=1 as a process on a generated world: the same result file on one
# worker thread and on several, with nodes enough and with so few that lines stay unproven, and
# through partscore-parallel (which passes the options on unchanged) in chunks, with one summary
# of the lines not proven.
#
#   same_results.sh SCORECOMPLEXITY GENWORLD DIR [PARTSCORE_PARALLEL]
set -euo pipefail
scorer=$1 genworld=$2 dir=$3 pp=${4:-}
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
"$genworld" --dir world --concepts 20000 --partitions 300 --min-part 2 --max-part 12 --seed 5 \
  >/dev/null
cd world
for nodes in 1000000 10; do
  PARTSCORE_THREADS=1 "$scorer" @scorecomplexity.opt --exact=1 --exactnodes=$nodes \
    --outfile=one.$nodes 2>one.$nodes.err
  PARTSCORE_THREADS=4 "$scorer" @scorecomplexity.opt --exact=1 --exactnodes=$nodes \
    --outfile=four.$nodes 2>four.$nodes.err
  cmp one.$nodes four.$nodes || fail "--exactnodes=$nodes: threads give another file"
  cmp one.$nodes.err four.$nodes.err || fail "--exactnodes=$nodes: threads give other messages"
  awk 'NF != 3 || ($3 != 0 && $3 != 1) { exit 1 }' one.$nodes || fail "not three columns"
done
# Few nodes leave lines unproven, and no line above the default search's total.
PARTSCORE_THREADS=4 "$scorer" @scorecomplexity.opt --outfile=default 2>/dev/null
grep -q ' 0$' one.10 || fail "10 nodes prove every line: the case tests nothing"
paste -d' ' default one.10 one.1000000 | awk '
  $3 > $1 || $6 > $3 || $2 != $4 || $2 != $7 { print "line " NR ": " $0; bad = 1 }
  $9 == 1 && $8 == 1 && $3 != $6 { print "line " NR ": two proven totals: " $0; bad = 1 }
  END { exit bad }' || fail "totals out of order"
grep -qx "scorecomplexity: [0-9]* of 300 lines not proven (third column 0)" one.10.err ||
  fail "no summary: $(cat one.10.err)"
if [ -n "$pp" ] && [ -x "$pp" ] && command -v parallel >/dev/null; then
  "$pp" --chunk 2k --partfile partitions.txt --outfile chunks.10 -- "$scorer" \
    @scorecomplexity.opt --exact=1 --exactnodes=10 2>chunks.10.err
  cmp one.10 chunks.10 || fail "partscore-parallel gives another file"
  # One summary for the whole file, as a single run writes it.
  [ "$(grep -c 'not proven' chunks.10.err)" = 1 ] && grep -qxF "$(cat one.10.err)" chunks.10.err ||
    fail "partscore-parallel's summary: $(cat chunks.10.err)"
fi
echo ok
