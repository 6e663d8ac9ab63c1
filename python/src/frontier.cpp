// The part of partscore._core for partscore-frontier's counting of the rows that beat each row,
// over score columns in memory.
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

// (beaten_by, frontier) of the rows of the two columns: how many rows beat each row on both
// scores (-1 where a score is missing: complexity 999999, a cost that is not finite), and
// whether the row is on the frontier; the rows of the frontier in the table's order.
py::tuple count(const Int64Array &complexity, const DoubleArray &cost) {
  if (complexity.ndim() != 1 || cost.ndim() != 1 || complexity.size() != cost.size()) {
    throw py::value_error("complexity and cost must be 1-D and of the same length");
  }
  const auto n = static_cast<size_t>(complexity.size());
  if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw py::value_error("more than 2147483647 rows");
  }
  const int64_t *cx = complexity.data();
  const double *co = cost.data();
  std::vector<int64_t> beaten(n);
  std::vector<uint8_t> on(n);
  frontier::Table t;
  {
    py::gil_scoped_release nogil;
    constexpr double kNA = std::numeric_limits<double>::quiet_NaN();
    t.points.resize(n);
    t.sizes.assign(n, 0);
    for (size_t row = 0; row < n; ++row) {
      const bool derived = cx[row] != frontier::kNoDerivation;
      t.points[row] = {derived ? static_cast<double>(cx[row]) : kNA,
                       std::isfinite(co[row]) ? co[row] : kNA, static_cast<int32_t>(row), 0};
    }
    frontier::count(t);
    for (size_t row = 0; row < n; ++row) {
      const bool comparable = t.comparable(row);
      beaten[row] = comparable ? t.point(row).value : -1;
      on[row] = comparable && t.point(row).value == 0;
    }
  }
  std::vector<int64_t> rows(t.frontier.begin(), t.frontier.end());
  py::array_t<bool> flags(static_cast<py::ssize_t>(n));
  for (size_t row = 0; row < n; ++row) flags.mutable_data()[row] = on[row] != 0;
  return py::make_tuple(to_array(beaten), flags, to_array(rows));
}

}  // namespace

void bind_frontier(py::module_ &m) {
  m.def("count", &count);
}

}  // namespace python
