#!/usr/bin/env bash
# The progress line under a real terminal (tmux): shown while lines are scored, messages above
# it and never mixed into it, ended by a summary; off with PARTSCORE_PROGRESS=0; and nothing at
# all added when standard error is not a terminal.
#
#   progress_tty.sh SCORECOST EXAMPLE-DIR WORKDIR
set -u
exe=$1 example=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cp -r "$example"/. "$work" && cd "$work" || exit 1
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed" >&2; exit 1; }
socket=partscore-progress-$$
trap 'tmux -L $socket kill-server 2>/dev/null' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
message="partfile fifo line 2: category 99999 has no compex line; counted as empty"

# run_case NAME ENV: scorecost in a terminal, reading a FIFO fed slowly here; leaves the screen
# while lines are coming in NAME.during and at the end in NAME.after.
run_case() {
  local name=$1 env=$2
  rm -f fifo out.txt && mkfifo fifo
  tmux -L "$socket" new-session -d -s "$name" -x 120 -y 10 \
    "env $env PARTSCORE_THREADS=2 '$exe' @scorecost.opt --partfile=fifo --outfile=out.txt; echo status=\$?; sleep 60"
  exec 3>fifo
  printf '1 2\n99999 1\n3 4\n' >&3
  # Once the three results are in, the line has had its time to be redrawn (4 times a second);
  # waiting for the results rather than a fixed time keeps the test right on a busy machine.
  for _ in $(seq 300); do
    [ -f out.txt ] && [ "$(wc -l <out.txt)" -ge 3 ] && break
    sleep 0.1
  done
  sleep 0.8
  tmux -L "$socket" capture-pane -p -t "$name" >"$name.during"
  printf '5 6\n' >&3
  exec 3>&-
  for _ in $(seq 100); do
    tmux -L "$socket" capture-pane -p -t "$name" >"$name.after"
    grep -q '^status=' "$name.after" && break
    sleep 0.1
  done
  tmux -L "$socket" kill-session -t "$name"
}

run_case shown ""
grep -q '^status=0$' shown.after || fail "shown: the run did not end with status 0"
[ "$(grep -c 'scorecost: 3 lines, [0-9,]* lines/s, 2 threads' shown.during)" = 1 ] ||
  fail "shown: no progress line while lines were scored: $(cat shown.during)"
[ "$(grep -nx "$message" shown.during | cut -d: -f1)" = 1 ] ||
  fail "shown: the message is not on a line of its own above the progress line"
[ "$(sed -n 2p shown.during | grep -c '^scorecost: 3 lines')" = 1 ] ||
  fail "shown: the progress line is not right below the message"
[ "$(grep -cx "$message" shown.after)" = 1 ] || fail "shown: the message is not kept once"
grep -q '^scorecost: 4 lines in [0-9.]* s, [0-9,]* lines/s, 2 threads$' shown.after ||
  fail "shown: no summary line at the end: $(cat shown.after)"
grep -q 'lines, ' shown.after && fail "shown: the progress line was left behind"

for value in 0 off No FALSE; do
  run_case off "PARTSCORE_PROGRESS=$value"
  [ "$(grep -v '^$' off.after)" = "$message"$'\n'"status=0" ] ||
    fail "off: PARTSCORE_PROGRESS=$value still added to the terminal: $(cat off.after)"
done

# Not a terminal: standard error holds the message alone.
rm -f fifo && mkfifo fifo
PARTSCORE_THREADS=2 "$exe" @scorecost.opt --partfile=fifo --outfile=out.txt 2>stderr.txt &
pid=$!
{ printf '1 2\n99999 1\n3 4\n'; sleep 1; printf '5 6\n'; } >fifo
wait $pid || fail "pipe: status $?"
[ "$(cat stderr.txt)" = "$message" ] || fail "pipe: standard error holds more: $(cat -A stderr.txt)"

# A value that is none of the known ones is warned about, once, and leaves the line on.
PARTSCORE_PROGRESS=maybe "$exe" @scorecost.opt --partfile=partitions.txt --outfile=out.txt \
  2>stderr.txt || fail "unknown value: status $?"
want="scorecost: PARTSCORE_PROGRESS=maybe is none of 0/1, no/yes, off/on, false/true; the progress line stays on"
[ "$(cat stderr.txt)" = "$want" ] || fail "unknown value: $(cat -A stderr.txt)"

[ $failures = 0 ]
