#include "driver.h"

#include <algorithm>

#include "partline.h"
#include "run.h"

ComplexityWorker::ComplexityWorker(const ComponentData &cd, std::string file)
    : cd_(cd), file_(std::move(file)) {
  concepts_.reserve(1000);
}

// Maps the values of a line to concept indices and marks them present. On an enumeration number
// out of range or a concept named twice it reports the line, undoes its marks and returns false.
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
  int *present = st_.present.data();
  for (size_t j = 0; j < concepts_.size(); ++j) {
    const int p = concepts_[j];
    if (present[p] != 0) {
      size_t first = 0;
      while (concepts_[first] != p) ++first;
      partline::appendf(err,
                        "%s line %ld: concept %d named twice (enumeration numbers %lld and %lld); "
                        "scored %d\n",
                        file_.c_str(), line, p, static_cast<long long>(values[first]),
                        static_cast<long long>(values[j]), BIGCOST);
      for (size_t k = 0; k < j; ++k) present[concepts_[k]] = 0;
      concepts_.clear();
      return false;
    }
    present[p] = 1;
  }
  return true;
}

void ComplexityWorker::scoreline(const std::vector<int64_t> &values, long line, std::string &out,
                                 std::string &err) {
  const int count = static_cast<int>(values.size());
  int best = BIGCOST;
  if (take_line(values, line, err)) {
    for (int p : concepts_) {
      bh_insert(st_.heap, p, cd_.nder[p]);
      ++st_.pending[p];  // present[p] was set by take_line
    }
    int total = 0;
    st_.nsofar = 0;
    scorepartition(count, st_, cd_, &total, &best, 1);
    if (st_.nsofar > ps.nsearch) {
      st_.nsofar = 0;
      scorepartition(count, st_, cd_, &total, &best, 0);
    }
    for (auto it = concepts_.rbegin(); it != concepts_.rend(); ++it) {
      const int p = *it;
      if (st_.present[p] != 0) {
        bh_delete(st_.heap, p);
        --st_.present[p];
        --st_.pending[p];
      }
    }
    concepts_.clear();
  }
  partline::appendf(out, "%d %d\n", best, count);
}

bool scorepartitionfile(FILE *partfp, const char *partname, FILE *outfp, ComponentData *cd) {
  return pipeline::score_stream(partfp, std::string("partfile ") + partname, outfp,
                                pipeline::workers<ComplexityWorker>(*cd));
}
