// scorecost: the need-weighted cost in bits of each partition of a partition file.
#include "cost/driver.h"
#include "cost/params.h"
#include "cost/tables.h"
#include "pipeline/run.h"

int main(int argc, char **argv) {
  using namespace cost;
  if (!pipeline::start("scorecost")) return 1;
  parameters_getps(&argc, &argv);
  if (pipeline::refuse_same_file("scorecost", ps.partfile, ps.outfile, kTableFiles) ||
      pipeline::refuse_shared_pipe("scorecost", ps.partfile, kTableFiles)) {
    return 1;
  }
  CostData data;
  if (const int status = readcomponentdata(&data)) return status;
  return pipeline::run("scorecost", ps.partfile, ps.outfile, pipeline::workers<CostWorker>(data));
}
