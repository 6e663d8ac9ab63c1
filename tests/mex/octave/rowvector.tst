## dominancecount with an x of one row and several columns: one candidate, counted as
## before, with the warning dominancecount:rowVector through Octave's warning().

%!function c = dc (x, y)
%!  evalc ("c = dominancecount (x, y);");
%!endfunction

%!warning id=dominancecount:rowVector dominancecount ([5 6 7], 1);
%!warning <candidates are rows, pass column vectors> dominancecount ([5 6 7], [1 2 3]);
%!warning <1-by-2> dominancecount ([1 2], 1);

## The result is what it was: one row, further columns 0.
%!test
%! state = warning ("off", "dominancecount:rowVector");
%! unwind_protect
%!   assert (dc ([5 6 7], 1), [0 0 0]);
%!   assert (dc ([NaN 1], NaN), [0 0]);
%! unwind_protect_cleanup
%!   warning (state);
%! end_unwind_protect

## Other shapes warn nothing.
%!test
%! shapes = {[1; 2; 3], 7, zeros(1, 0), zeros(0, 3), zeros(2, 3)};
%! for k = 1:numel (shapes)
%!   x = shapes{k};
%!   lastwarn ("");
%!   dc (x, zeros (rows (x), 1));
%!   assert (lastwarn (), "", sprintf ("shape %d-by-%d", rows (x), columns (x)));
%! endfor

## Turned into an error, the warning stops the call before any output or progress line.
%!test
%! state = warning ("error", "dominancecount:rowVector");
%! unwind_protect
%!   text = evalc ("try, c = dominancecount ([1 2], 1); catch err, end");
%!   assert (err.identifier, "dominancecount:rowVector");
%!   assert (text, "");
%!   assert (exist ("c", "var"), 0);
%! unwind_protect_cleanup
%!   warning (state);
%! end_unwind_protect
