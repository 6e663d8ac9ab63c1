#!/usr/bin/env bash
# matlab_syntax.sh FILE.m...
# The Octave files meant for MATLAB too use no syntax that only Octave reads: '#' comments,
# '!' for not, double-quoted strings, the endif/endfor/endfunction family, unwind_protect,
# printf, increment operators, '**' and chained indexing such as f(x)(1).
set -euo pipefail
status=0
for file in "$@"; do
  awk -v file="$file" '
    {
      line = $0
      # Character arrays first (a quote after a name, a closing bracket or a quote is a
      # transpose), then the comment that may follow.
      out = ""
      while (match(line, /(^|[^A-Za-z0-9_)\]}.'"'"'])'"'"'[^'"'"']*'"'"'/)) {
        out = out substr(line, 1, RSTART) "S"
        line = substr(line, RSTART + RLENGTH)
      }
      code = out line
      sub(/%.*/, "", code)
      if (code ~ /#|!|"/ ||
          code ~ /(^|[^A-Za-z0-9_])(endif|endfor|endwhile|endfunction|endswitch|end_try_catch|unwind_protect|end_unwind_protect|printf|puts|fputs)([^A-Za-z0-9_]|$)/ ||
          code ~ /\+\+|--|\+=|-=|\*=|\/=|\*\*/ || code ~ /\)\(/) {
        printf "%s:%d: not MATLAB syntax: %s\n", file, NR, $0
        bad = 1
      }
    }
    END { exit bad }' "$file" || status=1
done
[ $status -eq 0 ] && echo "MATLAB syntax: $# file(s) clean"
exit $status
