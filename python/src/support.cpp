/*
 * Carries data across the border between Python and the scoring threads. Arrays are checked as a
 * whole before a line is copied, and bad arguments and unreadable files leave as C++ exceptions.
 * On the way back, the messages each thread gathered are merged into one list.
 */
#include "python/src/support.h"

#include <algorithm>
#include <cstring>

#include "pipeline/threads.h"

namespace python {

Lines from_csr(const Int64Array &values, const Int64Array &offsets) {
  if (values.ndim() != 1 || offsets.ndim() != 1) {
    throw py::value_error("values and offsets must be 1-D arrays");
  }
  const auto nv = static_cast<size_t>(values.size());
  const auto no = static_cast<size_t>(offsets.size());
  const int64_t *off = offsets.data();
  if (no == 0 || off[0] != 0) throw py::value_error("offsets must begin with 0");
  for (size_t i = 1; i < no; ++i) {
    if (off[i] < off[i - 1]) throw py::value_error("offsets must not decrease");
  }
  // With a start of 0 and no decrease, this test puts every offset within values: 5 values with
  // offsets 0, 2, 2, 5 are three lines, the second empty.
  if (static_cast<uint64_t>(off[no - 1]) != nv) {
    throw py::value_error("the last offset must be the number of values");
  }
  Lines lines;
  lines.values.assign(values.data(), values.data() + nv);
  lines.offsets.assign(off, off + no);
  return lines;
}

Lines from_file(const std::string &path) {
  Lines lines;
  const ReadError e = read_file(path, lines);
  if (!e.message.empty()) throw Failure(e.message);
  return lines;
}

int thread_count(const py::object &threads) {
  if (threads.is_none()) return pipeline::available_cpus();
  const long n = threads.cast<long>();
  if (n < 1 || n > pipeline::kMaxThreads) {
    throw py::value_error("threads must be None or a whole number from 1 to " +
                          std::to_string(pipeline::kMaxThreads));
  }
  return static_cast<int>(n);
}

bool interrupted() {
  py::gil_scoped_acquire gil;
  // The check needs the GIL; an exception raised by a handler stays pending after the GIL is given
  // back.
  return PyErr_CheckSignals() != 0;
}

py::list in_line_order(std::vector<LineMessages> &per_thread, const std::string &last) {
  LineMessages all;
  for (auto &m : per_thread) {
    all.insert(all.end(), std::make_move_iterator(m.begin()), std::make_move_iterator(m.end()));
  }
  // Stable, so several messages of one thread about one line keep the order in which they were
  // collected.
  std::stable_sort(all.begin(), all.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  py::list out;
  for (const auto &[line, text] : all) out.append(py::str(text));
  if (!last.empty()) out.append(py::str(last));
  return out;
}

}  // namespace python
