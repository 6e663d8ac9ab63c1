// scorecomplexity: the lowest total complexity that derives every concept of each partition.
#include "pipeline/run.h"
#include "scorer/driver.h"
#include "scorer/params.h"
#include "scorer/searchtables.h"
#include "scorer/tables.h"

int main(int argc, char **argv) {
  using namespace scorer;
  if (!pipeline::start("scorecomplexity")) return 1;
  parameters_getps(&argc, &argv);
  if (pipeline::refuse_same_file("scorecomplexity", ps.partfile, ps.outfile, kTableFiles)) {
    return 1;
  }
  if (const int status = readcomponentdata(&cd)) return status;
  if (const int status = preparesearch(&cd)) return status;
  return pipeline::run("scorecomplexity", ps.partfile, ps.outfile,
                       pipeline::workers<ComplexityWorker>(cd));
}
