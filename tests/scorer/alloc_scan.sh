#!/usr/bin/env bash
# Loads tables under a scan of address-space limits: every run either loads them (status 0 and
# the tables of an unlimited run) or ends with "ERROR: malloc failed" and status 1, never with a
# crash or an abort. The scan starts at the lowest limit at which the tool starts at all.
#
#   alloc_scan.sh DIR TOOL THREADS ENUMIND CXC DEP CX RMAT
set -u
dir=$1 tool=$2 threads=$3
shift 3
cd "$dir" || exit 2
err=$(mktemp)
trap 'rm -f "$err"' EXIT
want=$("$tool" --threads "$threads" --digest "$@" 2>/dev/null) || exit 2
run() { # run <MiB> <files>: the tool under the limit; sets got and status
  local limit=$(($1 * 1024))
  shift
  got=$(ulimit -v $limit && exec "$tool" --threads "$threads" --digest "$@" 2>"$err")
  status=$?
}
first=8
while [ $first -lt 512 ]; do
  run $first "$@"
  [ $status -le 1 ] && break
  first=$((first + 1))
done
failed=0 loaded=0
for ((mb = first; mb < first + 240; mb += 3)); do
  run $mb "$@"
  if [ $status = 0 ] && [ "$got" = "$want" ]; then
    loaded=1
  elif [ $status = 1 ] && [ "$(tail -c 20 "$err")" = "ERROR: malloc failed" ]; then
    :
  else
    echo "limit $mb MiB: status $status, stderr ends: $(tail -c 200 "$err")"
    failed=1
  fi
done
[ $loaded = 1 ] || { echo "no limit of the scan loaded the tables"; failed=1; }
exit $failed
