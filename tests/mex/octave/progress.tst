## dominancecount's progress lines: "%d\n" for every multiple of 1000 below m, in
## increasing order, printed through mexPrintf; none for an empty x.

%!function text = progress (m, n)
%!  x = zeros (m, n);
%!  y = zeros (m, 1);
%!  text = evalc ("c = dominancecount (x, y);");
%!endfunction

%!test
%! cases = {
%!   0,     1, ""
%!   0,     3, ""
%!   5,     0, ""
%!   1,     1, "0\n"
%!   999,   1, "0\n"
%!   1000,  1, "0\n"
%!   1001,  1, "0\n1000\n"
%!   2001,  2, "0\n1000\n2000\n"
%!   3000,  1, "0\n1000\n2000\n"
%!   3001,  1, "0\n1000\n2000\n3000\n"
%! };
%! for k = 1:rows (cases)
%!   [m, n, want] = cases{k, :};
%!   assert (progress (m, n), want);
%! endfor

%!test
%! want = sprintf ("%d\n", 0:1000:12344);
%! assert (progress (12345, 1), want);
