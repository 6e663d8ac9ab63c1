// The part of partscore._core for scorecost's tables loaded once, and partition lines costed on
// worker threads.
#include <pybind11/pybind11.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cost/driver.h"
#include "cost/params.h"
#include "cost/tables.h"
#include "python/src/pool.h"
#include "python/src/support.h"

namespace python {
namespace {

using cost::CostData;
using cost::CostParams;
using cost::CostWorker;
using cost::kNameField;

// Copies a name into a fixed field of kNameField bytes, one of them for the terminator. A longer
// name is refused because snprintf would silently cut it and a different file could be opened.
void set_name(char *field, const std::string &name, const char *option) {
  if (name.size() >= static_cast<size_t>(kNameField)) {
    throw py::value_error(std::string(option) + " is longer than " +
                          std::to_string(kNameField - 1) + " characters");
  }
  std::snprintf(field, kNameField, "%s", name.c_str());
}

// Holds one set of cost tables and the threads that score against them. load must succeed before
// score or score_file, which both turn their input into Lines and pass it to run. Jobs only refer
// to the tables, so pool_ is declared last: members are destroyed in reverse order, and its
// threads are joined before data_ goes.
class CostTables {
 public:
  CostTables(std::string need, std::string compex, int32_t nhalf, int threads)
      : need_(std::move(need)), compex_(std::move(compex)), nhalf_(nhalf), pool_(threads) {}

  // Loads the tables: (status, messages), status 0 or 1 as the program's.
  py::tuple load() {
    std::string messages;
    int status = 0;
    {
      // No Python object may be touched in this block. The value_error from set_name is a plain
      // C++ exception until pybind11 translates it, after the GIL is held again.
      py::gil_scoped_release nogil;
      CostParams ps;  // the loader takes the file names and nhalf from the parameter block
      set_name(ps.needfile, need_, "need");
      set_name(ps.compexfile, compex_, "compex");
      ps.nhalf = nhalf_;
      data_ = std::make_unique<CostData>();
      const auto sink = [&messages](std::string_view m) { messages.append(m); };
      status = cost::loadcosttables(data_.get(), ps, pool_.threads(), size_t{1} << 18, sink);
      // A failed load leaves no half-filled tables: run then raises and ncategories gives 0.
      if (status != 0) data_.reset();
    }
    return py::make_tuple(status, messages);
  }

  // (cost, messages) of the lines of a CSR pair.
  py::tuple score(const Int64Array &values, const Int64Array &offsets) {
    return run(from_csr(values, offsets));
  }

  // (cost, messages) of the lines of a partition file.
  py::tuple score_file(const std::string &path) { return run(from_file(path)); }

  int threads() const { return pool_.threads(); }
  long ncategories() const { return data_ ? data_->ncategories() : 0; }
  int32_t nhalf() const { return nhalf_; }

 private:
  // Threads share one job without locks: each result goes to its own line's slot, and workers,
  // messages and scratch are indexed by thread.
  struct Job final : python::Job {
    Job(const CostData &d, Lines l, int threads)
        : data(d),
          lines(std::move(l)),
          cost(lines.size()),
          workers(static_cast<size_t>(threads)),
          messages(static_cast<size_t>(threads)),
          scratch(static_cast<size_t>(threads)) {}

    void begin(int thread) override {
      workers[static_cast<size_t>(thread)].emplace(data, lines.label);
    }
    void item(int thread, size_t i) override {
      const auto t = static_cast<size_t>(thread);
      std::string &err = scratch[t];
      // The buffer is reused from line to line, so an old message would otherwise be recorded
      // again for this one.
      err.clear();
      cost[i] = workers[t]->score(lines.line(i), err);
      if (!err.empty()) messages[t].emplace_back(i, err);
    }

    const CostData &data;
    // Must stay declared before cost, whose initialiser takes its length from the lines already
    // moved in here.
    Lines lines;
    std::vector<double> cost;
    std::vector<std::optional<CostWorker>> workers;
    std::vector<LineMessages> messages;
    std::vector<std::string> scratch;
  };

  py::tuple run(Lines lines) {
    if (!data_) throw py::value_error("the tables are not loaded");
    // Taken before the lines are moved into the job.
    const size_t n = lines.size();
    // Shared with the pool, because after an interrupted call a thread may still be finishing its
    // line in this job.
    auto job = std::make_shared<Job>(*data_, std::move(lines), pool_.threads());
    bool done;
    {
      py::gil_scoped_release nogil;
      // Locked after the GIL is released, so a waiting call does not hold up other Python threads.
      // On leaving the block the mutex is freed first, then the GIL is taken back.
      std::lock_guard<std::mutex> lk(calls_);
      done = pool_.run(n, job, interrupted);
    }
    // A stopped run ends with the pending Python error, which can only be picked up with the GIL
    // held.
    if (!done) throw py::error_already_set();
    return py::make_tuple(to_array(job->cost), in_line_order(job->messages, job->lines.ending));
  }

  std::string need_, compex_;
  int32_t nhalf_;
  std::unique_ptr<CostData> data_;
  std::mutex calls_;
  Pool pool_;  // ends its threads first
};

}  // namespace

void bind_cost(py::module_ &m) {
  py::class_<CostTables>(m, "CostTables")
      .def(py::init<std::string, std::string, int32_t, int>())
      .def("load", &CostTables::load)
      .def("score", &CostTables::score)
      .def("score_file", &CostTables::score_file)
      .def_property_readonly("threads", &CostTables::threads)
      .def_property_readonly("ncategories", &CostTables::ncategories)
      .def_property_readonly("nhalf", &CostTables::nhalf);
}

}  // namespace python
