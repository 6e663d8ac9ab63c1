#include "driver.h"

#include <cstdint>
#include <string>
#include <vector>

#include "heap.h"
#include "partline.h"
#include "search.h"

namespace {

// Maps the values of a line to concept indices and marks them present. On an enumeration number
// out of range or a concept named twice it reports the line, undoes its marks and returns false.
bool take_line(const std::vector<int64_t> &values, const ComponentData *cd, int *present,
               std::vector<int> &concepts, const std::string &file, long line) {
  concepts.clear();
  for (int64_t v : values) {
    if (v < 1 || v > NCONCEPTS - 1) {
      std::fprintf(stderr, "%s line %ld: enumeration number %lld outside 1..%d; scored %d\n",
                   file.c_str(), line, static_cast<long long>(v), NCONCEPTS - 1, BIGCOST);
      return false;
    }
    concepts.push_back(cd->enumind[v]);
  }
  for (size_t j = 0; j < concepts.size(); ++j) {
    int p = concepts[j];
    if (present[p] != 0) {
      size_t first = 0;
      while (concepts[first] != p) ++first;
      std::fprintf(stderr,
                   "%s line %ld: concept %d named twice (enumeration numbers %lld and %lld); "
                   "scored %d\n",
                   file.c_str(), line, p, static_cast<long long>(values[first]),
                   static_cast<long long>(values[j]), BIGCOST);
      for (size_t k = 0; k < j; ++k) present[concepts[k]] = 0;
      return false;
    }
    present[p] = 1;
  }
  return true;
}

}  // namespace

bool scorepartitionfile(FILE *partfp, const char *partname, FILE *outfp, ComponentData *cd) {
  const std::string file = std::string("partfile ") + partname;
  BinHeap *heap = bh_alloc(NCONCEPTS);
  std::vector<int> present(NCONCEPTS, 0), pending(NCONCEPTS, 0);
  std::vector<int> concepts;
  concepts.reserve(1000);
  std::vector<int64_t> values;
  partline::PartitionReader reader(partfp, file);

  while (reader.next(values)) {
    const int count = static_cast<int>(values.size());
    int best = BIGCOST;
    if (take_line(values, cd, present.data(), concepts, file, reader.line())) {
      for (int p : concepts) {
        bh_insert(heap, p, cd->nder[p]);
        ++pending[p];  // present[p] was set by take_line
      }
      int total = 0;
      ps.nsofar = 0;
      scorepartition(count, heap, present.data(), pending.data(), cd, &total, &best, 1);
      if (ps.nsofar > ps.nsearch) {
        ps.nsofar = 0;
        scorepartition(count, heap, present.data(), pending.data(), cd, &total, &best, 0);
      }
    }
    const bool written =
        std::fprintf(outfp, "%d %d\n", best, count) >= 0 && std::fflush(outfp) == 0;
    for (auto it = concepts.rbegin(); it != concepts.rend(); ++it) {
      int p = *it;
      if (present[p] != 0) {
        bh_delete(heap, p);
        --present[p];
        --pending[p];
      }
    }
    concepts.clear();
    if (!written) {
      bh_free(heap);
      return false;
    }
  }
  bh_free(heap);
  return true;
}
