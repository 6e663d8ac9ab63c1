#!/usr/bin/env bash
# Tables that are not plain files, or not what they seem, each run on one thread and on eight:
# both runs must give the same exit status, standard error and results, and these must match
# the golden file golden/table_<case>.txt byte for byte (UPDATE_GOLDEN=1 rewrites it).
#
#   table_cases.sh CASE SCORECOMPLEXITY SCORECOST EXAMPLE_DIR GOLDEN_DIR
set -u
case_name=$1 complexity=$2 cost=$3 example=$4 golden_dir=$5
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $case_name: $*" >&2
  exit 1
}
skip() {
  echo "skipped: $*"
  exit 0
}

# The program and its arguments for the case, run in a fresh copy of the example; setup runs
# first, in that folder, for each run.
setup() { :; }
case $case_name in
  proc_enumind)
    # A /proc file reports size 0 whatever it holds: it is read as a stream.
    [ "$(cat /proc/sys/kernel/ngroups_max 2>/dev/null)" = 65536 ] ||
      skip "no /proc/sys/kernel/ngroups_max holding 65536"
    run=("$complexity" @scorecomplexity.opt --enumindfile=/proc/sys/kernel/ngroups_max)
    ;;
  proc_rmat_text)
    [ "$(cat /proc/sys/kernel/ostype 2>/dev/null)" = Linux ] || skip "no /proc/sys/kernel/ostype"
    run=("$complexity" @scorecomplexity.opt --rmatfile=/proc/sys/kernel/ostype)
    ;;
  proc_need)
    [ "$(cat /proc/sys/kernel/ngroups_max 2>/dev/null)" = 65536 ] ||
      skip "no /proc/sys/kernel/ngroups_max holding 65536"
    setup() { printf '1\n' >one.txt; }
    run=("$cost" @scorecost.opt --needfile=/proc/sys/kernel/ngroups_max --compexfile=one.txt
      --partfile=one.txt)
    ;;
  one_pipe_twice)
    # The same pipe (here /dev/fd/3) for two tables: refused before anything is read.
    setup() { exec 3< <(cat cxc.txt); }
    run=("$complexity" @scorecomplexity.opt --cxcfile=/dev/fd/3 --cxfile=/dev/fd/3)
    ;;
  one_fifo_twice)
    # A named FIFO for two tables: refused at once, without waiting for a writer.
    setup() { mkfifo pipe; }
    run=("$complexity" @scorecomplexity.opt --cxfile=pipe --rmatfile=pipe)
    ;;
  stdin_pipe_twice)
    # Standard input as the partition file and, through /dev/stdin, as the need file.
    setup() { exec 4<partitions.txt; }
    run=("$cost" @scorecost.opt --partfile=- --needfile=/dev/stdin)
    stdin_pipe=1
    ;;
  empty_cxfile)
    # A table that a run needs, without a single number: named in a warning.
    run=("$complexity" @scorecomplexity.opt --cxfile=/dev/null)
    ;;
  empty_compex)
    setup() { printf '\n\n' >empty.txt && printf '1 2\n' >parts.txt; }
    run=("$cost" @scorecost.opt --compexfile=empty.txt --partfile=parts.txt)
    ;;
  need_sum)
    # The example's 79 values, halved.
    setup() { awk '{ for (i = 1; i <= NF; ++i) printf "%.10g\n", $i / 2 }' need.txt >half.txt; }
    run=("$cost" @scorecost.opt --needfile=half.txt)
    ;;
  nul_tail)
    # Reading stops at the first NUL after the pairs; the 10 GB of NULs after them (a sparse
    # file: no disk is used) are never held in memory, which the limit below would refuse.
    setup() {
      truncate -s +10G rmat.txt 2>/dev/null || return 1
    }
    run=("$complexity" @scorecomplexity.opt)
    limit_kb=$((2 * 1024 * 1024))
    ;;
  gzip_tail)
    # The same after the data inside a gzip file: 1.5 GB of NULs, never inflated whole.
    (cat "$example/rmat.txt" && head -c 1536M /dev/zero) | gzip -1 >"$work/rmat.gz" ||
      skip "no gzip"
    setup() { cp "$work/rmat.gz" rmat.gz; }
    run=("$complexity" @scorecomplexity.opt --rmatfile=rmat.gz)
    limit_kb=$((1024 * 1024))
    ;;
  *)
    fail "no such case"
    ;;
esac

# Runs the case with the given number of threads; leaves status, stderr and results in
# $work/<threads>.txt.
run_with() {
  local threads=$1 dir=$work/run$1
  cp -r "$example" "$dir"
  rm -f "$dir"/*.out
  (
    cd "$dir" || exit 2
    setup || skip "the case cannot be set up here"
    if [ -n "${limit_kb:-}" ]; then ulimit -v "$limit_kb" || exit 2; fi
    if [ -n "${stdin_pipe:-}" ]; then
      cat <&4 | PARTSCORE_THREADS=$threads timeout 60 "${run[@]}" >stdout 2>stderr
    else
      PARTSCORE_THREADS=$threads timeout 60 "${run[@]}" >stdout 2>stderr </dev/null
    fi
    echo $? >status
  )
  {
    echo "status $(cat "$dir/status")"
    echo "---- stderr"
    cat "$dir/stderr"
    for f in stdout complexity.out cost.out; do
      echo "---- $f"
      if [ -e "$dir/$f" ]; then cat "$dir/$f"; else echo "<no file>"; fi
    done
  } >"$work/$threads.txt"
}

out=$(run_with 1) || exit 1
[ -z "$out" ] || { echo "$out"; exit 0; }
run_with 8
cmp -s "$work/1.txt" "$work/8.txt" || {
  diff "$work/1.txt" "$work/8.txt" | head -20
  fail "one thread and eight threads differ"
}
golden=$golden_dir/table_$case_name.txt
if [ "${UPDATE_GOLDEN:-}" = 1 ]; then
  cp "$work/1.txt" "$golden"
  exit 0
fi
[ -f "$golden" ] || fail "no golden file $golden"
cmp -s "$golden" "$work/1.txt" || {
  diff "$golden" "$work/1.txt" | head -20
  fail "differs from $golden"
}
