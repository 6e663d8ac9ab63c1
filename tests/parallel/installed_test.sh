#!/usr/bin/env bash
# installed_test.sh BUILD DIR: cmake --install puts partscore-parallel into bin/ (one program, no
# helper beside it), the bundled example and the Slurm recipes into share/partscore/examples/;
# a copy of the installed example scored from there by the installed runner is the single run's.
set -euo pipefail
build=$1 dir=$2
rm -rf "$dir"
mkdir -p "$dir"
cmake --install "$build" --prefix "$dir/prefix" >/dev/null
share=share/partscore/examples
for f in bin/partscore-parallel \
  share/man/man1/partscore-parallel.1 $share/small/partitions.txt $share/small/scorecost.opt \
  $share/small/scorecomplexity.opt $share/small/README.md $share/slurm/partscore.sbatch \
  $share/slurm/partscore-array.sbatch $share/slurm/srun-ssh; do
  [ -e "$dir/prefix/$f" ] || { echo "FAIL: $f not installed" >&2; exit 1; }
done
for f in $share/slurm/partscore.sbatch $share/slurm/partscore-array.sbatch $share/slurm/srun-ssh; do
  [ -x "$dir/prefix/$f" ] || { echo "FAIL: $f is not executable" >&2; exit 1; }
done
# The frontier plot, when the build has it, with its man page.
if [ -e "$build/frontier/partscore-frontier" ]; then
  for f in bin/partscore-frontier share/man/man1/partscore-frontier.1; do
    [ -e "$dir/prefix/$f" ] || { echo "FAIL: $f not installed" >&2; exit 1; }
  done
fi
# The recipes find the runner of their installation from their folder.
[ -x "$dir/prefix/$share/slurm/../../../../bin/partscore-parallel" ] ||
  { echo "FAIL: the recipes' path to bin/ is wrong" >&2; exit 1; }
cp -r "$dir/prefix/$share/small" "$dir/world"
cd "$dir/world"
"$dir/prefix/bin/scorecost" @scorecost.opt --outfile=single.out
"$dir/prefix/bin/partscore-parallel" --chunk 100 --partfile partitions.txt --outfile spread.out \
  -- "$dir/prefix/bin/scorecost" @scorecost.opt
cmp single.out spread.out || { echo "FAIL: the installed run differs" >&2; exit 1; }
cd /
rm -rf "$dir"
echo "ok: installed"
