// partscore._complexity: scorecomplexity's tables loaded once, and partition lines scored on
// worker threads that keep their search state from call to call.
#include <pybind11/pybind11.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver.h"
#include "pool.h"
#include "searchtables.h"
#include "support.h"
#include "tables.h"

namespace python {
namespace {

// The loader takes the file names from the program's parameter block: one loading at a time.
std::mutex loading;

void set_name(char *field, const std::string &name, const char *option) {
  if (name.size() >= MAXLINE) {
    throw py::value_error(std::string(option) + " is longer than " + std::to_string(MAXLINE - 1) +
                          " characters");
  }
  std::snprintf(field, MAXLINE, "%s", name.c_str());
}

class Tables {
 public:
  Tables(std::string enumind, std::string cxc, std::string dep, std::string cx, std::string rmat,
         int threads)
      : files_{std::move(enumind), std::move(cxc), std::move(dep), std::move(cx), std::move(rmat)},
        workers_(static_cast<size_t>(threads)),
        pool_(threads) {}

  // Loads the tables on the worker threads: (status, messages), status 0 or 1 as the program's.
  py::tuple load() {
    std::string messages;
    int status = 0;
    {
      py::gil_scoped_release nogil;
      std::lock_guard<std::mutex> lk(loading);
      set_name(ps.enumindfile, files_[0], "enumind");
      set_name(ps.cxcfile, files_[1], "cxc");
      set_name(ps.depfile, files_[2], "dep");
      set_name(ps.cxfile, files_[3], "cx");
      set_name(ps.rmatfile, files_[4], "rmat");
      cd_ = std::make_unique<ComponentData>();
      const auto sink = [&messages](std::string_view m) { messages.append(m); };
      status = loadtables(cd_.get(), pool_.threads(), size_t{1} << 18, sink);
      if (status == 0) status = preparesearch(cd_.get());
      if (status != 0) cd_.reset();
    }
    return py::make_tuple(status, messages);
  }

  // (best, size, messages) of the lines of a CSR pair.
  py::tuple score(const Int64Array &values, const Int64Array &offsets, int nsearch, int rheuristic) {
    return run(from_csr(values, offsets), {nsearch, rheuristic != 0});
  }

  // (best, size, messages) of the lines of a partition file.
  py::tuple score_file(const std::string &path, int nsearch, int rheuristic) {
    return run(from_file(path), {nsearch, rheuristic != 0});
  }

  int threads() const { return pool_.threads(); }
  int nenumind() const { return cd_ ? cd_->nenumind : 0; }

 private:
  struct Job final : python::Job {
    Job(Tables &t, Lines l, SearchLimits lim, int threads)
        : tables(t), lines(std::move(l)), limits(lim), best(lines.size()), size(lines.size()),
          messages(static_cast<size_t>(threads)), scratch(static_cast<size_t>(threads)) {}

    void begin(int thread) override {
      auto &w = tables.workers_[static_cast<size_t>(thread)];
      if (!w) {
        // Made on the thread that searches with it: its state's pages are written there first.
        w = std::make_unique<ComplexityWorker>(*tables.cd_, lines.label, limits);
      } else {
        w->set_limits(limits);
        w->set_file(lines.label);
      }
    }
    void item(int thread, size_t i) override {
      const auto t = static_cast<size_t>(thread);
      std::string &err = scratch[t];
      err.clear();
      const ComplexityWorker::Score s = tables.workers_[t]->score(lines.line(i), err);
      best[i] = s.best;
      size[i] = s.size;
      if (!err.empty()) messages[t].emplace_back(i, err);
    }

    Tables &tables;
    Lines lines;
    SearchLimits limits;
    std::vector<int32_t> best, size;
    std::vector<LineMessages> messages;
    std::vector<std::string> scratch;
  };

  py::tuple run(Lines lines, SearchLimits limits) {
    if (!cd_) throw py::value_error("the tables are not loaded");
    const size_t n = lines.size();
    auto job = std::make_shared<Job>(*this, std::move(lines), limits, pool_.threads());
    bool done;
    {
      py::gil_scoped_release nogil;
      std::lock_guard<std::mutex> lk(calls_);
      done = pool_.run(n, job, interrupted);
    }
    if (!done) throw py::error_already_set();
    return py::make_tuple(to_array(job->best), to_array(job->size),
                          in_line_order(job->messages, job->lines.ending));
  }

  std::string files_[5];
  std::unique_ptr<ComponentData> cd_;
  std::vector<std::unique_ptr<ComplexityWorker>> workers_;  // one per thread, made there
  std::mutex calls_;                                        // one call at a time
  Pool pool_;                                               // ends its threads first
};

}  // namespace
}  // namespace python

PYBIND11_MODULE(_complexity, m) {
  using python::Tables;
  namespace py = pybind11;
  m.doc() = "scorecomplexity's tables and search (use partscore.Complexity)";
  py::register_local_exception<python::Failure>(m, "Failure", PyExc_RuntimeError);
  m.def("thread_count", &python::thread_count);
  py::class_<Tables>(m, "Tables")
      .def(py::init<std::string, std::string, std::string, std::string, std::string, int>())
      .def("load", &Tables::load)
      .def("score", &Tables::score)
      .def("score_file", &Tables::score_file)
      .def_property_readonly("threads", &Tables::threads)
      .def_property_readonly("nenumind", &Tables::nenumind);
}
