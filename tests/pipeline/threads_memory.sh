#!/usr/bin/env bash
# A program under an address-space limit of 400 MB (a cluster's ulimit -v) on many threads: 8
# threads fit without a word; at 64 the run goes on with the workers there is memory for and
# says so in one line. Either way the result file is that of one thread.
#
#   threads_memory.sh PROGRAM OPTIONS-FILE RESULT-FILE EXAMPLE-DIR WORKDIR
set -u
exe=$1 opts=$2 result=$3 example=$4 work=$5
rm -rf "$work" && mkdir -p "$work" && cp -r "$example"/. "$work" && cd "$work" || exit 1
PARTSCORE_THREADS=1 "$exe" "@$opts" && mv "$result" reference.out || { echo "FAIL: one thread"; exit 1; }
name=$(basename "$exe")
failures=0
for threads in 8 64; do
  rm -f "$result"
  (ulimit -v 400000 && PARTSCORE_THREADS=$threads exec "$exe" "@$opts") 2>stderr.txt
  status=$?
  err=$(cat stderr.txt)
  if [ $status != 0 ] || ! cmp -s "$result" reference.out; then
    echo "FAIL: $threads threads: status $status, stderr: $err"
    failures=$((failures + 1))
  elif [ $threads = 8 ] && [ -n "$err" ]; then
    echo "FAIL: 8 threads: unexpected message: $err"
    failures=$((failures + 1))
  elif [ -n "$err" ]; then
    re="^$name: memory for ([0-9]+) of $threads threads; running on ([0-9]+) \(PARTSCORE_THREADS sets the number\)$"
    if ! [[ $err =~ $re ]] || [ $((BASH_REMATCH[1] + BASH_REMATCH[2])) != $threads ]; then
      echo "FAIL: $threads threads: message: $err"
      failures=$((failures + 1))
    else
      echo "$threads threads: $err"
    fi
  fi
done
[ $failures = 0 ]
