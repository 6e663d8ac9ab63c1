#!/bin/sh
# Runs the menu at a terminal (a tmux pane), types commands into it as a person would, and
# compares the final screen with the golden screen (UPDATE_GOLDEN=1 rewrites it).
tmux=$1 prog=$2 golden=$3
work=$(mktemp -d) || exit 1
cd "$work" || exit 1
# A private server whose socket lives in the work folder and goes with it.
t() { "$tmux" -S "$work/tmux.sock" -f /dev/null "$@"; }
finish() { t kill-server 2>/dev/null; cd /; rm -rf "$work"; exit "$1"; }
# Waits until the pane shows at least $2 lines that begin with $1.
wait_for() {
  i=0
  while [ $i -lt 200 ]; do
    n=$(t capture-pane -p -S - | grep -c "^$1")
    [ "$n" -ge "$2" ] && return 0
    sleep 0.05
    i=$((i + 1))
  done
  echo "timed out waiting for $2 lines beginning with [$1]; screen:"
  t capture-pane -p -S -
  finish 1
}
t new-session -d -x 100 -y 80 "'$prog' many12 --menu -d 4; echo \"status \$?\"; sleep 30" || finish 1
wait_for '->' 1
t send-keys 'c 5' Enter
wait_for '->' 2
t send-keys '+5' Enter
wait_for '->' 3
t send-keys '? c' Enter
wait_for '->' 4
t send-keys '$' Enter
wait_for 'status ' 1
t capture-pane -p -S - | sed -e '/^$/d' >screen.txt
if [ "$UPDATE_GOLDEN" = 1 ]; then
  cp screen.txt "$golden"
  finish 0
fi
if ! cmp -s screen.txt "$golden"; then
  echo "screen differs from $golden:"
  diff "$golden" screen.txt
  finish 1
fi
finish 0
