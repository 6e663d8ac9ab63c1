#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build (cmake --preset fuzz && cmake --build --preset fuzz).
#
#   fuzz/run.sh [--build DIR] [--work DIR] [--seconds N] [--runs R] [--jobs J] [target...]
#
# Each target (all of them when none is named) runs for N seconds (default 600) with J worker
# processes (default 1); with --runs, each worker also stops after R executions (its final
# "stat::number_of_executed_units" counts them). A target starts from a copy of its seed
# corpus in WORK/<target> (WORK is DIR/fuzz/work unless given); the inputs it finds stay there
# for the next run. A failing input is written to WORK/artifacts/<target>/; keep it in
# fuzz/regressions/<target>/ once fixed, so that the normal test suite replays it. The last
# lines of each target's log are printed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build/fuzz
seconds=600
runs=
jobs=1
workroot=
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --work) workroot=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
build=$(cd "$build" && pwd)
[ -n "$workroot" ] || workroot=$build/fuzz/work
mkdir -p "$workroot"
workroot=$(cd "$workroot" && pwd)
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(ls "$here/corpus")

status=0
for t in "${targets[@]}"; do
  exe=$build/fuzz/fuzz_$t
  [ -x "$exe" ] || { echo "run.sh: no fuzz program $exe (build the fuzz preset)" >&2; exit 1; }
  work=$workroot/$t
  art=$workroot/artifacts/$t
  mkdir -p "$work" "$art"
  cp -n "$here/corpus/$t/"* "$work/" 2>/dev/null || true
  log=$workroot/$t.log
  args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -close_fd_mask=3
        -print_final_stats=1 -artifact_prefix="$art/")
  [ -z "$runs" ] || args+=(-runs="$runs")
  if [ "$jobs" -gt 1 ]; then
    args+=(-jobs="$jobs" -workers="$jobs")
  fi
  echo "== $t: $seconds s, $jobs job(s)"
  if ! (cd "$art" && "$exe" "${args[@]}" "$work" >"$log" 2>&1); then
    status=1
    echo "run.sh: $t FAILED; inputs in $art" >&2
  fi
  if [ "$jobs" -gt 1 ]; then cat "$art"/fuzz-*.log >>"$log" 2>/dev/null || true; fi
  grep -E 'stat::|cov:|ERROR|SUMMARY|Test unit' "$log" | tail -12 || true
done
exit $status
