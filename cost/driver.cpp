#include "driver.h"

#include "partline.h"
#include "run.h"

void CostWorker::scoreline(const std::vector<int64_t> &categories, long line, std::string &out,
                           std::string &err) const {
  for (int64_t c : categories) {
    if (!data_.hascategory(c)) {
      err += file_ + " line " + std::to_string(line) + ": category " + std::to_string(c) +
             " has no compex line; counted as empty\n";
    }
  }
  partline::appendf(out, "%f\n", scorepartitioncost(categories, data_));
}

bool scorepartitionfile(FILE *partfp, const char *partname, FILE *outfp, const CostData &data) {
  return pipeline::score_stream(partfp, std::string("partfile ") + partname, outfp,
                                pipeline::workers<CostWorker>(data));
}
