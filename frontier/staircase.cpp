#include "frontier/staircase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frontier/parallel.h"

namespace frontier {
namespace {

// Half the range from low to high, which stays finite for any finite values; 1 for a range
// of 0 (then every scaled value is 0).
double half_span(double low, double high) {
  const double half = high / 2 - low / 2;
  return half > 0 ? half : 0.5;
}

}  // namespace

Staircase::Staircase(const Table &table) {
  for (const std::int32_t row : table.frontier) {
    const dominance::Point &p = table.point(static_cast<std::size_t>(row));
    // Frontier rows of equal complexity have equal cost: one point each.
    if (!fx_.empty() && p.x == fx_.back()) continue;
    fx_.push_back(p.x);
    fy_.push_back(p.y);
    frow_.push_back(row);
  }
  if (fx_.empty()) return;
  // The range of the scored rows: the frontier holds the lowest of both scores.
  double xhigh = fx_.back(), yhigh = fy_.front();
  for (const dominance::Point &p : table.points) {
    if (!Table::comparable(p)) continue;
    xhigh = std::max(xhigh, p.x);
    yhigh = std::max(yhigh, p.y);
  }
  xlow_ = fx_.front();
  ylow_ = fy_.back();
  xhalf_ = half_span(xlow_, xhigh);
  yhalf_ = half_span(ylow_, yhigh);
  for (std::size_t k = 0; k + 1 < fx_.size(); ++k) {
    cx_.push_back(scaled_x(fx_[k + 1]));
    cy_.push_back(scaled_y(fy_[k]));
  }
}

// The squared distance from (x, y) to the box of the corners lo..hi-1: x rising, y falling
// along them, so the box is that of the two ends.
double Staircase::box2(double x, double y, std::size_t lo, std::size_t hi) const {
  const double dx = x < cx_[lo] ? cx_[lo] - x : x > cx_[hi - 1] ? x - cx_[hi - 1] : 0;
  const double dy = y < cy_[hi - 1] ? cy_[hi - 1] - y : y > cy_[lo] ? y - cy_[lo] : 0;
  return dx * dx + dy * dy;
}

void Staircase::nearest(double x, double y, std::size_t lo, std::size_t hi, double &best2) const {
  if (hi - lo <= 8) {
    for (std::size_t k = lo; k < hi; ++k) {
      const double ex = x - cx_[k], ey = y - cy_[k];
      best2 = std::min(best2, ex * ex + ey * ey);
    }
    return;
  }
  // The nearer half first: its corners lower best2 before the other half is looked at.
  const std::size_t mid = lo + (hi - lo) / 2;
  const double a = box2(x, y, lo, mid), b = box2(x, y, mid, hi);
  if (a <= b) {
    if (a < best2) nearest(x, y, lo, mid, best2);
    if (b < best2) nearest(x, y, mid, hi, best2);
  } else {
    if (b < best2) nearest(x, y, mid, hi, best2);
    if (a < best2) nearest(x, y, lo, mid, best2);
  }
}

Staircase::Gaps Staircase::of(double x, double y) const {
  // The step below: the last frontier point of complexity at most x (there is one, as the
  // frontier beats or equals every scored row).
  const std::size_t below =
      static_cast<std::size_t>(std::upper_bound(fx_.begin(), fx_.end(), x) - fx_.begin()) - 1;
  // The step to the left: the first frontier point of cost at most y.
  const std::size_t left = static_cast<std::size_t>(
      std::partition_point(fy_.begin(), fy_.end(), [y](double v) { return v > y; }) - fy_.begin());
  const double sx = scaled_x(x), sy = scaled_y(y);
  const double down = sy - scaled_y(fy_[below]), across = sx - scaled_x(fx_[left]);
  return {frow_[below], frow_[left], searched(sx, sy, below, left, std::min(down, across))};
}

double Staircase::searched(double sx, double sy, std::size_t below, std::size_t left,
                           double best) const {
  // Only the corners below and left of the point can be nearer than both gaps: corner k lies
  // at the complexity of frontier point k + 1 and the cost of point k, so those are the
  // corners from left to below - 1; and of those only the ones within best on both axes.
  if (best > 0 && below > left) {
    const auto first = cx_.begin() + static_cast<std::ptrdiff_t>(left);
    const auto last = cx_.begin() + static_cast<std::ptrdiff_t>(below);
    const std::size_t lo =
        static_cast<std::size_t>(std::upper_bound(first, last, sx - best) - cx_.begin());
    const std::size_t hi = static_cast<std::size_t>(
        std::partition_point(cy_.begin() + static_cast<std::ptrdiff_t>(lo),
                             cy_.begin() + static_cast<std::ptrdiff_t>(below),
                             [&](double v) { return v > sy - best; }) -
        cy_.begin());
    double best2 = best * best;
    if (lo < hi && box2(sx, sy, lo, hi) < best2) {
      nearest(sx, sy, lo, hi, best2);
      best = std::min(best, std::sqrt(best2));
    }
  }
  return std::max(best, 0.0);
}

std::vector<Staircase::Gaps> Staircase::of_sorted(const std::vector<dominance::Point> &points,
                                                  std::size_t comparable, int threads) const {
  std::vector<Gaps> out(comparable);
  if (comparable == 0) return out;
  const std::size_t corners = cx_.size();
  std::size_t complexities = 0;
  for (std::size_t k = 0; k < comparable; ++k)
    complexities += k == 0 || points[k].x != points[k - 1].x ? 1 : 0;
  // An envelope costs a few steps a corner, a search many a point.
  const bool envelopes =
      corners > 8 && static_cast<double>(complexities) * static_cast<double>(corners) <=
                         32.0 * static_cast<double>(comparable) + 1e6;

  // Pieces of about equal size that begin where a complexity begins.
  const std::size_t pieces = std::min<std::size_t>(
      static_cast<std::size_t>(std::max(1, threads)) * 4, comparable / 4096 + 1);
  std::vector<std::size_t> cut = {0};
  for (std::size_t p = 1; p < pieces; ++p) {
    std::size_t at = std::max(cut.back(), comparable * p / pieces);
    while (at < comparable && at > 0 && points[at].x == points[at - 1].x) ++at;
    if (at > cut.back() && at < comparable) cut.push_back(at);
  }
  cut.push_back(comparable);

  run_tasks(cut.size() - 1, threads, [&](std::size_t piece) {
    // The lower envelope of h_k + (Y - b_k)^2 over the corners in increasing cost b (the
    // chain backwards): parabola v[j] is lowest from z[j] to z[j + 1].
    std::vector<std::size_t> v(envelopes ? corners : 0);
    std::vector<double> h(envelopes ? corners : 0), z(envelopes ? corners + 1 : 0);
    std::size_t parabolas = 0;
    std::size_t below = static_cast<std::size_t>(
        std::upper_bound(fx_.begin(), fx_.end(), points[cut[piece]].x) - fx_.begin() - 1);
    for (std::size_t first = cut[piece]; first < cut[piece + 1];) {
      const double x = points[first].x;
      std::size_t last = first;
      while (last < cut[piece + 1] && points[last].x == x) ++last;
      while (below + 1 < fx_.size() && fx_[below + 1] <= x) ++below;
      const double sx = scaled_x(x);
      if (envelopes) {
        parabolas = 0;
        for (std::size_t q = corners; q-- > 0;) {
          const double dx = sx - cx_[q];
          h[q] = dx * dx;
          bool lower = true;
          while (parabolas > 0) {
            const std::size_t p = v[parabolas - 1];
            if (cy_[q] == cy_[p]) {
              // Costs too close to tell apart once scaled: the same parabola but for h, and
              // the lower one stays.
              lower = h[q] < h[p];
              if (!lower) break;
              --parabolas;
              continue;
            }
            const double cut_at =
                ((h[q] + cy_[q] * cy_[q]) - (h[p] + cy_[p] * cy_[p])) / (2 * cy_[q] - 2 * cy_[p]);
            if (cut_at > z[parabolas - 1]) {
              z[parabolas] = cut_at;
              break;
            }
            --parabolas;
          }
          if (!lower) continue;
          if (parabolas == 0) z[0] = -INFINITY;
          v[parabolas++] = q;
        }
        z[parabolas] = INFINITY;
      }
      for (std::size_t k = first; k < last; ++k) {
        const double y = points[k].y;
        const std::size_t left = static_cast<std::size_t>(
            std::partition_point(fy_.begin(), fy_.end(), [y](double f) { return f > y; }) -
            fy_.begin());
        const double sy = scaled_y(y);
        const double down = sy - scaled_y(fy_[below]), across = sx - scaled_x(fx_[left]);
        double best = std::min(down, across);
        if (envelopes) {
          if (best > 0) {
            const auto zend = z.begin() + static_cast<std::ptrdiff_t>(parabolas);
            const std::size_t j =
                static_cast<std::size_t>(std::upper_bound(z.begin(), zend, sy) - z.begin()) - 1;
            const std::size_t q = v[j];
            const double dy = sy - cy_[q];
            best = std::min(best, std::sqrt(h[q] + dy * dy));
          }
          best = std::max(best, 0.0);
        } else {
          best = searched(sx, sy, below, left, best);
        }
        out[k] = {frow_[below], frow_[left], best};
      }
      first = last;
    }
  });
  return out;
}

Measures measure(const Table &table) {
  Measures m;
  const std::size_t rows = table.rows();
  constexpr double kNA = std::numeric_limits<double>::quiet_NaN();
  m.cost_gap.assign(rows, kNA);
  m.complexity_gap.assign(rows, kNA);
  m.distance.assign(rows, kNA);
  m.beaten_by_same_size.assign(rows, -1);
  for (std::size_t row = 0; row < rows; ++row) {
    if (!table.comparable(row)) continue;
    const dominance::Point &p = table.point(row);
    const RowGaps &g = table.gaps_of(row);
    m.cost_gap[row] = p.y - table.point(static_cast<std::size_t>(g.cost_row)).y;
    m.complexity_gap[row] = p.x - table.point(static_cast<std::size_t>(g.complexity_row)).x;
    m.distance[row] = g.distance;
    m.beaten_by_same_size[row] = table.same_size[row];
  }
  return m;
}

}  // namespace frontier
