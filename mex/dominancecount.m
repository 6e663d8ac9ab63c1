%DOMINANCECOUNT For every row of two score columns, count the rows it dominates.
%   C = DOMINANCECOUNT(X, Y) takes two columns of scores of equal length, one row per
%   candidate, and returns the column C: C(i) is the number of rows j that row i dominates,
%   where row i dominates row j when
%
%       (X(i) > X(j) and Y(i) >= Y(j))  or  (Y(i) > Y(j) and X(i) >= X(j)),
%
%   that is, row i is at least as large as row j on both scores and larger on one. Larger
%   counts mean dominating more rows. No row dominates itself, and rows with equal scores on
%   both do not dominate each other.
%
%   Rows are the candidates: pass X and Y as column vectors (m-by-1). Only the first column
%   of X and the first m values of Y are read; C has the shape of X, any further columns 0.
%   An X of one row and several columns is a single candidate: it is counted as one, with
%   the warning dominancecount:rowVector ("candidates are rows, pass column vectors"); pass
%   X(:) and Y(:) instead.
%
%   Where lower scores are better (complexity and cost), C(i) is the number of rows that
%   beat row i on both scores, and the rows with C == 0 are the non-dominated ones, the
%   frontier. To have larger counts mean better instead, pass -X and -Y.
%
%   NaN: a row with NaN in X or Y neither dominates nor is dominated; its count is 0 and it
%   adds to no other row's count. scorecomplexity writes 999999 for a partition without a
%   complete derivation; make it NaN before the call, so that such rows take no part, and
%   leave the NaN rows out of a frontier:
%
%       r = load('complexity.out');           % complexity and size of each partition
%       x = r(:, 1);
%       x(x == 999999) = NaN;
%       y = load('cost.out');                 % cost in bits of each partition
%       c = dominancecount(x, y);
%       frontier = find(c == 0 & ~isnan(x));  % line numbers of the frontier
%
%   Progress: before counting, one line is printed for every multiple of 1000 below the
%   number of rows (0, 1000, 2000, ...). To keep them off the screen:
%
%       evalc('c = dominancecount(x, y);');
%
%   Errors, with identifiers dominancecount:...: fewer than two inputs, more than one
%   output, an input that is not a real full double matrix, Y with fewer values than X has
%   rows. The count takes time O(m log m) and memory O(m) for m rows.
%
%   Examples:
%       dominancecount([1; 2; 3], [1; 2; 3])   % [0; 1; 2]
%       dominancecount([1; 2], [2; 1])         % [0; 0]: neither dominates
%       dominancecount([2; 2], [1; 3])         % [0; 1]: equal X, larger Y
%
%   See also PLOTFRONTIER.

% The help text of the dominancecount MEX plug-in beside this file (dominancecount.cpp),
% which Octave and MATLAB call in its place.
