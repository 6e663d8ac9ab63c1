#!/usr/bin/env bash
# check_install.sh BUILD PREFIX
# cmake --install puts the programs, the man pages and, when the plug-in is built, the Octave
# files beside it; the installed man pages render and help dominancecount works from there.
set -euo pipefail
build=$1 prefix=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/scorecomplexity bin/scorecost bin/partscore-frontier bin/partscore-partitions \
  share/man/man1/scorecomplexity.1 share/man/man1/scorecost.1 share/man/man1/partscore-frontier.1 \
  share/man/man1/partscore-partitions.1; do
  [ -e "$prefix/$f" ] || fail "$f not installed"
done
# The example world's own files and nothing that runs of the README wrote beside them in the
# source tree (results, tables, pictures, sampled partitions).
example=$(cd "$prefix/share/partscore/examples/small" && LC_ALL=C ls -A | tr '\n' ' ')
expected="README.md attested.txt compex.txt cx.txt cxc.txt dep.txt enumind.txt need.txt \
partitions.txt rmat.txt scorecomplexity.opt scorecost.opt "
[ "$example" = "$expected" ] || fail "share/partscore/examples/small holds: $example"
if [ -e "$prefix/lib/mex/dominancecount.mex" ]; then
  for f in dominancecount.m plotfrontier.m; do
    [ -e "$prefix/lib/mex/$f" ] || fail "lib/mex/$f not installed beside the plug-in"
  done
  if command -v octave-cli >/dev/null; then
    text=$(octave-cli --no-gui --norc --no-history --quiet \
      --eval "addpath('$prefix/lib/mex'); help dominancecount" 2>/dev/null)
    grep -q 'DOMINANCECOUNT For every row' <<<"$text" || fail "help dominancecount: $text"
  fi
fi
if command -v man >/dev/null; then
  MANPATH=$prefix/share/man man -w scorecost >/dev/null || fail "man does not find scorecost"
  MANPATH=$prefix/share/man man -w partscore-frontier >/dev/null ||
    fail "man does not find partscore-frontier"
  MANPATH=$prefix/share/man man -w partscore-partitions >/dev/null ||
    fail "man does not find partscore-partitions"
fi
rm -rf "$prefix"
echo "installation complete"
