#!/usr/bin/env bash
# partscore-parallel against a single run on a full-size world (780,000 concepts, 20,000
# partition lines): wall time on the local host alone and on the local host with two ssh
# "hosts" (a throwaway sshd on 127.0.0.1, tests/parallel/sshd.sh), for several chunk sizes;
# the overhead per chunk is the extra wall time of a run on the local host alone, one chunk at a
# time, divided by its number of chunks. Every result file is checked against the single run.
#
#   bench/parallel/run.sh [BUILD_DIR]   builds what it needs in BUILD_DIR (default build/release)
#   bench/parallel/run.sh --no-build GENWORLD SCORECOMPLEXITY SCORECOST PARTSCORE_PARALLEL DIR
#
# PARTSCORE_BENCH_LINES (default 20000) and PARTSCORE_BENCH_CHUNKS (default "64k 256k 1M") change
# the world's size and the chunk sizes tried.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" = "--no-build" ]; then
  genworld=$2 complexity=$3 cost=$4 pp=$5 dir=$6
else
  build=${1:-$root/build/release}
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j8 --target genworld scorecomplexity scorecost partscore-parallel >/dev/null
  genworld=$build/tools/genworld complexity=$build/scorer/scorecomplexity
  cost=$build/cost/scorecost pp=$build/parallel/partscore-parallel dir=$build/bench/parallel
fi
genworld=$(realpath "$genworld") complexity=$(realpath "$complexity") cost=$(realpath "$cost")
pp=$(realpath "$pp") dir=$(realpath -m "$dir")
lines=${PARTSCORE_BENCH_LINES:-20000}
chunks=${PARTSCORE_BENCH_CHUNKS:-64k 256k 1M}
# shellcheck source=../../tests/parallel/sshd.sh
. "$root/tests/parallel/sshd.sh"
trap stop_sshd EXIT

mkdir -p "$dir"
"$genworld" --dir "$dir/world" --concepts 780000 --partitions "$lines" --seed 1 >/dev/null
start_sshd "$dir/ssh" >/dev/null || { echo "sshd did not start" >&2; exit 1; }
cd "$dir/world"
echo "cores: $(nproc); partition file: $lines lines, $(stat -c %s partitions.txt) bytes;" \
  "PARTSCORE_THREADS=${PARTSCORE_THREADS:-unset}"

seconds() { # seconds <command...>: runs it, prints its wall time
  local start end
  start=$(date +%s%N)
  "$@" || { echo "failed: $*" >&2; return 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
fmt() { awk -v ms="$1" 'BEGIN { printf "%.2f", ms / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for program in scorecomplexity scorecost; do
  case $program in
    scorecomplexity) run=("$complexity" @scorecomplexity.opt) ;;
    scorecost) run=("$cost" @scorecost.opt) ;;
  esac
  single=$(seconds "${run[@]}" --partfile=partitions.txt --outfile=single.out 2>/dev/null)
  echo
  echo "$program: single run $(fmt "$single") s"
  printf '  %-6s %6s | %-28s | %-22s | %-22s\n' chunk chunks "local host, 1 at a time" \
    "local host, $(nproc) at a time" "local + 2 ssh hosts"
  for chunk in $chunks; do
    local=$(seconds "$pp" --chunk "$chunk" --joblog local.log --partfile partitions.txt \
      --outfile local.out -- "${run[@]}" 2>/dev/null)
    cmp -s local.out single.out || { echo "$program, chunk $chunk: local result differs" >&2; exit 1; }
    n=$(($(wc -l <local.log) - 1))
    all=$(seconds "$pp" --jobs-per-host "$(nproc)" --chunk "$chunk" --partfile partitions.txt \
      --outfile all.out -- "${run[@]}" 2>/dev/null)
    cmp -s all.out single.out || { echo "$program, chunk $chunk: result differs" >&2; exit 1; }
    hosts="ssh -F $SSH_CONFIG h1,ssh -F $SSH_CONFIG h2,:"
    three=$(seconds "$pp" -S "$hosts" --chunk "$chunk" --partfile partitions.txt \
      --outfile three.out -- "${run[@]}" 2>/dev/null)
    cmp -s three.out single.out || { echo "$program, chunk $chunk: ssh result differs" >&2; exit 1; }
    printf '  %-6s %6d | %7s s, %6s s per chunk | %7s s, %5s x single | %7s s, %5s x single\n' \
      "$chunk" "$n" "$(fmt "$local")" "$(fmt $(((local - single) / n)))" "$(fmt "$all")" \
      "$(ratio "$single" "$all")" "$(fmt "$three")" "$(ratio "$single" "$three")"
  done
done
