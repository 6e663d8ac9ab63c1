#!/usr/bin/env bash
# Loads the same tables one after the other and side by side, at several thread counts and
# chunk sizes, and compares the tables, the messages and the exit status with those of the
# one-thread reading.
#
#   same_loads.sh DIR TOOL [--digest] ENUMIND CXC DEP CX RMAT
#
# DIR is the working directory (the file names are relative to it); TOOL is tables_dump_tool.
# CHUNKS (environment) lists the chunk sizes, in bytes.
set -u
dir=$1 tool=$2
shift 2
cd "$dir" || exit 2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$tool" --threads 1 "$@" >"$out/want.out" 2>"$out/want.err"
want=$?
failed=0
for threads in 2 3 8; do
  for chunk in ${CHUNKS:-3 64 4096 262144}; do
    "$tool" --threads "$threads" --chunk "$chunk" "$@" >"$out/got.out" 2>"$out/got.err"
    got=$?
    if [ "$got" != "$want" ] || ! cmp -s "$out/want.out" "$out/got.out" ||
      ! cmp -s "$out/want.err" "$out/got.err"; then
      echo "threads $threads, chunk $chunk: differs from the one-thread reading (status $got, want $want)"
      diff "$out/want.err" "$out/got.err" | head -20
      diff "$out/want.out" "$out/got.out" | head -20
      failed=1
    fi
  done
done
exit $failed
