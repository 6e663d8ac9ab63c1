#!/usr/bin/env bash
# installed_test.sh BUILD EXAMPLE DIR: cmake --install puts partscore-parallel into bin/ and its
# helper into libexec/partscore/; from there it scores the example world as a single run does.
set -euo pipefail
build=$1 example=$2 dir=$3
rm -rf "$dir"
mkdir -p "$dir"
cmake --install "$build" --prefix "$dir/prefix" >/dev/null
for f in bin/partscore-parallel libexec/partscore/partscore-chunks share/man/man1/partscore-parallel.1; do
  [ -e "$dir/prefix/$f" ] || { echo "FAIL: $f not installed" >&2; exit 1; }
done
cp -r "$example" "$dir/world"
cd "$dir/world"
"$dir/prefix/bin/scorecost" @scorecost.opt --outfile=single.out
"$dir/prefix/bin/partscore-parallel" --chunk 100 --partfile partitions.txt --outfile spread.out \
  -- "$dir/prefix/bin/scorecost" @scorecost.opt
cmp single.out spread.out || { echo "FAIL: the installed run differs" >&2; exit 1; }
cd /
rm -rf "$dir"
echo "ok: installed"
