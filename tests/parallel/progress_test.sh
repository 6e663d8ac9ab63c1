#!/usr/bin/env bash
# partscore-parallel on a terminal (a tmux pane on a private tmux server): the progress line is
# drawn while the chunks run, Ctrl-C stops the run and shows the command that resumes it, and
# that command, run as shown, completes the result file of a single run. With
# PARTSCORE_PROGRESS=0 the terminal shows no progress line.
#
#   progress_test.sh PARTSCORE_PARALLEL SCORECOST GENWORLD DIR
set -euo pipefail
pp=$1 cost=$2 genworld=$3 dir=$4
command -v tmux >/dev/null || { echo "tmux is not installed (tools/install-deps)" >&2; exit 1; }
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
sock=$dir/tmux.sock
tm() { tmux -S "$sock" "$@"; }
trap 'tm kill-server 2>/dev/null || true' EXIT
fail() {
  echo "FAIL: $*" >&2
  tm capture-pane -p -t t 2>/dev/null >&2 || true
  exit 1
}
# wait_for <text>: until the pane shows it (at most 60 s).
wait_for() {
  for _ in $(seq 1 600); do
    tm capture-pane -p -J -t t | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the pane never showed: $1"
}

"$genworld" --dir world --concepts 3000 --partitions 400 --seed 7 >/dev/null
(cd world && "$cost" @scorecost.opt --partfile=partitions.txt --outfile=single.out 2>/dev/null)
slow=$dir/slow-scorecost
printf '#!/bin/sh\nsleep 0.4\nexec %s "$@"\n' "$cost" >"$slow"
chmod +x "$slow"

cat >run.sh <<EOF
cd "$dir/world"
"$pp" --chunk 1k --joblog watch.log --partfile partitions.txt --outfile watch.out -- "$slow" @scorecost.opt
echo "exit status \$?"
exec sleep 600
EOF
tm new-session -d -s t -x 200 -y 30 "bash run.sh"
wait_for "chunks, "
wait_for " lines/s, "
line=$(tm capture-pane -p -J -t t | grep -F "chunks, " | tail -1)
echo "progress line: $line"
[[ $line =~ ^partscore-parallel:\ [0-9]+/[0-9]+\ chunks,\ [0-9]+/400\ lines,\ [0-9]+\ lines/s,\ [-0-9:]+\ left,\ [01]/1\ hosts\ busy$ ]] ||
  fail "not the progress line: $line"
tm send-keys -t t C-c
wait_for "exit status 130"
screen=$(tm capture-pane -p -J -t t)
echo "$screen" | grep -q "^partscore-parallel: stopped; the finished chunks are kept in .*watch.log.chunks. To score the rest:$" ||
  fail "no message of the stop"
resume=$(echo "$screen" | grep -A1 "To score the rest:" | tail -1)
echo "resume command: $resume"
[[ $resume == *" --resume -- "* ]] || fail "the command does not resume"
echo "$screen" | grep -q "chunks, .* lines/s" && fail "the progress line was left on the screen"
tm kill-server

(cd world && eval "$resume" 2>resume.err) || { cat world/resume.err >&2; fail "the resume command failed"; }
cmp world/single.out world/watch.out || fail "the resumed result differs from the single run"

# Turned off: nothing but the run's own output.
cat >quiet.sh <<EOF
cd "$dir/world"
PARTSCORE_PROGRESS=0 "$pp" --chunk 1k --partfile partitions.txt --outfile quiet.out -- "$slow" @scorecost.opt
echo "exit status \$?"
exec sleep 600
EOF
tm new-session -d -s t -x 200 -y 30 "bash quiet.sh"
sleep 2
tm capture-pane -p -J -t t | grep -q "chunks, " && fail "a progress line with PARTSCORE_PROGRESS=0"
wait_for "exit status 0"
cmp world/single.out world/quiet.out || fail "the quiet run differs from the single run"
echo "ok: progress"
