// The part of partscore._core for scorecomplexity's tables loaded once, and partition lines scored
// on worker threads that keep their search state from call to call.
#include <pybind11/pybind11.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "exact/search.h"
#include "python/src/pool.h"
#include "python/src/support.h"
#include "scorer/driver.h"
#include "scorer/params.h"
#include "scorer/searchtables.h"
#include "scorer/tables.h"

namespace python {
namespace {

using scorer::ComplexityWorker;
using scorer::ComponentData;
using scorer::MAXLINE;
using scorer::ScorerParams;
using scorer::SearchLimits;

void set_name(char *field, const std::string &name, const char *option) {
  if (name.size() >= MAXLINE) {
    throw py::value_error(std::string(option) + " is longer than " + std::to_string(MAXLINE - 1) +
                          " characters");
  }
  std::snprintf(field, MAXLINE, "%s", name.c_str());
}

class ComplexityTables {
 public:
  ComplexityTables(std::string enumind, std::string cxc, std::string dep, std::string cx,
                   std::string rmat, int threads)
      : files_{std::move(enumind), std::move(cxc), std::move(dep), std::move(cx), std::move(rmat)},
        workers_(static_cast<size_t>(threads)),
        pool_(threads) {}

  // Loads the tables on the worker threads: (status, messages), status 0 or 1 as the program's.
  py::tuple load() {
    std::string messages;
    int status = 0;
    {
      py::gil_scoped_release nogil;
      ScorerParams ps;  // the loader takes the file names from the program's parameter block
      set_name(ps.enumindfile, files_[0], "enumind");
      set_name(ps.cxcfile, files_[1], "cxc");
      set_name(ps.depfile, files_[2], "dep");
      set_name(ps.cxfile, files_[3], "cx");
      set_name(ps.rmatfile, files_[4], "rmat");
      cd_ = std::make_unique<ComponentData>();
      const auto sink = [&messages](std::string_view m) { messages.append(m); };
      status = scorer::loadtables(cd_.get(), ps, pool_.threads(), size_t{1} << 18, sink);
      if (status == 0) status = scorer::preparesearch(cd_.get(), sink);
      if (status != 0) cd_.reset();
    }
    return py::make_tuple(status, messages);
  }

  // (best, size, proven, messages) of the lines of a CSR pair; proven is None without the
  // exact search (exactnodes 0).
  py::tuple score(const Int64Array &values, const Int64Array &offsets, int nsearch, int rheuristic,
                  int64_t exactnodes) {
    return run(from_csr(values, offsets), {nsearch, rheuristic != 0}, exactnodes);
  }

  // The same of the lines of a partition file.
  py::tuple score_file(const std::string &path, int nsearch, int rheuristic, int64_t exactnodes) {
    return run(from_file(path), {nsearch, rheuristic != 0}, exactnodes);
  }

  int threads() const { return pool_.threads(); }
  int nenumind() const { return cd_ ? cd_->nenumind : 0; }

 private:
  struct Job final : python::Job {
    Job(ComplexityTables &t, Lines l, SearchLimits lim, int threads)
        : tables(t),
          lines(std::move(l)),
          limits(lim),
          best(lines.size()),
          size(lines.size()),
          proven(lines.size()),
          messages(static_cast<size_t>(threads)),
          scratch(static_cast<size_t>(threads)) {}

    void begin(int thread) override {
      auto &w = tables.workers_[static_cast<size_t>(thread)];
      if (!w) {
        // Made on the thread that searches with it: its state's pages are written there first.
        w = std::make_unique<ComplexityWorker>(*tables.cd_, lines.label, limits);
      } else {
        w->set_limits(limits);
        w->set_file(lines.label);
      }
      w->set_exact(&exact);
    }
    void item(int thread, size_t i) override {
      const auto t = static_cast<size_t>(thread);
      std::string &err = scratch[t];
      err.clear();
      const ComplexityWorker::Score s = tables.workers_[t]->score(lines.line(i), err);
      best[i] = s.best;
      size[i] = s.size;
      proven[i] = s.proven;
      if (!err.empty()) messages[t].emplace_back(i, err);
    }

    ComplexityTables &tables;
    Lines lines;
    SearchLimits limits;
    scorer::ExactRun exact;  // off unless the call asks for it
    std::vector<int32_t> best, size;
    std::vector<uint8_t> proven;
    std::vector<LineMessages> messages;
    std::vector<std::string> scratch;
  };

  py::tuple run(Lines lines, SearchLimits limits, int64_t exactnodes) {
    if (!cd_) throw py::value_error("the tables are not loaded");
    if (exactnodes < 0) throw py::value_error("exactnodes must not be negative");
    const size_t n = lines.size();
    auto job = std::make_shared<Job>(*this, std::move(lines), limits, pool_.threads());
    bool done;
    {
      py::gil_scoped_release nogil;
      std::lock_guard<std::mutex> lk(calls_);
      if (exactnodes > 0) {
        // The facts of the tables that every exact search reads: made once, on the first call
        // that asks for the exact search.
        if (!facts_) facts_ = std::make_shared<exact::Facts>(exact::facts_of(*cd_->search));
        job->exact.settings = {true, exactnodes};
        job->exact.facts = facts_;
      }
      done = pool_.run(n, job, interrupted);
    }
    if (!done) throw py::error_already_set();
    py::object proven = py::none();
    if (exactnodes > 0) proven = to_array(job->proven).attr("astype")("bool");
    return py::make_tuple(to_array(job->best), to_array(job->size), proven,
                          in_line_order(job->messages, job->lines.ending));
  }

  std::string files_[5];
  std::unique_ptr<ComponentData> cd_;
  std::shared_ptr<const exact::Facts> facts_;
  std::vector<std::unique_ptr<ComplexityWorker>> workers_;  // one per thread, made there
  std::mutex calls_;                                        // one call at a time
  Pool pool_;                                               // ends its threads first
};

}  // namespace

void bind_complexity(py::module_ &m) {
  py::class_<ComplexityTables>(m, "ComplexityTables")
      .def(py::init<std::string, std::string, std::string, std::string, std::string, int>())
      .def("load", &ComplexityTables::load)
      .def("score", &ComplexityTables::score)
      .def("score_file", &ComplexityTables::score_file)
      .def_property_readonly("threads", &ComplexityTables::threads)
      .def_property_readonly("nenumind", &ComplexityTables::nenumind);
}

}  // namespace python
