#!/usr/bin/env bash
# pictures_test.sh PARTSCORE-FRONTIER PICTURE-PROBE FIXTURE WORK
# The pictures of partscore-frontier on the bundled example's results: a PNG of 800 x 550
# pixels on a white ground with the points, the frontier and dark text in their colours, a
# well-formed SVG of the same size with the frontier's seven line numbers, a PDF, a logarithmic
# cost axis, no picture but a warning without any point, and one of many points; a failed
# drawing leaves no file and an older picture as it was.
set -euo pipefail
frontier=$1 probe=$2 fixture=$3 work=$4
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
rm -rf "$work"
mkdir -p "$work"
cp "$fixture"/example-*.txt "$work"
cd "$work"
example=(--complexity=example-complexity.txt --cost=example-cost.txt)

# colours FILE: "width height white frontier points dark" of a PNG.
colours() { "$probe" png "$1" ffffff cc401a 7389b3 000000; }

"$frontier" "${example[@]}" --outfile=table.tsv --plot=frontier.png 2>err.txt
[ ! -s err.txt ] || fail "standard error: $(cat err.txt)"
[ "$(wc -l <table.tsv)" -eq 21 ] || fail "the table is not written beside the picture"
read -r w h white front points dark < <(colours frontier.png)
[ "$w $h" = "800 550" ] || fail "PNG size $w x $h"
[ "$white" -gt $((800 * 550 / 2)) ] || fail "not mostly white: $white"
[ "$front" -gt 300 ] || fail "frontier colour: $front pixels"
[ "$points" -gt 100 ] || fail "point colour: $points pixels"
[ "$dark" -gt 1000 ] || fail "dark text and axes: $dark pixels"

"$frontier" "${example[@]}" --outfile=/dev/null --plot=frontier.svg
[ "$("$probe" svg frontier.svg)" = "svg 800 550" ] || fail "SVG: $("$probe" svg frontier.svg)"
for line in 5 6 10 11 16 19 20; do
  grep -q "<text>$line</text>" frontier.svg || fail "SVG without the label $line"
done
grep -q "rgb(204,  64,  26)" frontier.svg || fail "SVG without the frontier's colour"
grep -q "19 partitions, 7 on the frontier; left out: 1 without a complete derivation (999999)" \
  frontier.svg || fail "SVG title"

"$frontier" "${example[@]}" --outfile=/dev/null --plot=Frontier.PDF
[ "$(head -c 5 Frontier.PDF)" = "%PDF-" ] || fail "not a PDF"
tail -c 16 Frontier.PDF | grep -q '%%EOF' || fail "PDF not complete"

"$frontier" "${example[@]}" --outfile=/dev/null --plot=log.svg --logcost=1
grep -q "Cost (bits, logarithmic scale)" log.svg || fail "logarithmic axis not named"

# No point to draw: every partition without a derivation gives a warning and no picture.
printf '999999 3\n999999 4\n' >none-complexity.txt
printf '1.000000\n2.000000\n' >none-cost.txt
"$frontier" --complexity=none-complexity.txt --cost=none-cost.txt --outfile=/dev/null \
  --plot=none.png 2>err.txt
grep -q '^partscore-frontier: no row has both a complexity (none-complexity.txt) and a cost (none-cost.txt): no picture drawn$' err.txt ||
  fail "without points: $(cat err.txt)"
[ ! -e none.png ] || fail "a picture without points"

# Many points: thinned to the picture's grid, marks smaller, still every colour.
awk 'BEGIN { srand(3); for (i = 0; i < 120000; i++) {
  c = int(rand() * 400) + 10; printf "%d 5\n", c > "many-complexity.txt";
  printf "%.6f\n", 0.5 + 3 * exp(-c / 150) + rand() * 2 > "many-cost.txt" } }'
"$frontier" --complexity=many-complexity.txt --cost=many-cost.txt --outfile=/dev/null \
  --plot=many.png 2>err.txt
[ ! -s err.txt ] || fail "standard error with many points: $(cat err.txt)"
read -r w h white front points dark < <(colours many.png)
[ "$front" -gt 300 ] && [ "$points" -gt 10000 ] || fail "many points: $front $points"

# The picture's options, one a row: OPTIONS | FILE | a check of the picture gnuplot wrote
# (nothing on standard error for any). The attested rows are drawn in their own colour.
cp "$fixture"/attested.txt .
printf '%s\n' '19	O'"'"'Brien "Ring", & <co>' >>attested.txt
option_cases=(
  "--attested=attested.txt|att.png|[ \"\$(colours att.png | cut -d' ' -f1-2)\" = '800 550' ] && [ \"\$(\"\$probe\" png att.png 1b7837 | cut -d' ' -f3)\" -gt 150 ]"
  "--attested=attested.txt --frontier-style=points|points.png|[ \"\$(\"\$probe\" png points.png cc401a | cut -d' ' -f3)\" -gt 200 ]"
  "--color-by=size --attested=attested.txt|size.png|[ \"\$(\"\$probe\" png size.png 440154 | cut -d' ' -f3)\" -gt 100 ]"
  "--size=1200x700 --font-size=14|big.png|[ \"\$(colours big.png | cut -d' ' -f1-2)\" = '1200 700' ]"
  "--xlabel=Terms --ylabel=Bits --title=Kinship --attested=attested.txt|labels.svg|grep -q '>Terms<' labels.svg && grep -q '>Bits<' labels.svg && grep -q '>Kinship<' labels.svg"
  "--attested=attested.txt|titles.svg|grep -q '<title>line 5: Hawaiian-type (on the frontier)' titles.svg && grep -q '<title>line 19: O&apos;Brien &quot;Ring&quot;, &amp; &lt;co&gt; (on the frontier)' titles.svg && grep -q '<title>line 16 (frontier)' titles.svg && grep -q '<title>line 3: Eskimo-type' titles.svg && [ \"\$(grep -c '<title>line ' titles.svg)\" -eq 9 ]"
  "--size=6x4 --attested=attested.txt --color-by=size|small.pdf|grep -aq 'MediaBox \\[ *0 0 432 288 *\\]' small.pdf"
)
for row in "${option_cases[@]}"; do
  IFS='|' read -r options file check <<<"$row"
  # shellcheck disable=SC2086
  "$frontier" "${example[@]}" --outfile=/dev/null --plot="$file" $options 2>err.txt >/dev/null
  grep -q '^partscore-frontier: ' err.txt && ! grep -q 'attested systems among' err.txt &&
    fail "$options: $(cat err.txt)"
  grep -q 'gnuplot' err.txt && fail "$options: $(cat err.txt)"
  case $file in
  *.svg) [ "$("$probe" svg "$file" | cut -d' ' -f1)" = svg ] || fail "$options: SVG not well-formed" ;;
  *.pdf) [ "$(head -c 5 "$file")" = "%PDF-" ] || fail "$options: not a PDF" ;;
  esac
  eval "$check" || fail "$options: $check"
done

# A picture that cannot be written: status 1, a message, nothing left behind; an older
# picture stays as it was.
set +e
"$frontier" "${example[@]}" --outfile=/dev/null --plot=nodir/x.png 2>err.txt
status=$?
set -e
[ $status -eq 1 ] && grep -q '^partscore-frontier: cannot write nodir/x.png: ' err.txt ||
  fail "unwritable picture: $status $(cat err.txt)"
cp frontier.png before.png
mkdir -p fake
printf '#!/bin/sh\ncat >/dev/null\necho "broken gnuplot" >&2\nexit 3\n' >fake/gnuplot
chmod +x fake/gnuplot
set +e
PATH=$PWD/fake:$PATH "$frontier" "${example[@]}" --outfile=/dev/null --plot=frontier.png 2>err.txt
status=$?
set -e
[ $status -eq 1 ] || fail "failing gnuplot: status $status"
[ "$(cat err.txt)" = "partscore-frontier: gnuplot failed drawing frontier.png (status 3):
broken gnuplot" ] || fail "failing gnuplot: $(cat err.txt)"
cmp -s before.png frontier.png || fail "a failed drawing changed the older picture"
! compgen -G "*partscore-frontier*" >/dev/null || fail "temporary files left: $(ls -A)"
echo "pictures: all checks passed"
