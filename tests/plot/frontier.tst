## plotfrontier: the frontier's line numbers against a brute-force check, the list file
## beside the picture, and the picture itself (size, and not blank).

%!function [cfile, kfile, png] = tables (complexity, sizes, cost)
%!  dir = tempname ();
%!  mkdir (dir);
%!  cfile = fullfile (dir, "complexity.out");
%!  kfile = fullfile (dir, "cost.out");
%!  png = fullfile (dir, "plane.png");
%!  fid = fopen (cfile, "w");
%!  fprintf (fid, "%d %d\n", [complexity(:) sizes(:)]');
%!  fclose (fid);
%!  fid = fopen (kfile, "w");
%!  fprintf (fid, "%f\n", cost);
%!  fclose (fid);
%!endfunction

## The rows that no other row beats: lower is better on both scores, beating means at
## least as good on both and better on one; 999999 rows take no part.
%!function f = brute (complexity, cost)
%!  x = complexity(:);
%!  y = cost(:);
%!  ok = x != 999999;
%!  f = [];
%!  for i = find (ok)'
%!    beats = ok & x <= x(i) & y <= y(i) & (x < x(i) | y < y(i));
%!    if (! any (beats))
%!      f(end + 1, 1) = i;
%!    endif
%!  endfor
%!endfunction

%!function f = listed (file)
%!  text = fileread (file);
%!  f = sscanf (text, "%d");
%!  if (isempty (f))
%!    assert (isempty (text));
%!  else
%!    assert (text, sprintf ("%d\n", f));
%!  endif
%!endfunction

%!function [f, listfile] = plot_quietly (cfile, kfile, png)
%!  state = warning ("off", "Octave:gnuplot-graphics");
%!  unwind_protect
%!    [f, listfile] = plotfrontier (cfile, kfile, png);
%!  unwind_protect_cleanup
%!    warning (state);
%!  end_unwind_protect
%!endfunction

%!function check (complexity, cost)
%!  [cfile, kfile, png] = tables (complexity, ones (size (complexity)), cost);
%!  [f, listfile] = plot_quietly (cfile, kfile, png);
%!  want = brute (complexity, cost);
%!  assert (f, want(:));
%!  assert (listfile, strrep (png, ".png", ".frontier.txt"));
%!  assert (listed (listfile), want(:));
%!  confirm_recursive_rmdir (false, "local");
%!  rmdir (fileparts (png), "s");
%!endfunction

## Fixed tables: ties on one axis, equal scores on both, 999999 rows.
%!test
%! check ([10 20 30], [3 2 1]);                         # all on the frontier
%! check ([10 20 30], [1 2 3]);                         # only the first
%! check ([10 10 20], [2 1 1]);                         # equal complexity: the lower cost
%! check ([10 10 20], [1 1 0.5]);                       # equal on both: both or none
%! check ([10 10 5], [1 1 1]);                          # both beaten by a third
%! check ([999999 10 20], [0 5 4]);                     # 999999 with the lowest cost
%! check ([999999 999999], [1 2]);                      # nothing to draw
%! check (7, 0.25);                                     # one partition
%! check ([0 0 3], [0 0 0]);                            # empty partitions cost 0

## Random tables with heavy ties and 999999 rows, also past one progress line of 1000.
%!test
%! rand ("state", 11);
%! for trial = 1:6
%!   m = randi ([1 60]);
%!   if (trial == 6)
%!     m = 1500;
%!   endif
%!   complexity = randi ([0 6], 1, m) * 10;
%!   complexity(rand (1, m) < 0.15) = 999999;
%!   cost = randi ([0 5], 1, m) / 4;
%!   check (complexity, cost);
%! endfor

## A name without .png gets .frontier.txt appended.
%!test
%! [cfile, kfile, png] = tables ([1 2], [1 1], [2 1]);
%! other = strrep (png, ".png", ".image");
%! [~, listfile] = plot_quietly (cfile, kfile, other);
%! assert (listfile, [other ".frontier.txt"]);
%! assert (listed (listfile), [1; 2]);
%! confirm_recursive_rmdir (false, "local");
%! rmdir (fileparts (png), "s");

## The picture: 800 by 550 pixels, a white ground, the points in their colour and the
## frontier in its own, and dark text; also when every partition is left out.
%!function n = near (im, colour)
%!  px = double (reshape (im, [], 3));
%!  n = sum (all (abs (px - 255 * colour) <= 40, 2));
%!endfunction

%!test
%! [cfile, kfile, png] = tables ([125 147 183 17 61 999999 54], ones (1, 7),
%!                               [1.68 1.70 1.28 3.59 2.95 1.13 2.97]);
%! plot_quietly (cfile, kfile, png);
%! im = imread (png);
%! assert (size (im), [550 800 3]);
%! assert (near (im, [1 1 1]) > 0.5 * 550 * 800);        # mostly white ground
%! assert (near (im, [0.80 0.25 0.10]) > 300);           # the frontier
%! assert (near (im, [0.45 0.55 0.70]) > 20);            # the other points
%! assert (near (im, [0 0 0]) > 1000);                   # axes, labels, title
%! confirm_recursive_rmdir (false, "local");
%! rmdir (fileparts (png), "s");

%!test
%! [cfile, kfile, png] = tables ([999999 999999], [1 1], [1 2]);
%! f = plot_quietly (cfile, kfile, png);
%! assert (isempty (f));
%! assert (isempty (fileread (strrep (png, ".png", ".frontier.txt"))));
%! im = imread (png);
%! assert (size (im), [550 800 3]);
%! assert (near (im, [0 0 0]) > 1000);
%! confirm_recursive_rmdir (false, "local");
%! rmdir (fileparts (png), "s");

## Result files that do not belong together, or are not result files: a message naming
## the file (and line), and nothing written.
%!test
%! [cfile, kfile, png] = tables ([1 2], [1 1], [1 2]);
%! fid = fopen (kfile, "a");
%! fprintf (fid, "3.000000\n");
%! fclose (fid);
%! fail ("plotfrontier (cfile, kfile, png)", "has 2 lines and .*cost.out has 3");
%! fid = fopen (cfile, "w");
%! fprintf (fid, "1 1\n2\n");
%! fclose (fid);
%! fail ("plotfrontier (cfile, kfile, png)", "complexity.out line 2: expected 2 number");
%! fail ("plotfrontier ([cfile '.missing'], kfile, png)", "cannot read");
%! assert (exist (png, "file"), 0);
%! assert (exist (strrep (png, ".png", ".frontier.txt"), "file"), 0);
%! confirm_recursive_rmdir (false, "local");
%! rmdir (fileparts (png), "s");
