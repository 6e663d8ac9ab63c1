function [frontier, listfile] = plotfrontier(complexityfile, costfile, pngfile)
%PLOTFRONTIER Draw scored partitions on the complexity-cost plane and mark their frontier.
%   [FRONTIER, LISTFILE] = PLOTFRONTIER(COMPLEXITYFILE, COSTFILE, PNGFILE) reads a result file of
%   scorecomplexity and one of scorecost, both written for the same partition file, and
%   draws every partition as a point: its lowest total complexity across, its cost in bits
%   up. The partitions that no other partition beats on both scores (lower is better on
%   each) are the frontier: they are highlighted and joined from the lowest complexity to
%   the highest. Partitions without a complete derivation (complexity 999999), and any
%   whose cost is not a finite number, are left out of the picture and counted in its title. Partitions with the same two scores do not
%   beat each other, so all of them are on the frontier or none is.
%
%   The picture is written to PNGFILE (800 by 550 pixels). Beside it, under the name of
%   PNGFILE with '.png' replaced by '.frontier.txt', the line numbers of the frontier's
%   partitions in the result files are written, counted from 1, one a line, in increasing
%   order. FRONTIER returns the same line numbers as a column, LISTFILE the name of the
%   file that holds them.
%
%   The frontier is what dominancecount gives: with the scores as they are (lower is
%   better), the count of a partition is the number of partitions that beat it, so the
%   frontier is the partitions whose count is 0. dominancecount must be on the path.
%
%   Runs in Octave (with any graphics toolkit that prints PNG, gnuplot included, also
%   without a display) and in MATLAB.
%
%   Example:
%     plotfrontier('complexity.out', 'cost.out', 'frontier.png');
%
%   See also DOMINANCECOUNT.

if nargin ~= 3
  error('plotfrontier:usage', 'usage: plotfrontier(complexityfile, costfile, pngfile)');
end

complexity = readresults(complexityfile, 2);
cost = readresults(costfile, 1);
m = size(complexity, 1);
if size(cost, 1) ~= m
  error('plotfrontier:lineCount', ...
        ['%s has %d lines and %s has %d: the two result files must come from the ' ...
         'same partition file'], complexityfile, m, costfile, size(cost, 1));
end

% 999999 (no complete derivation) becomes NaN: such a row neither beats nor is beaten.
x = complexity(:, 1);
y = cost(:, 1);
underived = x == 999999;
x(underived) = NaN;
y(~isfinite(y)) = NaN;
shown = ~isnan(x) & ~isnan(y);

c = zeros(m, 1);
if m > 0
  % dominancecount prints a progress line for every 1000 rows; the picture needs none.
  evalc('c = dominancecount(x, y);');
end
onfrontier = shown & c == 0;
frontier = find(onfrontier);

listfile = frontiername(pngfile);
writelines(listfile, frontier);
drawplane(pngfile, x(shown), y(shown), x(onfrontier), y(onfrontier), frontier, ...
          sum(underived), sum(~shown & ~underived));
end

function values = readresults(file, fields)
% The numbers of a result file as a matrix of one row per line and FIELDS columns.
[fid, message] = fopen(file, 'r');
if fid < 0
  error('plotfrontier:cannotRead', 'cannot read %s: %s', file, message);
end
text = fread(fid, Inf, '*char')';
fclose(fid);
lines = sum(text == sprintf('\n'));
if ~isempty(text) && text(end) ~= sprintf('\n')
  lines = lines + 1;
end
values = sscanf(text, '%f');
if numel(values) ~= fields * lines
  % Find the first line that does not hold FIELDS numbers, to name it.
  parts = regexp(text, '\n', 'split');
  for k = 1:numel(parts)
    if numel(sscanf(parts{k}, '%f')) ~= fields
      error('plotfrontier:badLine', '%s line %d: expected %d number(s), found "%s"', ...
            file, k, fields, parts{k});
    end
  end
  error('plotfrontier:badLine', '%s: expected %d number(s) on each line', file, fields);
end
values = reshape(values, fields, lines)';
end

function name = frontiername(pngfile)
% OUT.png gives OUT.frontier.txt; a name without .png gets .frontier.txt appended.
name = regexprep(pngfile, '\.[pP][nN][gG]$', '');
name = [name '.frontier.txt'];
end

function writelines(file, numbers)
[fid, message] = fopen(file, 'w');
if fid < 0
  error('plotfrontier:cannotWrite', 'cannot write %s: %s', file, message);
end
if ~isempty(numbers)
  fprintf(fid, '%d\n', numbers);  % (with nothing to print, fprintf would print a newline)
end
if fclose(fid) ~= 0
  error('plotfrontier:cannotWrite', 'cannot write %s', file);
end
end

function drawplane(pngfile, x, y, fx, fy, frontier, underived, unscored)
pointcolour = [0.45 0.55 0.70];
frontcolour = [0.80 0.25 0.10];

fig = figure('Visible', 'off', 'Color', 'w', 'PaperUnits', 'inches', ...
             'PaperPosition', [0 0 8 5.5], 'PaperSize', [8 5.5]);
cleanup = onCleanup(@() close(fig));
ax = axes('Parent', fig, 'FontSize', 11);
hold(ax, 'on');

% The frontier from the lowest complexity to the highest (cost falls along it).
[~, order] = sortrows([fx fy]);
fx = fx(order);
fy = fy(order);
hp = plot(ax, [x; NaN], [y; NaN], 'o', 'MarkerSize', 5, 'Color', pointcolour, ...
          'MarkerFaceColor', 0.5 * pointcolour + 0.5);
hf = plot(ax, [fx; NaN], [fy; NaN], '-o', 'LineWidth', 3, 'MarkerSize', 7, ...
          'Color', frontcolour, 'MarkerFaceColor', frontcolour);

% Few frontier points are labelled with their line numbers.
labelled = numel(frontier) <= 25 && ~isempty(x);
if labelled
  span = [max(x) - min(x), max(y) - min(y)];
  span(span == 0) = 1;
  lineof = frontier(order);
  % Below and left of a frontier point nothing can lie (it would beat the point), so the
  % labels go there.
  for k = 1:numel(fx)
    text(fx(k) - 0.008 * span(1), fy(k) - 0.035 * span(2), sprintf('%d', lineof(k)), ...
         'Parent', ax, 'FontSize', 9, 'Color', frontcolour, 'HorizontalAlignment', 'right');
  end
end

set(ax, 'XGrid', 'on', 'YGrid', 'on', 'GridLineStyle', ':', 'GridColor', [0.6 0.6 0.6], ...
    'Box', 'on');
if ~isempty(x)
  span = [max(x) - min(x), max(y) - min(y)];
  span(span == 0) = 1;
  xlim(ax, [min(x) - 0.05 * span(1), max(x) + 0.08 * span(1)]);
  ylim(ax, [min(y) - 0.06 * span(2), max(y) + 0.10 * span(2)]);
end
xlabel(ax, 'Complexity (lowest total complexity found)');
ylabel(ax, 'Cost (bits)');

heading = sprintf('%d partitions, %d on the frontier', numel(x), numel(fx));
left = {};
if underived > 0
  left{end + 1} = sprintf('%d without a complete derivation (999999)', underived);
end
if unscored > 0
  left{end + 1} = sprintf('%d without a finite cost', unscored);
end
if ~isempty(left)
  heading = sprintf('%s; left out: %s', heading, strjoin(left, ', '));
end
title(ax, heading, 'FontSize', 12, 'Interpreter', 'none');
frontlabel = 'Frontier (non-dominated)';
if labelled && ~isempty(fx)
  frontlabel = [frontlabel ', by line number'];
end
legend([hp hf], {'Partitions', frontlabel}, 'Location', 'northeast');

print(fig, pngfile, '-dpng', '-r100');
end
