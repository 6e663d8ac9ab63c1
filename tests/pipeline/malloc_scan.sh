#!/usr/bin/env bash
# Runs a program on the bundled example under many address-space limits (ulimit -v): every run
# ends with status 0 and the complete result, or with status 1 and "ERROR: malloc failed" or a
# "couldn't ..." message; never with a signal, an abort or a sanitizer report. (A worker thread
# that does not get its memory is left out and the run goes on with the others; the heap says so
# on standard error.)
#
#   malloc_scan.sh PROGRAM OPTIONS-FILE RESULT-FILE EXAMPLE-DIR WORKDIR
set -u
exe=$1 opts=$2 result=$3 example=$4 work=$5
rm -rf "$work" && mkdir -p "$work" && cp -r "$example"/. "$work" && cd "$work" || exit 1
"$exe" "@$opts" 2>/dev/null && mv "$result" reference.out || { echo "FAIL: unlimited run" >&2; exit 1; }

failures=0 failed=0 passed=0
limits="$(seq 1500 1500 60000) $(seq 80000 20000 400000)"
for threads in 1 2 4; do
  for kb in $limits; do
    rm -f "$result"
    export PARTSCORE_THREADS=$threads
    # Below some limit the program itself does not fit: it cannot even refuse a bad
    # PARTSCORE_THREADS, the first thing it does.
    (ulimit -v "$kb" && PARTSCORE_THREADS=x exec "$exe") >/dev/null 2>&1
    [ $? = 1 ] || continue
    (ulimit -v "$kb" && exec "$exe" "@$opts") >stdout.txt 2>stderr.txt
    status=$?
    err=$(cat stderr.txt)
    if [ $status = 0 ] && cmp -s "$result" reference.out; then
      passed=$((passed + 1))
    elif [ $status = 1 ] && { [[ $err == *"ERROR: malloc failed" ]] || [[ $err == *"couldn't "* ]]; }; then
      failed=$((failed + 1))
    else
      echo "FAIL: $threads threads, ulimit -v $kb: status $status, stderr: $(head -c 300 stderr.txt)" >&2
      failures=$((failures + 1))
    fi
  done
done
echo "$passed complete runs, $failed runs ended by the limit with status 1"
if [ $passed = 0 ] || [ $failed = 0 ]; then
  echo "FAIL: the limits did not cover both ends" >&2
  failures=$((failures + 1))
fi
[ $failures = 0 ]
