#!/usr/bin/env bash
# partscore-parallel end to end, on the local host and on two "remote" hosts h1 and h2 served by
# a throwaway sshd on 127.0.0.1 (sshd.sh).
#
#   parallel_test.sh CASE PARTSCORE_PARALLEL SCORECOMPLEXITY SCORECOST GENWORLD DIR
#
# Every case works in DIR (made afresh) and exits 0 when it holds; nothing outside DIR is read.
# shellcheck disable=SC2046 # $(options P) is the program and its options, split on purpose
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
  printf -v long '%-2000s12 0 A 3' 4
  {
    sed -n 1,150p $p
    printf '\n      \n0 0 0\n%s\n' "$long"        # empty, spaces only, zeros, a long line
    printf '5 5\n99999999 3\n999999\n'            # named twice, out of range, no compex line
    printf '7 9 11 A\n3 A5 7\n3\t5 7\n1,2 3\nx\n' # "A" not first, a tab, tokens not numbers
    sed -n 151,300p $p
    printf '   A stop here\n'
    sed -n 301,400p $p
  } >world/mixed.txt
  { sed -n 1,199p $p; sed -n 200p $p | tr -d '\n'; } >world/no_a.txt
  { echo A; sed -n 1,20p $p; } >world/first_a.txt
  { sed -n 1,30p $p; printf '\tA\n\n  \n'; } >world/last_a.txt
  : >world/empty.txt
  gzip -c world/mixed.txt >world/mixed.gz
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
  # shellcheck disable=SC2010 # names matched by a pattern, none with a line end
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
    # chunks' messages name the lines of the whole file, the stop is reported where it is, and
    # one summary counts the refused lines of all chunks.
    program=${case#identical_}
    make_world
    start_hosts
    for run in mixed:1k mixed:100k mixed:300 mixed.gz:1k no_a:1k first_a:1k last_a:1k empty:1k; do
      file=${run%%:*} chunk=${run#*:}
      [[ $file == *.gz ]] || file=$file.txt
      name=${run/:/-}
      single "$program" "$file" "$name"
      spread "$name" -S "$hosts" --jobs-per-host 2 --chunk "$chunk" --partfile "$file" "$program"
      [ "$(cat "world/$name.status")" = 0 ] || { cat "world/$name.err" >&2; fail "$name: status"; }
      same "world/$name.single.out" "world/$name.out"
      same "world/$name.single.err" "world/$name.err"
    done
    # The long line is one result line, the bad lines were all in the way.
    [ "$(wc -l <world/mixed-1k.out)" = 312 ] || fail "not one result line per partition line"
    # A gzip file with bytes after its data is read as the programs read it: a single run fails
    # on it, and so does the runner, with the reason and without a result file.
    { gzip -c world/no_a.txt; printf 'trailing bytes\n'; } >world/garbage.gz
    single "$program" garbage.gz garbage
    [ "$(cat world/garbage.single.status)" = 1 ] || fail "garbage: the single run's status"
    spread garbage -S "$hosts" --chunk 1k --partfile garbage.gz "$program"
    [ "$(cat world/garbage.status)" = 1 ] || fail "garbage: the runner's status"
    grep -qF "couldn't read partitions garbage.gz: the gzip data is corrupt" world/garbage.err ||
      fail "garbage: no reason given"
    [ ! -e world/garbage.out ] || fail "garbage: a result file was written"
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
    grep -q 'To score only the chunks that did not finish' world/drop.err || fail "no advice to resume"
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

  out_written_through)
    # OUT is replaced only when it is a regular file (or missing); through a symbolic link the
    # file it leads to is; a FIFO, a device and "-" are written into, as the programs do.
    make_world
    # A temporary folder of this case's own: other cases running beside it use /tmp.
    mkdir -p tmp
    export TMPDIR=$dir/tmp
    single cost mixed.txt thru
    cp world/mixed.txt mixed.copy
    cd world
    run_cost() { "$pp" --chunk 2k --partfile mixed.txt "$@" -- $(options cost); }
    echo old >target.out
    chmod 640 target.out
    ln -s target.out link.out
    run_cost --outfile link.out 2>/dev/null || fail "through a link: status"
    [ -L link.out ] || fail "the link was replaced"
    same thru.single.out target.out
    [ "$(stat -c %a target.out)" = 640 ] || fail "the mode of the file was not kept"
    ln -s missing.out dangling.out
    run_cost --outfile dangling.out 2>/dev/null || fail "through a dangling link: status"
    [ -L dangling.out ] || fail "the dangling link was replaced"
    same thru.single.out missing.out
    mkfifo fifo
    cat fifo >fifo.got &
    reader=$!
    run_cost --outfile fifo 2>/dev/null || fail "into a FIFO: status"
    wait $reader
    [ -p fifo ] || fail "the FIFO was replaced"
    same thru.single.out fifo.got
    ln -s fifo fifo.link
    cat fifo.link >fifo-link.got &
    reader=$!
    run_cost --outfile fifo.link 2>/dev/null || fail "through a link to a FIFO: status"
    wait $reader
    [ -L fifo.link ] && [ -p fifo ] || fail "the link to the FIFO or the FIFO was replaced"
    same thru.single.out fifo-link.got
    run_cost --outfile - >stdout.got 2>/dev/null || fail "to standard output: status"
    same thru.single.out stdout.got
    run_cost --outfile /dev/stdout >dev-stdout.got 2>/dev/null || fail "to /dev/stdout: status"
    same thru.single.out dev-stdout.got
    run_cost --outfile /dev/null 2>/dev/null || fail "to /dev/null: status"
    [ -c /dev/null ] || fail "/dev/null is no longer a device"
    status=0
    run_cost --outfile /dev/full 2>full.err || status=$?
    [ $status = 1 ] || fail "to /dev/full: status $status"
    grep -q "couldn't write /dev/full: No space left on device" full.err || { cat full.err >&2; fail "no message of the full device"; }
    [ -c /dev/full ] || fail "/dev/full is no longer a device"
    # OUT naming the partition file or a table is refused as the programs refuse it.
    cp need.txt need.orig
    for out in mixed.txt need.txt ./need.txt; do
      status=0
      run_cost --outfile "$out" 2>same.err || status=$?
      [ $status = 1 ] || fail "--outfile $out: status $status"
      grep -q "^partscore-parallel: --outfile names the same file as --\(partfile (mixed.txt)\|needfile (need.txt)\)$" same.err ||
        { cat same.err >&2; fail "--outfile $out: no message"; }
    done
    cmp -s need.txt need.orig && cmp -s mixed.txt ../mixed.copy || fail "an input was changed"
    [ -z "$(ls -A "$TMPDIR")" ] || fail "left in the temporary folder: $(ls -A "$TMPDIR")"
    cd ..
    no_leftovers
    ;;

  one_run)
    # A second run with the job log or the result file of a running one refuses at once, names
    # the other's work folder, and leaves it to finish as if it were alone.
    make_world
    single cost mixed.txt first
    slow=$dir/slow-scorecost
    printf '#!/bin/sh\nsleep 0.5\nexec %s "$@"\n' "$cost" >"$slow"
    chmod +x "$slow"
    cd world
    "$pp" --chunk 1k --joblog run.log --partfile mixed.txt --outfile first.out -- "$slow" \
      @scorecost.opt 2>first.err &
    first=$!
    for _ in $(seq 1 200); do [ -f run.log.chunks/run ] && break; sleep 0.05; done
    status=0
    "$pp" --chunk 1k --joblog run.log --partfile no_a.txt --outfile second.out -- "$cost" \
      @scorecost.opt 2>second.err || status=$?
    [ $status = 1 ] || fail "a second run on the same job log: status $status"
    grep -qF "another run is using the job log $PWD/run.log (its work folder $PWD/run.log.chunks)" second.err ||
      { cat second.err >&2; fail "no message of the other run"; }
    [ ! -e second.out ] || fail "the refused run wrote its result file"
    status=0
    "$pp" --chunk 1k --partfile no_a.txt --outfile first.out -- "$cost" @scorecost.opt \
      2>third.err || status=$?
    [ $status = 1 ] || fail "a second run on the same result file: status $status"
    grep -qF "another run is writing first.out (its work folder $PWD/run.log.chunks)" third.err ||
      { cat third.err >&2; fail "no message of the other run writing the file"; }
    wait $first || { cat first.err >&2; fail "the first run failed"; }
    same first.single.out first.out
    same first.single.err first.err
    # Once it has ended, the same job log serves again.
    "$pp" --chunk 1k --joblog run.log --partfile no_a.txt --outfile second.out -- "$cost" \
      @scorecost.opt 2>/dev/null || fail "a run after the first ended: status"
    grep -q "chunk 1: lines 1-" run.log || fail "the job log does not name the chunk and its lines"
    grep -q 'sh -c' run.log && fail "the job log shows the job's command"
    cd ..
    no_leftovers
    ;;

  resume_same_input)
    # --resume takes up only the same content: an edit that keeps the size and the time stamp
    # is refused; the content restored, it resumes.
    make_world
    start_hosts
    single complexity mixed.txt edit
    cp -p world/mixed.txt world/mixed.orig
    (cd world && exec setsid "$pp" -S "$hosts" --chunk 300 --joblog edit.log \
      --partfile mixed.txt --outfile edit.out -- $(options complexity) 2>edit.err) &
    runner=$!
    for _ in $(seq 1 600); do
      [ "$(joblog_entries world/edit.log.chunks/joblog.run)" -lt 4 ] || break
      sleep 0.05
    done
    kill -KILL -- "-$runner" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
    # One digit of the last lines changed into another, the time stamp put back.
    sed -i '$ s/1/2/' world/mixed.txt
    touch -r world/mixed.orig world/mixed.txt
    [ "$(stat -c %s world/mixed.txt)" = "$(stat -c %s world/mixed.orig)" ] || fail "the edit changed the size"
    cmp -s world/mixed.txt world/mixed.orig && fail "the edit changed nothing"
    spread edit -S "$hosts" --chunk 300 --joblog edit.log --resume --partfile mixed.txt complexity
    [ "$(cat world/edit.status)" = 1 ] || fail "resume onto another content: status $(cat world/edit.status)"
    grep -q "mixed.txt has changed since its chunks in .* were cut; run without --resume" world/edit.err ||
      { cat world/edit.err >&2; fail "no message of the changed input"; }
    [ ! -e world/edit.out ] || fail "a refused resume wrote its result file"
    cp -p world/mixed.orig world/mixed.txt
    spread edit -S "$hosts" --chunk 300 --joblog edit.log --resume --partfile mixed.txt complexity
    [ "$(cat world/edit.status)" = 0 ] || { cat world/edit.err >&2; fail "resume failed"; }
    same world/edit.single.out world/edit.out
    no_leftovers
    ;;

  clean_up)
    # Nothing is left behind, on the hosts or locally, when the ssh link is lost mid-chunk, or
    # the runner is stopped by SIGTERM; the job keeps no copy of its chunk anywhere.
    make_world
    start_hosts
    mkdir -p tmp
    export TMPDIR=$dir/tmp
    slow=$dir/slow-scorecomplexity
    printf '#!/bin/sh\nsleep 2\nexec %s "$@"\n' "$complexity" >"$slow"
    chmod +x "$slow"
    # The link lost: the ssh client of a running chunk is killed (by the pid it wrote).
    printf '#!/bin/sh\necho $$ >>"%s/ssh.pids"\nexec ssh "$@"\n' "$dir" >rec-ssh
    chmod +x rec-ssh
    (cd world && exec "$pp" -S "$dir/rec-ssh -F $SSH_CONFIG h1" --chunk 300 --partfile mixed.txt \
      --outfile lost.out -- "$slow" @scorecomplexity.opt 2>lost.err) &
    runner=$!
    for _ in $(seq 1 200); do [ -s ssh.pids ] && break; sleep 0.05; done
    sleep 1
    while read -r pid; do kill -KILL "$pid" 2>/dev/null || true; done <ssh.pids
    status=0
    wait $runner || status=$?
    [ $status = 1 ] || { cat world/lost.err >&2; fail "a lost link: status $status"; }
    # SIGTERM to the runner with an ssh host.
    (cd world && exec "$pp" -S "$h1,:" --chunk 300 --partfile mixed.txt --outfile term.out -- \
      "$slow" @scorecomplexity.opt 2>term.err) &
    runner=$!
    for _ in $(seq 1 200); do [ -n "$(ls world/term.out.chunks.*/out.1 2>/dev/null)" ] && break; sleep 0.05; done
    sleep 0.5
    kill -TERM $runner
    status=0
    wait $runner || status=$?
    [ $status = 143 ] || fail "SIGTERM: status $status"
    grep -q 'stopped; nothing is kept without a job log: run with --joblog F' world/term.err ||
      { cat world/term.err >&2; fail "no advice after SIGTERM"; }
    sleep 3  # the jobs on the host end
    [ -z "$(ls -A tmp)" ] || fail "files left in the temporary folder: $(ls -A tmp)"
    [ -z "$(ls -A "$dir/ssh/tmp")" ] || fail "files left in the hosts' temporary folder: $(ls -A "$dir/ssh/tmp")"
    no_leftovers
    ;;

  any_path)
    # Braces, spaces, quotes, '$' and a line end in the names of the folder, the partition
    # file, the result file and the job log.
    make_world
    start_hosts
    single cost mixed.txt odd
    odd=$'we{ir}d {} $HOME \'q\' "dq"\nnl {#}'
    mkdir -p "world/$odd"
    cp world/mixed.txt "world/$odd/in {1} \$x.txt"
    cp world/scorecost.opt world/need.txt world/compex.txt "world/$odd/"
    (cd "world/$odd" && "$pp" -S "$hosts" --chunk 1k --joblog "log {} 'x'" \
      --partfile "in {1} \$x.txt" --outfile "out {#} \"y\".txt" -- "$cost" @scorecost.opt \
      2>../odd.err) || { cat world/odd.err >&2; fail "odd names: status"; }
    same world/odd.single.out "world/$odd/out {#} \"y\".txt"
    sed "s/partfile mixed.txt/partfile in {1} \$x.txt/" world/odd.single.err >world/odd.want.err
    same world/odd.want.err world/odd.err
    [ "$(ls -A "world/$odd" | wc -l)" = 6 ] || fail "files left: $(ls -A "world/$odd")"
    ;;

  dash)
    # "-" reads standard input and writes standard output; --resume cannot take standard input.
    make_world
    start_hosts
    single cost mixed.txt dash
    (cd world && "$pp" -S "$hosts" --chunk 1k --partfile - --outfile - -- $(options cost) \
      <mixed.txt >dash.out 2>dash.err) || { cat world/dash.err >&2; fail "status"; }
    same world/dash.single.out world/dash.out
    sed 's/partfile mixed.txt/partfile -/' world/dash.single.err >world/dash.want.err
    same world/dash.want.err world/dash.err
    (cd world && "$pp" --chunk 1k --partfile - --outfile gz.out -- $(options cost) \
      <mixed.gz 2>/dev/null) || fail "gzip on standard input: status"
    same world/dash.single.out world/gz.out
    no_leftovers
    ;;

  stopping_options)
    # Options that stop the program are refused before any chunk runs, and write nothing.
    make_world
    cd world
    echo '--nhalf=0 --menu' >menu.opt
    for opts in '%w.opt' '--help' '--version' '--xml-opt-interface' '--optVersion' '@menu.opt'; do
      status=0
      "$pp" --partfile mixed.txt --outfile stop.out -- "$cost" @scorecost.opt $opts \
        >stop.stdout 2>stop.err || status=$?
      [ $status = 2 ] || fail "$opts: status $status"
      grep -q "^partscore-parallel: OPTIONS must score: '" stop.err || { cat stop.err >&2; fail "$opts: no message"; }
      [ ! -s stop.stdout ] && [ ! -e stop.out ] && [ ! -e w.opt ] || fail "$opts: something was written"
    done
    cd ..
    no_leftovers
    ;;

  program_default_options)
    # "@@" reads the program's default options file (its name followed by ".opt") as the program
    # does: an option there that stops the program is refused, also at the end of a line longer
    # than the Options library's line limit, and so is OUT naming a table that only it names;
    # otherwise the run scores as a single run with "@@" does.
    make_world
    cd world
    cp scorecost.opt tables.opt
    for stop in help long_line; do
      case $stop in
        help) { cat tables.opt; echo --help; } >scorecost.opt ;;
        long_line) { cat tables.opt; printf -- '--nhalf=40%3000s--version\n' ''; } >scorecost.opt ;;
      esac
      status=0
      "$pp" --partfile mixed.txt --outfile stop.out -- "$cost" @@ >stop.stdout 2>stop.err || status=$?
      [ $status = 2 ] || fail "@@ with $stop: status $status"
      grep -q "^partscore-parallel: OPTIONS must score: '--\(help\|version\)' (in @scorecost.opt) " \
        stop.err || { cat stop.err >&2; fail "@@ with $stop: no message"; }
      [ ! -s stop.stdout ] && [ ! -e stop.out ] || fail "@@ with $stop: something was written"
    done
    cp tables.opt scorecost.opt
    cp compex.txt compex.orig
    status=0
    "$pp" --partfile mixed.txt --outfile compex.txt -- "$cost" @@ 2>same.err || status=$?
    [ $status = 1 ] || fail "@@ naming OUT: status $status"
    grep -qx "partscore-parallel: --outfile names the same file as --compexfile (compex.txt)" \
      same.err || { cat same.err >&2; fail "@@ naming OUT: no message"; }
    cmp -s compex.txt compex.orig || fail "the table named by @@ was replaced"
    "$cost" @@ --partfile=mixed.txt --outfile=atat.single.out 2>atat.single.err
    "$pp" --chunk 2k --partfile mixed.txt --outfile atat.out -- "$cost" @@ 2>atat.err ||
      { cat atat.err >&2; fail "@@: status"; }
    same atat.single.out atat.out
    same atat.single.err atat.err
    cd ..
    no_leftovers
    ;;

  unbalanced_quote)
    # An options file with an odd number of double quotes (in a comment) is read as the program
    # reads it: the run scores as a single run does.
    make_world
    cd world
    { echo '; printed on 8.5" paper'; cat scorecost.opt; } >quote.opt
    "$cost" @quote.opt --partfile=mixed.txt --outfile=quote.single.out 2>quote.single.err
    "$pp" --chunk 2k --partfile mixed.txt --outfile quote.out -- "$cost" @quote.opt 2>quote.err ||
      { cat quote.err >&2; fail "status"; }
    same quote.single.out quote.out
    same quote.single.err quote.err
    cd ..
    no_leftovers
    ;;

  sigkill_resume)
    # The runner alone killed by SIGKILL: GNU parallel and its jobs end with it instead of going
    # on in the work folder, and a --resume started at once waits for them (or refuses, naming
    # the folder, while they live); it gives the single run's file, every chunk scored once.
    make_world
    slow=$dir/slow-scorecomplexity
    printf '#!/bin/sh\necho $$ >>"%s/pids.$PARTSCORE_TEST_RUN"\nsleep 0.3\nexec %s "$@"\n' \
      "$dir" "$complexity" >"$slow"
    chmod +x "$slow"
    single complexity mixed.txt k9
    resume_k9() {
      (cd world && PARTSCORE_TEST_RUN=$1 exec "$pp" --jobs-per-host 2 --chunk 300 --joblog k9.log \
        ${2:+"$2"} --partfile mixed.txt --outfile k9.out -- "$slow" @scorecomplexity.opt \
        2>k9.err)
    }
    (cd world && PARTSCORE_TEST_RUN=killed exec "$pp" --jobs-per-host 2 --chunk 300 \
      --joblog k9.log --partfile mixed.txt --outfile k9.out -- "$slow" @scorecomplexity.opt \
      2>k9.err) &
    runner=$!
    for _ in $(seq 1 600); do
      [ "$(joblog_entries world/k9.log.chunks/joblog.run)" -lt 3 ] || break
      sleep 0.05
    done
    kill -KILL "$runner"
    wait "$runner" 2>/dev/null || true
    resume_k9 resumed --resume &
    resumed=$!
    # Nothing of the killed run goes on: a moment after the kill no job of it is alive, and none
    # is started after that.
    sleep 1
    started=$(wc -l <pids.killed)
    sleep 1
    [ "$(wc -l <pids.killed)" = "$started" ] || fail "the killed run started jobs after its end"
    while read -r pid; do
      ! kill -0 "$pid" 2>/dev/null || fail "a job of the killed run is still running ($pid)"
    done <pids.killed
    status=0
    wait "$resumed" || status=$?
    if [ $status = 1 ]; then
      grep -qF "jobs of an earlier run are still running in $dir/world/k9.log.chunks" world/k9.err ||
        { cat world/k9.err >&2; fail "refused without naming the folder"; }
      status=0
      resume_k9 again --resume || status=$?
    fi
    [ $status = 0 ] || { cat world/k9.err >&2; fail "resume: status $status"; }
    same world/k9.single.out world/k9.out
    same world/k9.single.err world/k9.err
    twice=$(awk -F'\t' 'NR > 1 && $7 == 0 { n[$1]++ } END { for (s in n) if (n[s] > 1) print s }' \
      world/k9.log)
    [ -z "$twice" ] || fail "chunks scored twice: $twice"
    no_leftovers
    ;;

  sigkill_without_joblog)
    # A run without a job log killed by SIGKILL leaves its temporary folder beside OUT: the next
    # run writing OUT removes it once none of its jobs lives, and writes OUT as a single run.
    make_world
    slow=$dir/slow-scorecost
    printf '#!/bin/sh\nsleep 0.3\nexec %s "$@"\n' "$cost" >"$slow"
    chmod +x "$slow"
    single cost mixed.txt left
    (cd world && exec "$pp" --chunk 1k --partfile mixed.txt --outfile left.out -- "$slow" \
      @scorecost.opt 2>left.err) &
    runner=$!
    for _ in $(seq 1 600); do
      for log in world/left.out.chunks.*/joblog.run; do
        [ "$(joblog_entries "$log")" -lt 2 ] || break 2
      done
      sleep 0.05
    done
    kill -KILL "$runner"
    wait "$runner" 2>/dev/null || true
    [ -n "$(ls -d world/left.out.chunks.* 2>/dev/null)" ] || fail "the killed run left no folder"
    sleep 1
    (cd world && "$pp" --chunk 1k --partfile mixed.txt --outfile left.out -- "$slow" \
      @scorecost.opt 2>left.err) || { cat world/left.err >&2; fail "the next run: status"; }
    same world/left.single.out world/left.out
    no_leftovers
    ;;

  full_work_folder)
    # The work folder on a file system that fills up while the chunks run: the run fails with
    # the reason, naming the file it could not write, and leaves OUT as it was.
    [ "$(id -u)" = 0 ] || { echo "skipped: mounting a tmpfs needs root"; exit 77; }
    make_world
    mkdir -p full
    mount -t tmpfs -o size=512k partscore-test "$dir/full" ||
      { echo "skipped: no tmpfs could be mounted"; exit 77; }
    trap 'umount "$dir/full"; stop_sshd' EXIT
    fill=$dir/fill-scorecost
    printf '#!/bin/sh\ncat /dev/zero >>"%s/full/fill" 2>/dev/null\nexec %s "$@"\n' "$dir" "$cost" \
      >"$fill"
    chmod +x "$fill"
    echo old >full/res.out
    status=0
    (cd world && "$pp" --chunk 2k --partfile mixed.txt --outfile "$dir/full/res.out" -- "$fill" \
      @scorecost.opt 2>full.err) || status=$?
    [ $status = 1 ] || { cat world/full.err >&2; fail "status $status"; }
    grep -q "^partscore-parallel: couldn't write $dir/full/res\.out\.chunks\.[A-Za-z0-9]*/out\.[0-9]*: No space left on device$" \
      world/full.err || { cat world/full.err >&2; fail "no reason given"; }
    [ "$(cat full/res.out)" = old ] || fail "the result file was changed"
    [ "$(ls -A full | tr '\n' ' ')" = "fill res.out " ] || fail "left in the folder: $(ls -A full)"
    ;;

  *)
    fail "unknown case $case"
    ;;
esac
echo "ok: $case"
