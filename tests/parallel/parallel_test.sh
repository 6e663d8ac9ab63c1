#!/usr/bin/env bash
# partscore-parallel end to end, on the local host and on two "remote" hosts h1 and h2 served by
# a throwaway sshd on 127.0.0.1 (sshd.sh).
#
#   parallel_test.sh CASE PARTSCORE_PARALLEL SCORECOMPLEXITY SCORECOST GENWORLD DIR
#
# Every case works in DIR (made afresh) and exits 0 when it holds.
set -euo pipefail
case=$1 pp=$2 complexity=$3 cost=$4 genworld=$5 dir=$6
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=sshd.sh
. "$here/sshd.sh"

rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
trap stop_sshd EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The generated world and partition files with the lines that matter at chunk boundaries.
make_world() {
  "$genworld" --dir world --concepts 3000 --partitions 400 --seed 7 >/dev/null
  local p=world/partitions.txt long
  printf -v long '%-900s12 0 x' 4
  {
    sed -n 1,150p $p
    printf '\n      \n0 0 0\n%s\n' "$long"       # empty, spaces only, zeros, a long line
    printf '5 5\n99999999 3\n999999\n'           # named twice, out of range, no compex line
    printf '7 9\0 11 A\n3 A5 7\n3\t5 7\n'         # a zero byte, "A" not first, a tab
    sed -n 151,300p $p
    printf '   A stop here\n'
    sed -n 301,400p $p
  } >world/mixed.txt
  printf -v long '%-799sA 5 6' 4
  { sed -n 1,50p $p; printf '%s\n' "$long"; sed -n 51,80p $p; } >world/cont_a.txt
  { sed -n 1,199p $p; sed -n 200p $p | tr -d '\n'; } >world/no_a.txt
  { echo A; sed -n 1,20p $p; } >world/first_a.txt
  : >world/empty.txt
}

start_hosts() {
  start_sshd "$dir/ssh" || fail "sshd did not start"
  h1="ssh -F $SSH_CONFIG h1" h2="ssh -F $SSH_CONFIG h2"
  hosts="$h1,$h2,:"
}

# options <program>: the program's options for the generated world (run from world/).
options() {
  case $1 in
    complexity) echo "$complexity @scorecomplexity.opt" ;;
    cost) echo "$cost @scorecost.opt" ;;
  esac
}

# single <program> <partfile> <name>: a single run into <name>.single.{out,err,status}.
single() {
  local status=0
  (cd world && $(options "$1") --partfile="$2" --outfile="$3.single.out" 2>"$3.single.err") ||
    status=$?
  echo $status >"world/$3.single.status"
}

# spread <name> <partscore-parallel options...> -- <program>: a run into <name>.{out,err,status}.
spread() {
  local name=$1 status=0
  shift
  local args=("$@")
  local program=${args[-1]}
  unset 'args[-1]'
  # shellcheck disable=SC2046
  (cd world && "$pp" "${args[@]}" --outfile "$name.out" -- $(options "$program") 2>"$name.err") ||
    status=$?
  echo $status >"world/$name.status"
}

same() { # same <file> <file>
  cmp -s "$1" "$2" || { diff <(od -c "$1") <(od -c "$2") | head -20 >&2; fail "$1 and $2 differ"; }
}

no_leftovers() { # nothing but the named files beside the result files
  local extra
  extra=$(cd world && ls -A | grep -E '\.(out|chunks)\.|\.out\.[A-Za-z0-9]{6}$' || true)
  [ -z "$extra" ] || fail "files left beside the result: $extra"
}

joblog_entries() { # joblog_entries <joblog>: number of job lines
  [ -f "$1" ] || { echo 0; return; }
  echo $(($(wc -l <"$1") - 1))
}

case $case in
  identical_complexity | identical_cost)
    # The joined result file is the single run's, byte for byte, and so are the messages: the
    # chunks' messages name the lines of the whole file, the warning about the "A" line and the
    # summary of refused lines (added up over the chunks) come last.
    program=${case#identical_}
    make_world
    start_hosts
    for run in mixed:1k mixed:100k mixed:300 cont_a:1k no_a:1k first_a:1k empty:1k; do
      file=${run%%:*}.txt chunk=${run#*:}
      name=${run/:/-}
      single "$program" "$file" "$name"
      spread "$name" -S "$hosts" --jobs-per-host 2 --chunk "$chunk" --partfile "$file" "$program"
      [ "$(cat "world/$name.status")" = 0 ] || { cat "world/$name.err" >&2; fail "$name: status"; }
      same "world/$name.single.out" "world/$name.out"
      same "world/$name.single.err" "world/$name.err"
    done
    # The stop line and the bad lines were all in the way.
    grep -q 'line 154.*not a whole number' world/mixed-1k.err || fail "no message of the long line"
    grep -q 'line 311: a line beginning with "A"' world/mixed-1k.err || fail "no stop message"
    grep -q 'lines refused' world/mixed-1k.err || fail "no summary of refused lines"
    no_leftovers
    ;;

  failing_chunk)
    # A table that cannot be read fails every chunk: the run fails with the program's message
    # and leaves an existing result file as it was, and no partial file beside it.
    make_world
    start_hosts
    echo old >world/bad.out
    (cd world && "$pp" -S "$hosts" --chunk 2k --partfile mixed.txt --outfile bad.out -- \
      "$cost" @scorecost.opt --needfile=none.txt 2>bad.err) && fail "a failing run succeeded"
    grep -q "couldn't read needprobs" world/bad.err || fail "no message of the chunk"
    grep -q 'partscore-parallel: chunk [0-9]* .*failed on' world/bad.err || fail "no chunk named"
    [ "$(cat world/bad.out)" = old ] || fail "the result file was changed"
    # A launcher that loses the chunk on its way (the job reads an empty standard input and
    # succeeds) fails the run too, with the sizes, instead of joining empty results.
    printf '#!/bin/sh\nexec ssh "$@" </dev/null\n' >lossy-ssh
    chmod +x lossy-ssh
    (cd world && "$pp" -S "$dir/lossy-ssh -F $SSH_CONFIG h1" --chunk 2k --partfile mixed.txt \
      --outfile lossy.out -- "$cost" @scorecost.opt 2>lossy.err) && fail "a lossy run succeeded"
    grep -q 'failed on host .* with a chunk of 0 bytes instead of [1-9]' world/lossy.err ||
      { cat world/lossy.err >&2; fail "no message of the lost chunk"; }
    [ ! -e world/lossy.out ] || fail "a lossy run wrote its result file"
    # Even a file with nothing to score runs the program once.
    (cd world && "$pp" --partfile empty.txt --outfile empty-bad.out -- \
      "$cost" @scorecost.opt --needfile=none.txt 2>empty-bad.err) && fail "a failing run succeeded"
    [ ! -e world/empty-bad.out ] || fail "a failing run wrote its result file"
    no_leftovers
    ;;

  missing_program)
    # The program is on the local PATH only: the chunks on h1 fail, naming the program.
    make_world
    start_hosts
    mkdir -p localbin
    ln -sf "$cost" localbin/partscore-test-scorecost
    status=0
    (cd world && PATH=$dir/localbin:$PATH "$pp" -S "$h1,:" --chunk 1k --partfile mixed.txt \
      --outfile missing.out -- partscore-test-scorecost @scorecost.opt 2>missing.err) ||
      status=$?
    [ $status = 1 ] || fail "status $status"
    grep -q "partscore-test-scorecost: no such program on" world/missing.err ||
      { cat world/missing.err >&2; fail "no message of the missing program"; }
    grep -q "failed on host \"$h1\" with exit status 127" world/missing.err || fail "no host named"
    [ ! -e world/missing.out ] || fail "a failing run wrote its result file"
    no_leftovers
    ;;

  host_drops_out)
    # h1 answers once, then refuses connections: the run fails; run again with --resume on the
    # hosts left, it scores only the chunks that did not finish and the file is the single run's.
    make_world
    start_hosts
    cat >flaky-ssh <<EOF
#!/bin/sh
n=\$(cat "$dir/flaky.count" 2>/dev/null || echo 0)
echo \$((n + 1)) >"$dir/flaky.count"
if [ "\$n" -ge 1 ]; then echo "ssh: connect to host h1 port 22: Connection refused" >&2; exit 255; fi
exec ssh "\$@"
EOF
    chmod +x flaky-ssh
    single complexity mixed.txt drop
    spread drop -S "$dir/flaky-ssh -F $SSH_CONFIG h1,$h2,:" --chunk 300 --joblog drop.log \
      --partfile mixed.txt complexity
    [ "$(cat world/drop.status)" = 1 ] || fail "status $(cat world/drop.status)"
    grep -q 'Connection refused' world/drop.err || fail "no message of the host"
    grep -q 'run again with --resume' world/drop.err || fail "no advice to resume"
    [ ! -e world/drop.out ] || fail "a failing run wrote its result file"
    before=$(awk -F'\t' 'NR > 1 && $7 == 0' world/drop.log | wc -l)
    spread drop -S "$h2,:" --chunk 300 --joblog drop.log --resume --partfile mixed.txt complexity
    [ "$(cat world/drop.status)" = 0 ] || { cat world/drop.err >&2; fail "resumed run failed"; }
    same world/drop.single.out world/drop.out
    # Every chunk finished once; none twice.
    twice=$(awk -F'\t' 'NR > 1 && $7 == 0 { n[$1]++ } END { for (s in n) if (n[s] > 1) print s }' \
      world/drop.log)
    [ -z "$twice" ] || fail "chunks scored twice: $twice"
    [ "$before" -gt 0 ] || fail "no chunk had finished before the host dropped out"
    [ ! -e world/drop.log.chunks ] || fail "the chunks' results were kept after the join"
    no_leftovers
    ;;

  kill_and_resume)
    # A run killed part-way (the whole process group, as when its machine goes down) is
    # started again with --resume: the finished chunks are kept, the file is the single run's.
    make_world
    start_hosts
    single complexity mixed.txt killed
    (cd world && exec setsid "$pp" -S "$hosts" --chunk 300 --joblog killed.log \
      --partfile mixed.txt --outfile killed.out -- $(options complexity) 2>killed.err) &
    runner=$!
    for _ in $(seq 1 600); do
      [ "$(joblog_entries world/killed.log.chunks/joblog.run)" -lt 6 ] || break
      sleep 0.05
    done
    # The background subshell leads no group, so setsid makes a session of it at its own pid.
    kill -KILL -- "-$runner" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
    sleep 0.5
    done_before=$(awk -F'\t' 'NR > 1 && $7 == 0' world/killed.log.chunks/joblog.run | wc -l)
    [ "$done_before" -gt 0 ] || fail "no chunk finished before the kill"
    total=$(wc -l <world/killed.log.chunks/manifest)
    [ ! -e world/killed.out ] || fail "the killed run left a result file"
    # Another chunk size is another run: --resume refuses it.
    spread killed --chunk 1k --joblog killed.log --resume --partfile mixed.txt complexity
    [ "$(cat world/killed.status)" = 1 ] || fail "resume with another chunk size: status"
    grep -q 'made for another run' world/killed.err || fail "no message of the other run"
    spread killed -S "$hosts" --chunk 300 --joblog killed.log --resume --partfile mixed.txt \
      complexity
    [ "$(cat world/killed.status)" = 0 ] || { cat world/killed.err >&2; fail "resume failed"; }
    same world/killed.single.out world/killed.out
    same world/killed.single.err world/killed.err
    twice=$(awk -F'\t' 'NR > 1 && $7 == 0 { n[$1]++ } END { for (s in n) if (n[s] > 1) print s }' \
      world/killed.log)
    [ -z "$twice" ] || fail "chunks scored twice: $twice"
    echo "chunks finished before the kill: $done_before of $total"
    # Stopped by SIGTERM without a job log: no result file, no work folder left beside it.
    (cd world && exec "$pp" -S "$hosts" --chunk 300 --partfile mixed.txt --outfile term.out \
      -- $(options complexity) 2>term.err) &
    runner=$!
    for _ in $(seq 1 600); do
      for log in world/term.out.chunks.*/joblog.run; do
        [ "$(joblog_entries "$log")" -lt 2 ] || break 2
      done
      sleep 0.05
    done
    kill -TERM "$runner"
    status=0
    wait "$runner" || status=$?
    [ $status = 143 ] || fail "status $status after SIGTERM"
    [ ! -e world/term.out ] || fail "a stopped run wrote its result file"
    no_leftovers
    ;;

  *)
    fail "unknown case $case"
    ;;
esac
echo "ok: $case"
