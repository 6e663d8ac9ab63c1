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
  const std::array<pipeline::FileOption, 2> tables = table_files(ps);
  // Refusals come before any table is read. The entries of tables point into ps, so it must be
  // filled by now.
  if (pipeline::refuse_same_file("scorecost", ps.partfile, ps.outfile, tables) ||
      pipeline::refuse_shared_pipe("scorecost", ps.partfile, tables)) {
    return 1;
  }
  CostData data;
  if (const int status = readcomponentdata(&data, ps)) return status;
  // CostWorker keeps a reference to data, so the tables must be complete here and stay unchanged
  // while lines are scored.
  return pipeline::run("scorecost", ps.partfile, ps.outfile, pipeline::workers<CostWorker>(data));
}
