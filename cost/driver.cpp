#include "driver.h"

#include <vector>

#include "partline.h"

bool scorepartitionfile(FILE *partfp, FILE *outfp, const CostData &data) {
  partline::PartitionReader reader(partfp, "partitions");
  std::vector<int64_t> categories;
  while (reader.next(categories)) {
    for (int64_t c : categories) {
      if (!data.hascategory(c)) {
        std::fprintf(stderr,
                     "partitions line %ld: category %lld has no compex line; counted as empty\n",
                     reader.line(), static_cast<long long>(c));
      }
    }
    double cost = scorepartitioncost(categories, data);
    if (std::fprintf(outfp, "%f\n", cost) < 0 || std::fflush(outfp) != 0) return false;
  }
  return true;
}
