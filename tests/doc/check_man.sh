#!/usr/bin/env bash
# check_man.sh PAGE VERSION [PROGRAM]
# A man page renders without a single warning (groff -ww, and man --warnings where man-db is
# installed), names the current package version if it names one, and documents every option
# that PROGRAM's --help lists.
set -euo pipefail
page=$1 version=$2 program=${3:-} options=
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

# A page that names a package version names the current one.
th=$(grep -m1 '^\.TH ' "$page") || fail "no .TH line"
if [[ $th =~ partscore\ ([0-9][0-9.]*) ]] && [ "${BASH_REMATCH[1]}" != "$version" ]; then
  fail "the .TH line names partscore ${BASH_REMATCH[1]}, the project is $version"
fi

if [ -n "$program" ]; then
  # Every option of the usage text, as the page writes it: \-\-name=value for the programs of
  # the Options library, \-\-name and \-\-name value for the runner's own options.
  options=$("$program" --help | sed -n 's/^ *--\([a-z][a-z-]*\) .*/\1/p')
  [ -n "$options" ] || fail "no options in $program --help"
  for name in $options; do
    pattern=${name//-/\\\\-} # a hyphen is \- in the page
    grep -q "^\.BI\? \\\\-\\\\-$pattern\([= ]\|$\)" "$page" || fail "option --$name is not described"
  done
fi
echo "$page: no warnings${program:+, $(echo "$options" | wc -w) options described}"
