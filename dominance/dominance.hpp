// Dominance count of two score columns: for every row i, the number of rows j that it
// dominates, where row i dominates row j when
//   (x_i > x_j and y_i >= y_j) or (y_i > y_j and x_i >= x_j).
// All comparisons are IEEE comparisons of doubles: -0.0 equals +0.0, the infinities are
// ordinary values, and a row with a NaN in x or y neither dominates nor is dominated. No row
// dominates itself or an exact duplicate of itself.
//
// Plain C++11 without host calls, so that the MEX plug-in including it builds with every MEX
// compiler, partscore-frontier shares it and the counting can be tested without a host.
#ifndef PARTSCORE_DOMINANCE_DOMINANCE_HPP
#define PARTSCORE_DOMINANCE_DOMINANCE_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dominance {

inline bool dominates(double xi, double yi, double xj, double yj) {
  return (xi > xj && yi >= yj) || (yi > yj && xi >= xj);
}

// The definition itself: m^2 comparisons. out[i] receives the count of row i.
inline void count_quadratic(const double *x, const double *y, std::int32_t m, double *out) {
  for (std::int32_t i = 0; i < m; ++i) {
    std::int32_t count = 0;
    for (std::int32_t j = 0; j < m; ++j) count += dominates(x[i], y[i], x[j], y[j]) ? 1 : 0;
    out[i] = count;
  }
}

// One row of the fast count: its two scores and its row number. value holds the dense rank
// of y while count_points runs and the row's count when it returns.
struct Point {
  double x;
  double y;
  std::int32_t row;
  std::int32_t value;
};

namespace detail {

// Fenwick tree over the y ranks 1..size: how many inserted points have a rank <= r.
class RankCounter {
 public:
  explicit RankCounter(std::int32_t size) : tree_(static_cast<std::size_t>(size) + 1, 0) {}
  void insert(std::int32_t rank) {
    for (std::size_t r = static_cast<std::size_t>(rank); r < tree_.size(); r += r & (~r + 1))
      ++tree_[r];
  }
  std::int32_t count_upto(std::int32_t rank) const {
    std::int32_t sum = 0;
    for (std::size_t r = static_cast<std::size_t>(rank); r > 0; r -= r & (~r + 1)) sum += tree_[r];
    return sum;
  }

 private:
  std::vector<std::int32_t> tree_;
};

inline bool comparable(const Point &p) {
  return p.x == p.x && p.y == p.y;
}

}  // namespace detail

// The counts of count_quadratic in O(m log m), for points whose row fields the caller chose.
// Without NaNs, row i dominates row j exactly when x_j <= x_i and y_j <= y_i and the two rows
// are not equal in both values. So after sorting by (x, y), the count of row i is the number of
// rows with x <= x_i and y <= y_i (found with a Fenwick tree over the y ranks once every row
// with x <= x_i is inserted) minus the rows equal to row i, itself included. Rows with a NaN
// take part in nothing and count 0.
//
// On return the points are reordered: first the comparable ones in increasing x and, for
// equal x, increasing y (exact duplicates in no particular order), then those with a NaN; the
// value of each is its count. Returns the number of comparable points. Throws std::bad_alloc
// when the working memory (4 bytes per distinct y) is not available.
inline std::size_t count_points(std::vector<Point> &points) {
  const std::size_t count = static_cast<std::size_t>(
      std::partition(points.begin(), points.end(), detail::comparable) - points.begin());
  for (std::size_t k = count; k < points.size(); ++k) points[k].value = 0;
  const std::vector<Point>::iterator last_comparable =
      points.begin() + static_cast<std::ptrdiff_t>(count);

  // Equal values, -0.0 and +0.0 among them, share one rank.
  std::sort(points.begin(), last_comparable,
            [](const Point &a, const Point &b) { return a.y < b.y; });
  std::int32_t ranks = 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (k == 0 || points[k - 1].y < points[k].y) ++ranks;
    points[k].value = ranks;
  }
  std::sort(points.begin(), last_comparable, [](const Point &a, const Point &b) {
    return a.x < b.x || (!(b.x < a.x) && a.value < b.value);
  });

  detail::RankCounter counter(ranks);
  for (std::size_t first = 0; first < count;) {
    // All rows of one x value go in before any of them is counted.
    std::size_t last = first;
    while (last < count && points[last].x == points[first].x) counter.insert(points[last++].value);
    // Within the group, a run of one y rank is a set of exact duplicates. Its rank is read
    // before the run's values become counts; later runs have ranks of their own.
    for (std::size_t run = first; run < last;) {
      const std::int32_t rank = points[run].value;
      std::size_t end = run;
      while (end < last && points[end].value == rank) ++end;
      const std::int32_t dominated =
          counter.count_upto(rank) - static_cast<std::int32_t>(end - run);
      for (std::size_t k = run; k < end; ++k) points[k].value = dominated;
      run = end;
    }
    first = last;
  }
  return count;
}

// count_points over two columns of m values: out[i] receives the count of row i. Throws
// std::bad_alloc when the working memory (about 28 bytes per row) is not available.
inline void count_fast(const double *x, const double *y, std::int32_t m, double *out) {
  std::vector<Point> points(m > 0 ? static_cast<std::size_t>(m) : 0);
  for (std::int32_t i = 0; i < m; ++i) {
    Point p = {x[i], y[i], i, 0};
    points[static_cast<std::size_t>(i)] = p;
  }
  count_points(points);
  for (std::size_t k = 0; k < points.size(); ++k) out[points[k].row] = points[k].value;
}

}  // namespace dominance

#endif
