// The frontier of a counted table as a staircase, and how far every scored row lies from it:
//   cost_gap        the row's cost minus the lowest cost of any scored row whose complexity is
//                   at most the row's (straight down to the staircase);
//   complexity_gap  the row's complexity minus the lowest complexity of any scored row whose
//                   cost is at most the row's (straight left to it);
//   distance        the Euclidean distance to the staircase once both axes are scaled to
//                   [0, 1] by the range of the scored rows (X = (x - min x) / (max x - min x),
//                   the same for Y; a range of 0 scales by 1).
// With the frontier's distinct points (X_1, Y_1) ... (X_K, Y_K) in increasing X (so
// decreasing Y), X_{K+1} = +inf and Y_0 = +inf, the staircase bounds the region of the points
// that some frontier point beats or equals, and the distance of a row (X, Y) is
//   min over k = 0..K of sqrt(max(0, X - X_{k+1})^2 + max(0, Y - Y_k)^2),
// its distance to the nearest lower-left quadrant below a step. That is the smallest of the
// two scaled gaps and the distances to the inner corners (X_{k+1}, Y_k), k = 1..K-1, which a
// branch-and-bound search over the corners (a monotone chain, so every range of them has the
// bounding box of its two ends) finds in about log K steps a row.
#pragma once

#include <cstdint>
#include <vector>

#include "frontier/table.h"

namespace frontier {

class Staircase {
 public:
  // table must be counted.
  explicit Staircase(const Table &table);

  using Gaps = RowGaps;
  // The gaps of a point with both scores.
  Gaps of(double x, double y) const;
  // The gaps of the first comparable points of points, which come sorted by x (as
  // dominance::count_points leaves them). Points of one complexity share the lower envelope
  // of their squared distances to the corners as a function of the cost, built once for them,
  // where that is cheaper than searching the corners for every point.
  std::vector<Gaps> of_sorted(const std::vector<dominance::Point> &points, std::size_t comparable,
                              int threads = 1) const;

 private:
  double scaled_x(double x) const { return (x / 2 - xlow_ / 2) / xhalf_; }
  double scaled_y(double y) const { return (y / 2 - ylow_ / 2) / yhalf_; }
  double box2(double x, double y, std::size_t lo, std::size_t hi) const;
  // The smallest of the two scaled gaps and the corners' distances, searched.
  double searched(double sx, double sy, std::size_t below, std::size_t left, double best) const;
  void nearest(double x, double y, std::size_t lo, std::size_t hi, double &best2) const;

  // The frontier's distinct points, in increasing x, and a row of each.
  std::vector<double> fx_, fy_;
  std::vector<std::int32_t> frow_;
  // The inner corners, scaled.
  std::vector<double> cx_, cy_;
  double xlow_ = 0, xhalf_ = 1, ylow_ = 0, yhalf_ = 1;
};

// The four new columns of every row, for callers that want them as values: NaN (and -1 for
// the count) where the row has an NA.
struct Measures {
  std::vector<double> cost_gap, complexity_gap, distance;
  std::vector<std::int32_t> beaten_by_same_size;
};
Measures measure(const Table &table);

}  // namespace frontier
