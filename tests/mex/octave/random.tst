## dominancecount against the m^2 definition written in Octave, on random inputs with
## heavy ties, exact duplicates, signed zeros, infinities and NaNs.

%!function c = reference (x, y)
%!  m = rows (x);
%!  xs = x(:, 1);
%!  ys = y(1:m)(:);
%!  c = zeros (size (x));
%!  for i = 1:m
%!    c(i) = sum ((xs(i) > xs & ys(i) >= ys) | (ys(i) > ys & xs(i) >= xs));
%!  endfor
%!endfunction

%!function c = dc (x, y)
%!  evalc ("c = dominancecount (x, y);");
%!endfunction

%!test
%! pools = {[0 1], [-1 0 1], [-0 0 1 -1], [-Inf 0 Inf 2], [NaN 0 1 2], ...
%!          [NaN -Inf -2.5 -0 0 1 1e300 Inf], 0:7};
%! for p = 1:numel (pools)
%!   pool = pools{p}(:);
%!   for seed = 1:15
%!     rand ("state", 100 * p + seed);
%!     m = randi ([0 1500]);
%!     n = randi ([1 3]);
%!     x = pool(randi (numel (pool), m, n));
%!     y = pool(randi (numel (pool), m, 1));
%!     c = dc (x, y);
%!     if (! isequal (c, reference (x, y)))
%!       error ("pool %d, seed %d, %d rows: differs from the definition", p, seed, m);
%!     endif
%!   endfor
%! endfor

%!test
%! rand ("state", 7);
%! x = rand (3000, 1);
%! y = rand (3000, 1);
%! assert (dc (x, y), reference (x, y));
