#!/usr/bin/env bash
# check_man.sh PAGE VERSION [PROGRAM]
# A man page renders without a single warning (groff -ww, and man --warnings where man-db is
# installed), names the package version, and documents every option that PROGRAM's --help
# lists.
set -euo pipefail
page=$1 version=$2 program=${3:-}
fail() {
  echo "FAIL: $page: $*" >&2
  exit 1
}

warnings=$(groff -ww -man -z "$page" 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warnings:"$'\n'"$warnings"
if command -v man >/dev/null; then
  for width in 80 60; do
    warnings=$(MANWIDTH=$width man --warnings -l "$page" 2>&1 >/dev/null) || fail "man failed"
    [ -z "$warnings" ] || fail "man warnings at width $width:"$'\n'"$warnings"
  done
fi

grep -q "^\.TH .* \"partscore $version\"" "$page" || fail "the .TH line does not name partscore $version"

if [ -n "$program" ]; then
  # Every option of the usage text, as the page writes it (\-\-name).
  options=$("$program" --help | sed -n 's/^ *--\([a-z]*\) .*/\1/p')
  [ -n "$options" ] || fail "no options in $program --help"
  for name in $options; do
    grep -q "^\.BI \\\\-\\\\-$name=" "$page" || fail "option --$name is not described"
  done
fi
echo "$page: no warnings, $(echo "$options" | wc -w) options described"
