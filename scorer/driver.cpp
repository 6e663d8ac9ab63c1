#include "driver.h"

#include <algorithm>

#include "partline.h"
#include "run.h"

ComplexityWorker::ComplexityWorker(const ComponentData &cd, std::string file)
    : cd_(cd),
      file_(std::move(file)),
      tables_(cd.search ? cd.search : buildsearchtables(cd)),
      st_(*tables_) {
  concepts_.reserve(1000);
}

// Maps the values of a line to concept indices and puts them into the search state. On an
// enumeration number out of range or a concept named twice it reports the line, takes back what
// it put in and returns false.
bool ComplexityWorker::take_line(const std::vector<int64_t> &values, long line, std::string &err) {
  concepts_.clear();
  const int last = std::min(cd_.nenumind, NCONCEPTS - 1);
  for (int64_t v : values) {
    if (v < 1 || v > last) {
      partline::appendf(err, "%s line %ld: enumeration number %lld outside 1..%d; scored %d\n",
                        file_.c_str(), line, static_cast<long long>(v), last, BIGCOST);
      return false;
    }
    concepts_.push_back(cd_.enumind[v]);
  }
  for (size_t j = 0; j < concepts_.size(); ++j) {
    const int p = concepts_[j];
    if (!st_.add(p)) {
      size_t first = 0;
      while (concepts_[first] != p) ++first;
      partline::appendf(err,
                        "%s line %ld: concept %d named twice (enumeration numbers %lld and %lld); "
                        "scored %d\n",
                        file_.c_str(), line, p, static_cast<long long>(values[first]),
                        static_cast<long long>(values[j]), BIGCOST);
      concepts_.resize(j);
      st_.clear(concepts_);
      concepts_.clear();
      return false;
    }
  }
  return true;
}

void ComplexityWorker::scoreline(const std::vector<int64_t> &values, long line, std::string &out,
                                 std::string &err) {
  const int count = static_cast<int>(values.size());
  int best = BIGCOST;
  if (take_line(values, line, err)) {
    const std::vector<uint8_t> &hopeless = tables_->hopeless;
    const bool searched = std::none_of(concepts_.begin(), concepts_.end(),
                                       [&](int p) { return hopeless[static_cast<size_t>(p)]; });
    if (searched) {
      int total = 0;
      st_.nsofar = 0;
      scorepartition(count, st_, &total, &best, 1);
      if (st_.nsofar > ps.nsearch) {
        st_.nsofar = 0;
        scorepartition(count, st_, &total, &best, 0);
      }
    }
    st_.clear(concepts_);
    concepts_.clear();
  }
  partline::appendf(out, "%d %d\n", best, count);
}

bool scorepartitionfile(FILE *partfp, const char *partname, FILE *outfp, ComponentData *cd) {
  if (!cd->search) cd->search = buildsearchtables(*cd);  // once for all the workers
  return pipeline::score_stream(partfp, std::string("partfile ") + partname, outfp,
                                pipeline::workers<ComplexityWorker>(*cd));
}
