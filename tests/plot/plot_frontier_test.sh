#!/usr/bin/env bash
# plot_frontier_test.sh SOURCE BINDIR SCORECOMPLEXITY SCORECOST WORK
# tools/plot-frontier as a user runs it, without Octave: on the bundled example's results it
# writes the picture and the frontier's line numbers; bad calls fail with a message and write
# nothing. The exact scores' proven column reaches the table. BINDIR holds partscore-frontier
# (put first on the PATH).
set -euo pipefail
source=$1 bindir=$2 scorecomplexity=$3 scorecost=$4 work=$5
plot=$work/tools/plot-frontier
export PATH=$bindir:$PATH

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# png_size FILE: "width height" from the PNG header.
png_size() {
  local b
  read -ra b < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3])) $(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

rm -rf "$work"
mkdir -p "$work/tools"
# A copy of the script, away from any build tree beside it, finds the program on the PATH.
cp "$source"/tools/plot-frontier "$work/tools"
cp "$source"/examples/small/* "$work"
cd "$work"
"$scorecomplexity" @scorecomplexity.opt
"$scorecost" @scorecost.opt

out=$("$plot" complexity.out cost.out "my plot.png")
[ "$out" = "plot-frontier: wrote my plot.png and my plot.frontier.txt (7 on the frontier)" ] ||
  fail "unexpected output: $out"
[ "$(cat "my plot.frontier.txt")" = "$(printf '%s\n' 5 6 10 11 16 19 20)" ] ||
  fail "frontier lines: $(tr '\n' ' ' <"my plot.frontier.txt")"
head -c 8 "my plot.png" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' || fail "not a PNG"
[ "$(png_size "my plot.png")" = "800 550" ] || fail "PNG size $(png_size "my plot.png")"

# Bad calls: status and message, and no picture.
set +e
"$plot" complexity.out >/dev/null 2>err.txt
[ $? -eq 2 ] && grep -q '^usage: plot-frontier COMPLEXITY-RESULT COST-RESULT OUT.png$' err.txt ||
  fail "usage: $(cat err.txt)"
"$plot" complexity.out missing.out bad.png >/dev/null 2>err.txt
[ $? -eq 1 ] && grep -q '^partscore-frontier: cannot read --cost file missing.out: ' err.txt ||
  fail "missing: $(cat err.txt)"
head -n 3 cost.out >short.out
"$plot" complexity.out short.out bad.png >/dev/null 2>err.txt
[ $? -eq 1 ] && grep -q 'short.out ends after line 3, but complexity.out goes on to line 20' err.txt ||
  fail "short: $(cat err.txt)"
set -e
[ ! -e bad.png ] && [ ! -e bad.frontier.txt ] || fail "a failed call left files"
# Another format by the name's ending.
out=$("$plot" complexity.out cost.out plane.svg)
[ "$out" = "plot-frontier: wrote plane.svg and plane.frontier.txt (7 on the frontier)" ] ||
  fail "unexpected output: $out"
# The exact scores' third column carried through to the table's last column, proven.
"$scorecomplexity" @scorecomplexity.opt --exact=1 --outfile=exact.out 2>/dev/null
partscore-frontier --complexity=exact.out --cost=cost.out --outfile=exact.tsv
[ "$(head -n 1 exact.tsv | awk -F'\t' '{ print $NF, NF }')" = "proven 11" ] ||
  fail "no proven column: $(head -n 1 exact.tsv)"
[ "$(awk -F'\t' 'NR > 1 && NF == 11 && ($11 == 0 || $11 == 1)' exact.tsv | wc -l)" -eq 20 ] ||
  fail "proven values: $(cut -f11 exact.tsv | tr '\n' ' ')"
# Nothing on standard error when all goes well.
"$plot" complexity.out cost.out again.png >/dev/null 2>err.txt
[ ! -s err.txt ] || fail "standard error: $(cat err.txt)"
# In a source tree where only tools/run-example has built, the script finds its build there,
# without the program on the PATH.
mkdir -p tree/tools tree/build/example/frontier
cp "$source"/tools/plot-frontier tree/tools
ln -s "$bindir/partscore-frontier" tree/build/example/frontier/partscore-frontier
out=$(PATH=${PATH#"$bindir":} tree/tools/plot-frontier complexity.out cost.out tree.png 2>&1) || true
[ "$out" = "plot-frontier: wrote tree.png and tree.frontier.txt (7 on the frontier)" ] ||
  fail "the example's build not found: $out"
echo "plot-frontier: all checks passed"
