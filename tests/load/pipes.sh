#!/usr/bin/env bash
# Runs a command on table files in a folder, then again with the named tables replaced by pipes
# (FIFOs of the same names, each written once) or, with --gzip, by gzip-compressed files of the
# same names, and compares standard output, standard error and the exit status of the two runs.
#
#   pipes.sh [--gzip] DIR "TABLE ..." COMMAND [ARG ...]
#
# DIR holds the files; COMMAND runs in a copy of it.
set -u
gzip=0
if [ "$1" = --gzip ]; then
  gzip=1
  shift
fi
dir=$1 tables=$2
shift 2
work=$(mktemp -d)
writers=()
cleanup() {
  for pid in "${writers[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$dir" "$work/files"
cp -r "$dir" "$work/pipes"
(cd "$work/files" && "$@" >"$work/want.out" 2>"$work/want.err")
want=$?
mkdir "$work/saved"
for t in $tables; do
  mv "$work/pipes/$t" "$work/saved/$t"
  if [ $gzip = 1 ]; then
    gzip -c "$work/saved/$t" >"$work/pipes/$t"
    continue
  fi
  mkfifo "$work/pipes/$t"
  # A writer whose pipe is never opened waits in its open until it is stopped.
  cat "$work/saved/$t" >"$work/pipes/$t" 2>/dev/null </dev/null &
  writers+=($!)
done
(cd "$work/pipes" && "$@" >"$work/got.out" 2>"$work/got.err")
got=$?
if [ "$got" != "$want" ] || ! cmp -s "$work/want.out" "$work/got.out" ||
  ! cmp -s "$work/want.err" "$work/got.err"; then
  echo "pipes or gzip files differ from plain files (status $got, want $want)"
  diff "$work/want.err" "$work/got.err" | head -20
  diff "$work/want.out" "$work/got.out" | head -20
  exit 1
fi
