#include "scorer/driver.h"

#include <algorithm>

#include "pipeline/run.h"
#include "text/format.h"
#include "text/messages.h"

namespace scorer {

ComplexityWorker::ComplexityWorker(const ComponentData &cd, std::string file, SearchLimits limits)
    : cd_(cd), file_(std::move(file)), tables_(cd.search), st_(*tables_, limits) {
  concepts_.reserve(1000);
}

ComplexityWorker::ComplexityWorker(const ComplexityTables &run, std::string file)
    : ComplexityWorker(run.cd, std::move(file), run.limits) {
  set_exact(run.exact);
}

void ComplexityWorker::set_exact(ExactRun *run) {
  exact_ = run && run->settings.on ? run : nullptr;
  // The search reads the facts it was made with, which it keeps: other facts need a new one.
  if (!exact_ || exact_->facts != exact_facts_) {
    exact_search_.reset();
    exact_facts_.reset();
  }
}

// Maps the values of a line to concept indices and puts them into the search state. On an
// enumeration number out of range or a concept named twice it reports the line, takes back what
// it put in and returns false.
bool ComplexityWorker::take_line(const pipeline::PartitionLine &p, std::string &err) {
  concepts_.clear();
  const int last = std::min(cd_.nenumind, NCONCEPTS - 1);
  for (size_t i = 0; i < p.values.size(); ++i) {
    const int64_t v = p.values[i];
    if (v < 1 || v > last) {
      err += text::enumeration_outside(file_, p.line, p.number(i), last, kRefused);
      return false;
    }
    concepts_.push_back(cd_.enumind[v]);
  }
  for (size_t j = 0; j < concepts_.size(); ++j) {
    const int c = concepts_[j];
    if (!st_.add(c)) {
      size_t first = 0;
      while (concepts_[first] != c) ++first;
      err += text::named_twice(file_, p.line, c, p.number(first), p.number(j), kRefused);
      // For concepts 4, 7, 4 the add fails at j = 2; the list is cut to 4, 7, just what add()
      // accepted, so clear() takes back no more than that.
      concepts_.resize(j);
      st_.clear(concepts_);
      concepts_.clear();
      return false;
    }
  }
  return true;
}

ComplexityWorker::Score ComplexityWorker::score(const pipeline::PartitionLine &p,
                                                std::string &err) {
  const int count = static_cast<int>(p.size);
  int best = BIGCOST;
  bool refused = true, proven = false;
  if (!p.bad.empty()) {
    err += text::not_whole(file_, p.line, p.bad, kRefused);
  } else if (take_line(p, err)) {
    refused = false;
    const std::vector<uint8_t> &hopeless = tables_->hopeless;
    const bool searched = std::none_of(concepts_.begin(), concepts_.end(),
                                       [&](int c) { return hopeless[static_cast<size_t>(c)]; });
    if (searched) {
      int total = 0;
      st_.nsofar = 0;
      scorepartition(count, st_, &total, &best, 1);
      if (st_.nsofar > st_.limits.nsearch) {
        st_.nsofar = 0;
        scorepartition(count, st_, &total, &best, 0);
      }
    }
    st_.clear(concepts_);
    // A line that no complete derivation can contain is proven to have none.
    proven = true;
    if (exact_ && searched) {
      // Made by the thread that scores, at its first line: the workers of a run are made one
      // after the other, and each exact search's state takes tens of megabytes to set up.
      if (!exact_search_) {
        exact_facts_ = exact_->facts;
        exact_search_ = std::make_unique<exact::Search>(*tables_, *exact_facts_);
      }
      const exact::Result r = exact_search_->run(concepts_, best, exact_->settings.nodes);
      best = r.best;
      proven = r.proven;
    }
    concepts_.clear();
  }
  return {best, count, refused, proven};
}

bool ComplexityWorker::scoreline(const pipeline::PartitionLine &p, std::string &out,
                                 std::string &err) {
  const Score s = score(p, err);
  if (!exact_) {
    text::appendf(out, "%d %d\n", s.best, s.size);
    return s.refused;
  }
  text::appendf(out, "%d %d %d\n", s.best, s.size, s.proven ? 1 : 0);
  exact_->lines.fetch_add(1, std::memory_order_relaxed);
  if (!s.proven) exact_->unproven.fetch_add(1, std::memory_order_relaxed);
  return s.refused;
}

}  // namespace scorer
