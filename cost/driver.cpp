/*
 * Turns each parsed partition line into exactly one output line, a cost or nan, while messages
 * gather separately in err.
 */
#include "driver.h"

#include "format.h"
#include "messages.h"
#include "run.h"

bool CostWorker::scoreline(const pipeline::PartitionLine &p, std::string &out,
                           std::string &err) const {
  if (!p.bad.empty()) {
    err += text::not_whole(file_, p.line, p.bad, kRefused);
    out += kRefused;
    out += '\n';
    return true;
  }
  // Unknown category numbers are only reported here; scorepartitioncost skips them itself, so the
  // line still gets a cost.
  for (size_t i = 0; i < p.values.size(); ++i) {
    if (!data_.hascategory(p.values[i])) err += text::no_compex_line(file_, p.line, p.number(i));
  }
  text::appendf(out, "%f\n", scorepartitioncost(p.values, data_));
  return false;
}

bool scorepartitionfile(FILE *partfp, const char *partname, FILE *outfp, const CostData &data) {
  return pipeline::score_stream(partfp, std::string("partfile ") + partname, outfp,
                                pipeline::workers<CostWorker>(data));
}
