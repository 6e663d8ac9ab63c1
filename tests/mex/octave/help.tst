## help dominancecount: the help text of dominancecount.m beside the plug-in, while calls
## still reach the plug-in.

%!test
%! [text, format] = get_help_text ("dominancecount");
%! assert (format, "plain text");
%! text = regexprep (text, '\s+', ' ');
%! for want = {"rows j that row i dominates", "Larger counts mean dominating more rows", ...
%!             "column vectors", "dominancecount:rowVector", "NaN", "999999", ...
%!             "x(x == 999999) = NaN", "multiple of 1000", "evalc"}
%!   assert (! isempty (strfind (text, want{1})), ["help lacks: " want{1}]);
%! endfor

%!test
%! text = evalc ("help dominancecount");
%! assert (! isempty (strfind (text, "DOMINANCECOUNT For every row of two score columns")));

%!test
%! [~, ~, ext] = fileparts (which ("dominancecount"));
%! assert (ext, ".mex");
%! evalc ("c = dominancecount ([1; 2; 3], [1; 2; 3]);");
%! assert (c, [0; 1; 2]);

%!test
%! text = get_help_text ("plotfrontier");
%! assert (! isempty (strfind (text, ".frontier.txt")));
