/*
 * Runs the scoring loop of both programs with one thread between two open streams. The two
 * overloads of scorepartitionfile choose the worker type and its tables and hand over to
 * score_stream, whose result tells only whether writing failed, not how else the loop ended.
 */
#include "reference/drivers.h"

#include "cost/driver.h"
#include "pipeline/output.h"
#include "pipeline/progress.h"
#include "reference/arenas.h"
#include "scorer/driver.h"

namespace reference {

using cost::CostData;
using cost::CostWorker;
using scorer::ComplexityWorker;
using scorer::ComponentData;

bool score_stream(FILE *partfp, const std::string &label, FILE *outfp,
                  const pipeline::ScorerFactory &make) {
  // Results go to the descriptor below the stream, so text still in the stream's buffer has to be
  // written first to keep its place before them.
  if (std::fflush(outfp) != 0) return false;
  pipeline::ResultFile out(fileno(outfp));
  pipeline::Progress progress(label, 0, false);
  return pipeline::score_lines(partfp, label, out, progress, 1, make) !=
         pipeline::Ending::kWriteFailed;
}

bool scorepartitionfile(FILE *partfp, const char *partname, FILE *outfp, ArenaData *cd,
                        scorer::SearchLimits limits) {
  if (!cd->search) cd->search = buildsearchtables(*cd);  // once for all the workers
  const scorer::ComplexityTables run{*cd, nullptr, limits};
  return score_stream(partfp, std::string("partfile ") + partname, outfp,
                      pipeline::workers<ComplexityWorker>(run));
}

bool scorepartitionfile(FILE *partfp, const char *partname, FILE *outfp, const CostData &data) {
  return score_stream(partfp, std::string("partfile ") + partname, outfp,
                      pipeline::workers<CostWorker>(data));
}

}  // namespace reference
