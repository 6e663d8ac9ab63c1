// partscore._core: the programs' loaders, search, cost and dominance count for the package's
// Python layer (partscore/__init__.py), which gives them their documented interface.
#include <pybind11/pybind11.h>

#include "python/src/support.h"

PYBIND11_MODULE(_core, m) {
  namespace py = pybind11;
  m.doc() = "The programs' tables, search, cost and count (use the partscore package)";
  py::register_local_exception<python::Failure>(m, "Failure", PyExc_RuntimeError);
  m.def("thread_count", &python::thread_count);
  python::bind_complexity(m);
  python::bind_cost(m);
  python::bind_frontier(m);
}
