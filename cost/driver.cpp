#include "driver.h"

#include <limits>

#include "format.h"
#include "messages.h"
#include "run.h"

double CostWorker::score(const pipeline::PartitionLine &p, std::string &err) const {
  if (!p.bad.empty()) {
    err += text::not_whole(file_, p.line, p.bad, kRefused);
    return std::numeric_limits<double>::quiet_NaN();
  }
  for (size_t i = 0; i < p.values.size(); ++i) {
    if (!data_.hascategory(p.values[i])) err += text::no_compex_line(file_, p.line, p.number(i));
  }
  return scorepartitioncost(p.values, data_);
}

bool CostWorker::scoreline(const pipeline::PartitionLine &p, std::string &out,
                           std::string &err) const {
  if (!p.bad.empty()) {
    (void)score(p, err);
    out += kRefused;
    out += '\n';
    return true;
  }
  text::appendf(out, "%f\n", score(p, err));
  return false;
}

bool scorepartitionfile(FILE *partfp, const char *partname, FILE *outfp, const CostData &data) {
  return pipeline::score_stream(partfp, std::string("partfile ") + partname, outfp,
                                pipeline::workers<CostWorker>(data));
}
