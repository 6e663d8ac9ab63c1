// scorecost: the need-weighted cost in bits of each partition of a partition file.
#include "cost/driver.h"
#include "cost/params.h"
#include "cost/tables.h"
#include "pipeline/run.h"

int main(int argc, char **argv) {
  using namespace cost;
  if (!pipeline::start("scorecost")) return 1;
  CostParams ps;
  if (const int status = parameters_getps(&argc, &argv, ps)) return status;
  if (pipeline::refuse_same_file("scorecost", ps.partfile, ps.outfile, table_files(ps))) return 1;
  CostData data;
  if (const int status = readcomponentdata(&data, ps)) return status;
  return pipeline::run("scorecost", ps.partfile, ps.outfile, pipeline::workers<CostWorker>(data));
}
