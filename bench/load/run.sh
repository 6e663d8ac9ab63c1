#!/usr/bin/env bash
# Table loading of scorecomplexity in time and memory, on 1 thread and on all: the cxcfile and
# cxfile of a full-size world as they are, with all their numbers on one line, and with lines
# ended by '\r' only, at about 100 MB and 400 MB (the world's triples given again, which sets
# the same tables). Each case runs 3 times, the programs (and a baseline, with --vs) taking
# turns; the best wall time and the peak memory are printed.
#
#   bench/load/run.sh [--vs BASELINE] [BUILD_DIR]
#   bench/load/run.sh [--vs BASELINE] --no-build GENWORLD SCORECOMPLEXITY WORLD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
baseline=
if [ "${1:-}" = "--vs" ]; then
  baseline=$2
  shift 2
fi
if [ "${1:-}" = "--no-build" ]; then
  genworld=$2 complexity=$3 world=$4
else
  build=${1:-$root/build/release}
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j4 --target genworld scorecomplexity >/dev/null
  genworld=$build/tools/genworld complexity=$build/scorer/scorecomplexity
  world=$build/bench/load/world
fi
for exe in "$genworld" "$complexity" ${baseline:+"$baseline"}; do
  [ "${exe#/}" != "$exe" ] || { echo "give absolute paths" >&2; exit 1; }
done
if [ ! -f "$world/cx.400.cr" ]; then
  mkdir -p "$world"
  "$genworld" --dir "$world" --concepts 780000 --partitions 10 --seed 1 >/dev/null
  echo A >"$world/none.txt"
  for size in 100 400; do
    copies=$((size == 100 ? 1 : 4))
    for t in cxc cx; do
      for _ in $(seq "$copies"); do cat "$world/$t.txt"; done >"$world/$t.$size.lines"
      tr '\n' ' ' <"$world/$t.$size.lines" >"$world/$t.$size.one"
      tr '\n' '\r' <"$world/$t.$size.lines" >"$world/$t.$size.cr"
    done
  done
fi
cd "$world"
all=$(nproc)
echo "CPUs: $all (nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg)"

# run PROGRAM THREADS SIZE FORM: "<seconds> <peak KB>" of a load of the tables (no partition).
run() {
  PARTSCORE_THREADS=$2 /usr/bin/time -f '%e %M' -o time.txt "$1" @scorecomplexity.opt \
    --cxcfile="cxc.$3.$4" --cxfile="cx.$3.$4" --partfile=none.txt --outfile=none.out
  cat time.txt
}

programs=("$complexity")
[ -z "$baseline" ] || programs+=("$baseline")
printf '%-5s %-6s %-8s' MB form threads
for p in "${programs[@]}"; do printf ' %-26s' "$(basename "$(dirname "$p")")/$(basename "$p")"; done
echo
for size in 100 400; do
  bytes=$(($(stat -c %s "cxc.$size.lines") + $(stat -c %s "cx.$size.lines")))
  for form in lines one cr; do
    for threads in 1 "$all"; do
      declare -A best=() peak=()
      for _ in 1 2 3; do
        for p in "${programs[@]}"; do
          read -r s kb < <(run "$p" "$threads" "$size" "$form")
          if [ -z "${best[$p]:-}" ] || awk -v a="$s" -v b="${best[$p]}" 'BEGIN { exit !(a < b) }'; then
            best[$p]=$s
          fi
          peak[$p]=$kb
        done
      done
      printf '%-5s %-6s %-8s' "$((bytes / 1000000))" "$form" "$threads"
      for p in "${programs[@]}"; do printf ' %-26s' "${best[$p]} s, $((peak[$p] / 1024)) MB"; done
      echo
      unset best peak
    done
  done
done
