## dominancecount's errors for bad calls: identifiers "dominancecount:..." and a clear
## message, nothing printed, and the session goes on.

%!error id=dominancecount:notEnoughInputs dominancecount ()
%!error id=dominancecount:notEnoughInputs dominancecount ([1; 2])
%!error <1 given> dominancecount ([1; 2])
%!error id=dominancecount:tooManyOutputs [a, b] = dominancecount ([1; 2], [1; 2])

%!error id=dominancecount:notRealDouble dominancecount (single ([1; 2]), [1; 2])
%!error id=dominancecount:notRealDouble dominancecount (int32 ([1; 2]), [1; 2])
%!error id=dominancecount:notRealDouble dominancecount (true (2, 1), [1; 2])
%!error id=dominancecount:notRealDouble dominancecount ("ab", [1; 2])
%!error id=dominancecount:notRealDouble dominancecount ({1; 2}, [1; 2])
%!error id=dominancecount:notRealDouble dominancecount (struct ("a", 1), 1)
%!error id=dominancecount:notRealDouble dominancecount (complex ([1; 2], [0; 1]), [1; 2])
%!error id=dominancecount:notRealDouble dominancecount (sparse ([1; 2]), [1; 2])
%!error <Input 1 \(x\)> dominancecount (single ([1; 2]), [1; 2])
%!error id=dominancecount:notRealDouble dominancecount ([1; 2], single ([1; 2]))
%!error id=dominancecount:notRealDouble dominancecount ([1; 2], complex ([1; 2], [0; 1]))
%!error id=dominancecount:notRealDouble dominancecount ([1; 2], sparse ([1; 2]))
%!error <Input 2 \(y\)> dominancecount ([1; 2], int8 ([1; 2]))

%!error id=dominancecount:tooFewValues dominancecount ([1; 2; 3], [1; 2])
%!error id=dominancecount:tooFewValues dominancecount (zeros (3, 2), [])
%!error <2 values> dominancecount ([1; 2; 3], [1; 2])

## Nothing is printed before an error, and the next call works.
%!test
%! text = evalc ("try, dominancecount ([1; 2; 3], [1; 2]); catch, end");
%! assert (text, "");
%! evalc ("c = dominancecount ([1; 2], [1; 2]);");
%! assert (c, [0; 1]);
