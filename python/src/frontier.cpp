// The part of partscore._core for partscore-frontier: its table computed over score columns in
// memory.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "frontier/table.h"
#include "python/src/support.h"

namespace python {
namespace {

using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Int32Array = py::array_t<int32_t, py::array::c_style | py::array::forcecast>;

// The computed columns of partscore-frontier's table for the rows of the three columns (a
// complexity of 999999 or NaN and a cost that is not finite are missing), on the given number
// of threads: a dict of beaten_by, frontier, cost_gap, complexity_gap, distance and
// beaten_by_same_size. Where a score is missing, the counts are -1 and the gaps NaN.
py::dict table(const DoubleArray &complexity, const Int32Array &size, const DoubleArray &cost,
               int threads) {
  if (complexity.ndim() != 1 || size.ndim() != 1 || cost.ndim() != 1 ||
      complexity.size() != cost.size() || size.size() != cost.size()) {
    throw py::value_error("complexity, size and cost must be 1-D and of the same length");
  }
  const auto n = static_cast<size_t>(complexity.size());
  if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw py::value_error("more than 2147483647 rows");
  }
  std::vector<double> cx(complexity.data(), complexity.data() + n);
  std::vector<int32_t> sizes(size.data(), size.data() + n);
  std::vector<double> co(cost.data(), cost.data() + n);
  std::vector<int64_t> beaten(n), same(n);
  std::vector<uint8_t> on(n);
  std::vector<double> cost_gap(n), complexity_gap(n), distance(n);
  {
    py::gil_scoped_release nogil;
    constexpr double kNA = std::numeric_limits<double>::quiet_NaN();
    frontier::Table t = frontier::from_columns(cx, sizes, co);
    frontier::count(t, threads);
    for (size_t row = 0; row < n; ++row) {
      if (!t.comparable(row)) {
        beaten[row] = same[row] = -1;
        cost_gap[row] = complexity_gap[row] = distance[row] = kNA;
        continue;
      }
      const dominance::Point &p = t.point(row);
      const frontier::RowGaps &g = t.gaps_of(row);
      beaten[row] = p.value;
      on[row] = p.value == 0;
      cost_gap[row] = p.y - t.point(static_cast<size_t>(g.cost_row)).y;
      complexity_gap[row] = p.x - t.point(static_cast<size_t>(g.complexity_row)).x;
      distance[row] = g.distance;
      same[row] = t.same_size[row];
    }
  }
  py::array_t<bool> flags(static_cast<py::ssize_t>(n));
  for (size_t row = 0; row < n; ++row) flags.mutable_data()[row] = on[row] != 0;
  py::dict d;
  d["beaten_by"] = to_array(beaten);
  d["frontier"] = flags;
  d["cost_gap"] = to_array(cost_gap);
  d["complexity_gap"] = to_array(complexity_gap);
  d["distance"] = to_array(distance);
  d["beaten_by_same_size"] = to_array(same);
  return d;
}

}  // namespace

void bind_frontier(py::module_ &m) {
  m.def("table", &table);
}

}  // namespace python
