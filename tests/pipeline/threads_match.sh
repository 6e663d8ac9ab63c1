#!/usr/bin/env bash
# Threaded runs of both programs against one-thread runs: result file, standard error and exit
# status byte for byte, on generated worlds with refused lines, concepts named twice, long lines,
# tabs and "A" lines mixed in, through a pipe (also gzip-compressed), with many more threads than lines, with a result file
# that fails part-way, and (scorecost) with more lines than may be in flight at once.
#
#   threads_match.sh GENWORLD complexity|cost PROGRAM WORKDIR
#
# THREADS_MATCH_QUICK=1 (for the slow sanitizer builds) runs one world on one thread
# count.
set -u
seeds="1 2" many="2 3 8" more=32 lines=150
if [ -n "${THREADS_MATCH_QUICK:-}" ]; then seeds=1 many=3 more=16 lines=150; fi
genworld=$1 prog=$2 exe=$3 work=$4
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs "$@" with PARTSCORE_THREADS=$1 into directory $2: stdout, stderr, status and out.txt.
run_with() {
  local threads=$1 dir=$2
  shift 2
  rm -rf "$dir" && mkdir "$dir"
  rm -f out.txt
  PARTSCORE_THREADS=$threads "$@" >"$dir/stdout" 2>"$dir/stderr"
  echo $? >"$dir/status"
  if [ -f out.txt ]; then mv out.txt "$dir/out.txt"; fi
}

# compare NAME COMMAND...: the one-thread run against runs on $many threads.
compare() {
  local name=$1 threads
  shift
  run_with 1 "$name.1" "$@"
  for threads in $many; do
    run_with "$threads" "$name.$threads" "$@"
    if ! diff -r "$name.1" "$name.$threads" >/dev/null; then
      fail "$name: $threads threads differ from one thread"
      diff -r "$name.1" "$name.$threads" | head -20 >&2
    fi
  done
}

# A partition file of the world's lines with irregular lines mixed in every few lines.
mix_lines() { # mix_lines PARTITIONS STOP
  local i=0 line long
  long="1 $(printf '000000 %.0s' $(seq 120))2 $(printf '000000 %.0s' $(seq 120))3"
  while IFS= read -r line; do
    i=$((i + 1))
    printf '%s\n' "$line"
    case $((i % 17)) in
      3) echo "5 5" ;;                 # a concept named twice; category 5 twice
      5) echo "99999999 3" ;;          # an enumeration / category number beyond the tables
      7) echo "$long" ;;               # a long line, read in pieces
      9) echo "x y 0" ;;               # no numbers
      11) echo "3 A 4" ;;              # 'A' that is not the first token
      13) echo "" ;;
      15) printf '%s\t7\r\n' "${line:-1}" ;;  # tab and Windows line end
      16) echo "1e5 99999999999999999999" ;; # another notation, a number beyond every range
    esac
  done <"$1"
  if [ "$2" = stop ]; then
    echo "A$long"                      # a long line that ends the run
    echo "1 2 3"
  fi
}

for seed in $seeds; do
  w=world$seed
  "$genworld" --dir "$w" --concepts 3000 --partitions "$lines" --seed "$seed" >/dev/null || exit 1
  mix_lines "$w/partitions.txt" stop >"$w/mixed.txt"
  mix_lines "$w/partitions.txt" nostop >"$w/mixed-nostop.txt"
  (cd "$w" && head -n 5 partitions.txt >few.txt)
done

if [ "$prog" = complexity ]; then
  tables="--enumindfile=enumind.txt --cxcfile=cxc.txt --depfile=dep.txt --cxfile=cx.txt --rmatfile=rmat.txt"
else
  tables="--needfile=need.txt --compexfile=compex.txt --nhalf=40"
fi
for seed in $seeds; do
  w=$PWD/world$seed
  compare "$prog$seed-plain" sh -c "cd '$w' && exec '$exe' $tables --partfile=partitions.txt --outfile='$PWD/out.txt'"
  compare "$prog$seed-mixed" sh -c "cd '$w' && exec '$exe' $tables --partfile=mixed.txt --outfile='$PWD/out.txt'"
  compare "$prog$seed-nostop" sh -c "cd '$w' && exec '$exe' $tables --partfile=mixed-nostop.txt --outfile='$PWD/out.txt'"
  compare "$prog$seed-pipe" sh -c "cd '$w' && cat mixed.txt | '$exe' $tables --partfile=- --outfile=-"
  compare "$prog$seed-gzip" sh -c "cd '$w' && gzip -c mixed.txt | '$exe' $tables --partfile=- --outfile=-"
  compare "$prog$seed-full" sh -c "cd '$w' && exec '$exe' $tables --partfile=mixed.txt --outfile=/dev/full"
  # A file size limit of 1 KiB: the run ends with the lines that fit whole. Standard error goes
  # through a pipe, out of the limit's reach.
  compare "$prog$seed-limit" bash -c "set -o pipefail; cd '$w' && { ulimit -f 1 && exec '$exe' $tables --partfile=mixed-nostop.txt --outfile='$PWD/out.txt'; } 2>&1 | cat >&2"
  many=$more compare "$prog$seed-few" sh -c "cd '$w' && exec '$exe' $tables --partfile=few.txt --outfile='$PWD/out.txt'"
  # The cut file is a whole-line prefix of the complete result, and the run failed.
  full="$prog$seed-nostop.1/out.txt" cut="$prog$seed-limit.1/out.txt"
  if [ "$(cat "$prog$seed-limit.1/status")" != 1 ] || [ ! -s "$cut" ] ||
    [ "$(tail -c 1 "$cut" | od -An -c | tr -d ' ')" != '\n' ] ||
    ! cmp -s "$cut" <(head -c "$(wc -c <"$cut")" "$full") ||
    [ "$(tail -n 1 "$prog$seed-limit.1/stderr")" != "couldn't write output file" ]; then
    fail "$prog$seed-limit: not a whole-line prefix with status 1"
  fi
  if [ "$(wc -c <"$cut")" -ge "$(wc -c <"$full")" ]; then
    fail "$prog$seed-limit: the limit did not cut the result file"
  fi
done

if [ "$prog" = cost ]; then
  # Far more cheap lines than may be in flight at once: the reader waits for the writer.
  w=$PWD/world1
  (cd "$w" && for _ in $(seq 1500); do cat partitions.txt; done >many.txt)
  compare "cost-many" sh -c "cd '$w' && exec '$exe' $tables --partfile=many.txt --outfile='$PWD/out.txt'"
fi

if [ $failures -gt 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "threaded and one-thread runs agree"
