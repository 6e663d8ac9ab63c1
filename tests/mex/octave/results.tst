## dominancecount inside Octave: counts, the output's shape and class, and which values
## of the inputs are read. Progress lines are captured (and checked in progress.tst).

%!function c = dc (x, y)
%!  evalc ("c = dominancecount (x, y);");
%!endfunction

## Fixed cases: x, y, the expected output.
%!test
%! cases = {
%!   [1; 2; 3],         [1; 2; 3],         [0; 1; 2]
%!   [1; 2],            [2; 1],            [0; 0]
%!   [5; 5],            [7; 7],            [0; 0]
%!   [2; 2],            [1; 3],            [0; 1]
%!   [1; 3],            [4; 4],            [0; 1]
%!   [2; 2; 2; 1],      [2; 2; 2; 1],      [1; 1; 1; 0]
%!   [-0; 0],           [1; 2],            [0; 1]
%!   [-0; 0],           [0; -0],           [0; 0]
%!   [-Inf; Inf; 0],    [0; 0; 0],         [0; 2; 1]
%!   [NaN; 1; 2; 3],    [9; 1; 2; 3],      [0; 0; 1; 2]
%!   [9; 1; 2; 3],      [NaN; 1; 2; 3],    [0; 0; 1; 2]
%!   [NaN; NaN],        [NaN; NaN],        [0; 0]
%! };
%! for k = 1:rows (cases)
%!   [x, y, want] = cases{k, :};
%!   c = dc (x, y);
%!   assert (class (c), "double");
%!   assert (issparse (c), false);
%!   assert (c, want, 0);
%! endfor

## Shape: m-by-n like x, further columns 0; x's further columns are not read.
%!assert (dc ([1 7; 2 -7; 3 NaN], [1; 2; 3]), [0 0; 1 0; 2 0])
%!assert (size (dc (zeros (4, 3), zeros (4, 1))), [4 3])

## Only the first m values of y are read, whatever its shape.
%!assert (dc ([1; 2; 3], [1; 2; 3; -5; 100]), [0; 1; 2])
%!assert (dc ([1; 2; 3], [3 2 1]), [0; 0; 0])
%!assert (dc ([1; 2; 3], [1 3; 2 -5]), [0; 1; 2])

## A row x has one row (with a warning, checked in rowvector.tst).
%!test
%! state = warning ("off", "dominancecount:rowVector");
%! unwind_protect
%!   assert (dc ([5 6 7], 1), [0 0 0]);
%! unwind_protect_cleanup
%!   warning (state);
%! end_unwind_protect

## Empty x: empty output of x's shape.
%!assert (size (dc ([], [])), [0 0])
%!assert (size (dc (zeros (0, 3), [])), [0 3])
%!assert (size (dc (zeros (3, 0), [])), [3 0])

## Further inputs are ignored.
%!test
%! evalc ("c = dominancecount ([1; 2], [1; 2], 'extra');");
%! assert (c, [0; 1]);

## Without an output variable the answer goes to ans.
%!test
%! evalc ("dominancecount ([1; 2; 3], [1; 2; 3]); c = ans;");
%! assert (c, [0; 1; 2]);
