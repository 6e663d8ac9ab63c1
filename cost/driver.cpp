#include "driver.h"

#include "partline.h"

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
  const std::string file = std::string("partfile ") + partname;
  CostWorker worker(data, file);
  partline::PartitionReader reader(partfp, file);
  std::vector<int64_t> categories;
  std::string out, err;
  while (reader.next(categories)) {
    out.clear();
    err.clear();
    worker.scoreline(categories, reader.line(), out, err);
    if (!err.empty()) std::fputs(err.c_str(), stderr);
    if (std::fputs(out.c_str(), outfp) < 0 || std::fflush(outfp) != 0) return false;
  }
  return true;
}
