// What the extension modules of the Python package share: partition lines from numpy arrays
// and files, the failures the package raises as Python exceptions, the worker-thread count and
// the check for Ctrl-C while the threads score.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "python/src/inputs.h"

namespace python {

namespace py = pybind11;

using Int64Array = py::array_t<int64_t, py::array::c_style | py::array::forcecast>;

// A failure whose text is the programs' message; the package raises it as the Python exception
// the message calls for (partscore._failure). Registered in the module as "Failure".
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The lines of a CSR pair: line i is values[offsets[i] .. offsets[i + 1] - 1]; values other
// than 0 only (the package drops the zeros). ValueError when the offsets do not start at 0,
// go down or pass the end of values.
Lines from_csr(const Int64Array &values, const Int64Array &offsets);

// The lines of the partition file at path; Failure with the programs' message when it cannot
// be read.
Lines from_file(const std::string &path);

// The worker threads a scorer object asks for: None gives every CPU the process may use.
// ValueError outside 1 .. pipeline::kMaxThreads.
int thread_count(const py::object &threads);

// Called with the GIL released: takes it and runs Python's signal handlers. True when one
// raised (Ctrl-C: KeyboardInterrupt), which is then the pending Python error.
bool interrupted();

// Messages about lines, collected per thread as (line index, text); all of them in line order.
using LineMessages = std::vector<std::pair<size_t, std::string>>;
py::list in_line_order(std::vector<LineMessages> &per_thread, const std::string &last = "");

// A new numpy array holding the values of v.
template <class T>
py::array_t<T> to_array(const std::vector<T> &v) {
  py::array_t<T> a(static_cast<py::ssize_t>(v.size()));
  if (!v.empty()) std::memcpy(a.mutable_data(), v.data(), v.size() * sizeof(T));
  return a;
}

// The parts of the module partscore._core.
void bind_complexity(py::module_ &m);
void bind_cost(py::module_ &m);
void bind_frontier(py::module_ &m);

}  // namespace python
