#include "cost/driver.h"

#include "pipeline/run.h"
#include "text/format.h"
#include "text/messages.h"

namespace cost {

bool CostWorker::scoreline(const pipeline::PartitionLine &p, std::string &out,
                           std::string &err) const {
  if (!p.bad.empty()) {
    err += text::not_whole(file_, p.line, p.bad, kRefused);
    out += kRefused;
    out += '\n';
    return true;
  }
  for (size_t i = 0; i < p.values.size(); ++i) {
    if (!data_.hascategory(p.values[i])) err += text::no_compex_line(file_, p.line, p.number(i));
  }
  text::appendf(out, "%f\n", scorepartitioncost(p.values, data_));
  return false;
}

}  // namespace cost
