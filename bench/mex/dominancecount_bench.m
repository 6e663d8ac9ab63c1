## Rows per second of dominancecount inside Octave: the O(m log m) plug-in against the m^2
## form (the same plug-in source built with DOMINANCECOUNT_QUADRATIC) at 10^3, 10^4 and 10^5
## rows, the fast form alone at 10^6 and 10^7 rows, and the m^2 definition written in Octave
## for scale. Both plug-ins must be on the load path.
##
## Each figure is the best of repeated calls (repeated until 0.5 s have passed, at least
## once); progress lines are captured with evalc and discarded.

1;

function [seconds, c] = time_call (f, x, y)
  seconds = Inf;
  total = 0;
  do
    tic ();
    evalc ("c = f (x, y);");
    t = toc ();
    seconds = min (seconds, t);
    total += t;
  until (total >= 0.5)
endfunction

function c = octave_quadratic (x, y)
  m = rows (x);
  c = zeros (m, 1);
  for i = 1:m
    c(i) = sum ((x(i) > x & y(i) >= y) | (y(i) > y & x(i) >= x));
  endfor
endfunction

forms = {
  "fast (plug-in)",      @dominancecount,           [1e3 1e4 1e5 1e6 1e7]
  "m^2 (plug-in)",       @dominancecount_quadratic, [1e3 1e4 1e5]
  "m^2 (Octave code)",   @octave_quadratic,         [1e3 1e4]
};

printf ("%-20s %10s %12s %14s\n", "form", "rows", "seconds", "rows/s");
for m = [1e3 1e4 1e5 1e6 1e7]
  rand ("state", m);
  x = rand (m, 1);
  y = rand (m, 1);
  want = [];
  for k = 1:rows (forms)
    [name, f, sizes] = forms{k, :};
    if (! any (sizes == m))
      continue;
    endif
    [seconds, c] = time_call (f, x, y);
    printf ("%-20s %10d %12.6f %14.0f\n", name, m, seconds, m / seconds);
    if (isempty (want))
      want = c;
    elseif (! isequal (c, want))
      error ("dominancecount_bench: %s differs at %d rows", name, m);
    endif
  endfor
endfor
