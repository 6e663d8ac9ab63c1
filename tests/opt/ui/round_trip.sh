#!/bin/sh
# Writes an options file from settings given on the command line, reads it back in a second
# run, and checks (after the line of the quit function) that both runs end with the same values. Prints the file and the values.
# With "edges" as second argument: characters and levels that need care in the file.
prog=$1
case=${2:-file}
if [ "$case" = edges ]; then
  tab=$(printf '\t')
  OPTUI_QUIT=1 "$prog" edges '-k ' "-u$tab" -vvvvvvvvvvvv --verbosity=9 --verbosity --verbosity \
    "--sep= " %rt.opt >first.txt || exit 1
else
  OPTUI_QUIT=1 "$prog" file -a 42 -b-7 -c 1.25e-3 -t- -B+ -N -vvvv '-k#' -u@ \
  -s "three word text" -E "" -S "a b" -z -3 -h 17 -F 0.125 -e 99 -r 7,8,9 \
  '--outfile=o u t' --a_long_name_of_thirty_four_chars__=123 --ratio=1e10 %rt.opt >first.txt || exit 1
fi
"$prog" "$case" @rt.opt >second.txt || exit 1
cat rt.opt
echo ----
cat first.txt
echo ----
sed 1d first.txt | cmp - second.txt && echo "second run: identical values"
