#!/usr/bin/env bash
# A cxcfile that is a pipe and lowers a count is read twice, the second time from a copy in
# $TMPDIR; where that copy cannot be made the loading fails with a message saying so.
#
#   copy_fails.sh WORLD TABLES_DUMP_TOOL
set -u
cd "$1" || exit 1
want='enumindfile enumind.txt line 4: "x" is not a number; the reading stops there and the rest of the file is ignored'
want+=$'\n'"couldn't keep a copy of /dev/stdin to read it again: No such file or directory (TMPDIR sets where the copy goes)"
err=$(mktemp)
trap 'rm -f "$err"' EXIT
cat cxc_order.txt | TMPDIR=/nonexistent "$2" --threads 1 enumind.txt /dev/stdin dep_one.txt \
  cx_one.txt rmat.txt 2>"$err" >/dev/null
status=${PIPESTATUS[1]}
got=$(cat "$err")
if [ "$status" != 1 ] || [ "$got" != "$want" ]; then
  printf 'status %s, want 1\nstderr:\n%s\nwant:\n%s\n' "$status" "$got" "$want"
  exit 1
fi
