/*
 * Turns a parsed partition line into its cost text, collecting complaints in a separate string.
 */
#include "cost/driver.h"

#include <limits>

#include "pipeline/run.h"
#include "text/format.h"
#include "text/messages.h"

namespace cost {

double CostWorker::score(const pipeline::PartitionLine &p, std::string &err) const {
  if (!p.bad.empty()) {
    err += text::not_whole(file_, p.line, p.bad, kRefused);
    return std::numeric_limits<double>::quiet_NaN();
  }
  for (size_t i = 0; i < p.values.size(); ++i) {
    // Reported once per occurrence, so a number given twice yields two messages;
    // scorepartitioncost then skips it.
    if (!data_.hascategory(p.values[i])) err += text::no_compex_line(file_, p.line, p.number(i));
  }
  return scorepartitioncost(p.values, data_);
}

bool CostWorker::scoreline(const pipeline::PartitionLine &p, std::string &out,
                           std::string &err) const {
  if (!p.bad.empty()) {
    (void)score(p, err);
    // Fixed text, because "%f" may print a NaN with a sign, as "-nan".
    out += kRefused;
    out += '\n';
    return true;
  }
  text::appendf(out, "%f\n", score(p, err));
  return false;
}

}  // namespace cost
