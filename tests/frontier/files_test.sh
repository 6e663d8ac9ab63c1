#!/usr/bin/env bash
# files_test.sh PARTSCORE-FRONTIER FIXTURE WORK
# The files partscore-frontier writes, one case a row of the table at the end: a picture named
# like the table, a failed picture, a folder that cannot take the picture and a write cut short
# by the file size limit each leave an older table byte for byte and no temporary file; a table
# or picture given as a link, a FIFO or a device is written through and stays what it was; a
# gnuplot that hangs is stopped at the bound, and a signal ends it, leaving no temporary file;
# extreme values give a picture whose script holds no inf; rows without both scores warn
# instead of drawing nothing. Every case runs in a folder of its own.
set -uo pipefail
frontier=$1 fixture=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
real_gnuplot=$(command -v gnuplot)
example=(--complexity=example-complexity.txt --cost=example-cost.txt)

# Fake gnuplots on the PATH of a case: one that fails, one that hangs without reading (its
# process id in gnuplot.pid), and one that keeps the script it is given (in script.gp) and
# hands it on to the real gnuplot.
make_fakes() {
  mkdir -p fail hang keep
  printf '#!/bin/sh\ncat >/dev/null\necho "broken gnuplot" >&2\nexit 3\n' >fail/gnuplot
  printf '#!/bin/sh\necho $$ >gnuplot.pid\nexec sleep 600\n' >hang/gnuplot
  printf '#!/bin/sh\ntee script.gp | exec %s "$@"\n' "$real_gnuplot" >keep/gnuplot
  chmod +x fail/gnuplot hang/gnuplot keep/gnuplot
}

problems=0
problem() {
  echo "FAIL [$case]: $*" >&2
  problems=$((problems + 1))
}
# expect STATUS MESSAGE-PATTERN: the run's status and standard error (grep -E; "" for empty).
expect() {
  [ "$status" -eq "$1" ] || problem "status $status, expected $1"
  if [ -z "$2" ]; then
    [ ! -s err.txt ] || problem "standard error: $(cat err.txt)"
  else
    grep -Eq -- "$2" err.txt || problem "standard error without /$2/: $(cat err.txt)"
  fi
}
run() {
  "$frontier" "$@" 2>err.txt
  status=$?
}
# The older table: made once, kept as old.tsv to compare with.
old_table() {
  printf 'an older table\n' >"$1"
  cp "$1" old.tsv
}
unchanged() { cmp -s "$1" old.tsv || problem "$1 changed"; }
no_temporaries() {
  local left
  left=$(find . -name '.partscore-frontier.*')
  [ -z "$left" ] || problem "temporary files left: $left"
}
# gone: the fake gnuplot has ended (a zombie not yet reaped by its new parent counts as ended).
gone() {
  local pid
  pid=$(cat gnuplot.pid 2>/dev/null) || { problem "the fake gnuplot never ran"; return; }
  for _ in $(seq 40); do
    kill -0 "$pid" 2>/dev/null || return 0
    case $(ps -o stat= -p "$pid") in Z*) return 0 ;; esac
    sleep 0.05
  done
  problem "gnuplot $pid still runs"
  kill "$pid"
}
# script_finite: the script gnuplot was given holds no infinity or NaN.
script_finite() {
  [ -s script.gp ] || problem "no script kept"
  ! grep -Eiq '(^|[^a-z])(inf|nan)([^a-z]|$)' script.gp || problem "script: $(grep -Ei 'inf|nan' script.gp | head -3)"
}
# points FILE COSTS...: a complexity and a cost file of one row per cost, complexities 10, 20...
points() {
  local name=$1 i=0
  shift
  : >"$name-complexity.txt"
  : >"$name-cost.txt"
  for c in "$@"; do
    i=$((i + 1))
    echo "$((i * 10)) $i" >>"$name-complexity.txt"
    echo "$c" >>"$name-cost.txt"
  done
}

case_same_name() {
  cp example-cost.txt keep.png
  run "${example[@]}" --outfile=same.png --plot=same.png
  expect 1 '^partscore-frontier: --plot names the same file as --outfile \(same.png\)$'
  [ ! -e same.png ] || problem "same.png written"
  old_table t.tsv
  ln -s t.tsv link.png
  run "${example[@]}" --outfile=t.tsv --plot=link.png
  expect 1 'same file as --outfile \(link.png\)'
  unchanged t.tsv
  run "${example[@]}" --outfile=t.tsv --plot=keep.png --cost=keep.png
  expect 1 '^partscore-frontier: --plot names the same file as --cost \(keep.png\)$'
}

case_failed_picture() {
  old_table t.tsv
  PATH=$PWD/fail:$PATH run "${example[@]}" --outfile=t.tsv --plot=p.png
  expect 1 '^partscore-frontier: gnuplot failed drawing p.png \(status 3\):$'
  unchanged t.tsv
  [ ! -e p.png ] || problem "p.png written"
  no_temporaries
}

case_picture_folder_missing() {
  old_table t.tsv
  run "${example[@]}" --outfile=t.tsv --plot=nodir/p.png
  expect 1 '^partscore-frontier: cannot write nodir/p.png: No such file or directory$'
  unchanged t.tsv
  no_temporaries
}

case_cut_write() {
  awk 'BEGIN { for (i = 0; i < 3000; i++) { print i, 5 > "big-complexity.txt";
    printf "%.6f\n", 1 + i / 3000 > "big-cost.txt" } }'
  old_table t.tsv
  # Blocks of 1024 bytes: the table needs about 80 kB.
  (ulimit -f 16 && exec "$frontier" --complexity=big-complexity.txt --cost=big-cost.txt \
    --outfile=t.tsv 2>err.txt)
  status=$?
  expect 1 '^partscore-frontier: cannot write t.tsv: File too large$'
  unchanged t.tsv
  no_temporaries
}

case_table_link() {
  mkdir -p sub
  old_table sub/target.tsv
  ln -s sub/target.tsv link.tsv
  run "${example[@]}" --outfile=link.tsv
  expect 0 ''
  [ -L link.tsv ] || problem "the link was replaced"
  [ "$(wc -l <sub/target.tsv)" -eq 21 ] || problem "the link's target not written"
}

case_picture_link() {
  mkdir -p sub
  printf 'older picture\n' >sub/target.png
  ln -s sub/target.png link.png
  ln -s missing.png dangling.png
  run "${example[@]}" --outfile=/dev/null --plot=link.png
  expect 0 ''
  [ -L link.png ] || problem "the link was replaced"
  head -c 4 sub/target.png | grep -q PNG || problem "the link's target is not the picture"
  run "${example[@]}" --outfile=/dev/null --plot=dangling.png
  expect 0 ''
  [ -L dangling.png ] && head -c 4 missing.png | grep -q PNG ||
    problem "a link to a missing file: the picture not at its target"
  no_temporaries
}

case_fifo() {
  mkfifo table.fifo picture.png
  timeout 60 cat table.fifo >got.tsv &
  local reader=$!
  timeout 60 cat picture.png >got.png &
  local picture_reader=$!
  run "${example[@]}" --outfile=table.fifo --plot=picture.png
  wait $reader $picture_reader
  expect 0 ''
  [ -p table.fifo ] && [ -p picture.png ] || problem "a FIFO was replaced"
  [ "$(wc -l <got.tsv)" -eq 21 ] || problem "the table did not come through the FIFO"
  head -c 4 got.png | grep -q PNG || problem "the picture did not come through the FIFO"
  no_temporaries
}

case_device() {
  if ! mknod device.png c 1 3 2>/dev/null; then
    echo "[$case] skipped: no device node can be made here"
    return
  fi
  run "${example[@]}" --outfile=/dev/null --plot=device.png
  expect 0 ''
  [ -c device.png ] || problem "the device was replaced"
  [ -c /dev/null ] || problem "/dev/null was replaced"
  no_temporaries
}

case_hang() {
  old_table t.tsv
  printf 'older picture\n' >p.png
  cp p.png old.png
  PATH=$PWD/hang:$PATH run "${example[@]}" --outfile=t.tsv --plot=p.png --plot-timeout=1
  expect 1 '^partscore-frontier: gnuplot did not finish drawing p.png within 1 s \(--plot-timeout\) and was stopped$'
  unchanged t.tsv
  cmp -s p.png old.png || problem "the older picture changed"
  gone
  no_temporaries
}

# signal NAME: the run is ended by the signal while gnuplot hangs.
signal_case() {
  old_table t.tsv
  set -m
  PATH=$PWD/hang:$PATH "$frontier" "${example[@]}" --outfile=t.tsv --plot=p.png 2>err.txt &
  local pid=$!
  set +m
  for _ in $(seq 100); do
    [ -s gnuplot.pid ] && break
    sleep 0.05
  done
  kill -s "$1" $pid
  wait $pid 2>/dev/null
  status=$?
  [ $status -eq $((128 + $(kill -l "$1"))) ] || problem "status $status after SIG$1"
  unchanged t.tsv
  [ ! -e p.png ] || problem "p.png written"
  gone
  no_temporaries
}
case_sigint() { signal_case INT; }
case_sigterm() { signal_case TERM; }
case_sighup() { signal_case HUP; }

case_extreme_values() {
  local rows=(
    "linear|--outfile=/dev/null|-1e308 1e308 0"
    "one huge value|--outfile=/dev/null|1e308 1e308"
    "near the smallest|--logcost=1|1e-308 1 1e308"
    "subnormal|--logcost=1|4.9e-324 2.5e-320"
    "tiny and huge|--logcost=1|1e-300 1.7976931348623157e308"
  )
  local row what option costs
  for row in "${rows[@]}"; do
    IFS='|' read -r what option costs <<<"$row"
    # shellcheck disable=SC2086
    points x $costs
    rm -f script.gp
    PATH=$PWD/keep:$PATH run --complexity=x-complexity.txt --cost=x-cost.txt \
      --outfile=/dev/null "$option" --plot=x.png
    expect 0 ''
    script_finite
    head -c 4 x.png | grep -q PNG || problem "$what: no picture"
  done
  # Complexities at the ends of the integer range, and many points thinned to the grid.
  printf -- '-2147483648 1\n2147483647 2\n0 3\n' >limits-complexity.txt
  printf '1.5\n0.5\n1e308\n' >limits-cost.txt
  PATH=$PWD/keep:$PATH run --complexity=limits-complexity.txt --cost=limits-cost.txt \
    --outfile=/dev/null --plot=x.png
  expect 0 ''
  script_finite
  awk 'BEGIN { for (i = 0; i < 60000; i++) { print i % 2 ? -2147483648 + i : 2147483647 - i, 5 > "many-complexity.txt";
    print (i % 3 == 0 ? "-1e308" : i % 3 == 1 ? "1e308" : i) > "many-cost.txt" } }'
  PATH=$PWD/keep:$PATH run --complexity=many-complexity.txt --cost=many-cost.txt \
    --outfile=/dev/null --plot=x.png
  expect 0 ''
  script_finite
}

case_no_point() {
  printf '999999 3\n999999 4\n' >none-complexity.txt
  printf '1.000000\n2.000000\n' >none-cost.txt
  printf 'older picture\n' >p.png
  cp p.png old.png
  run --complexity=none-complexity.txt --cost=none-cost.txt --outfile=t.tsv --plot=p.png
  expect 0 '^partscore-frontier: no row has both a complexity \(none-complexity.txt\) and a cost \(none-cost.txt\): no picture drawn$'
  cmp -s p.png old.png || problem "the older picture changed"
  [ "$(wc -l <t.tsv)" -eq 3 ] || problem "the table not written"
  printf '1 1\n2 1\n' >zero-complexity.txt
  printf '0\n-1\n' >zero-cost.txt
  run --complexity=zero-complexity.txt --cost=zero-cost.txt --outfile=/dev/null --plot=p.png \
    --logcost=1
  expect 0 'no row with both scores \(zero-complexity.txt, zero-cost.txt\) has a cost above 0'
}

cases=(same_name failed_picture picture_folder_missing cut_write table_link picture_link fifo
  device hang sigint sigterm sighup extreme_values no_point)
for case in "${cases[@]}"; do
  mkdir "$work/$case"
  cp "$fixture"/example-*.txt "$work/$case"
  cd "$work/$case" || exit 1
  make_fakes
  "case_$case"
done
[ $problems -eq 0 ] || { echo "$problems problems" >&2; exit 1; }
echo "files: all ${#cases[@]} cases passed"
