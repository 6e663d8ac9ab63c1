// scorecomplexity: the lowest total complexity that derives every concept of each partition.
#include "driver.h"
#include "parameters.h"
#include "run.h"
#include "searchtables.h"
#include "tables.h"

// Checks the partition, output and table file names against each other before loading any table,
// then prepares the search and runs the workers; a stage that fails ends the program with a
// nonzero exit code.
int main(int argc, char **argv) {
  if (!pipeline::start("scorecomplexity")) return 1;
  parameters_getps(&argc, &argv);
  if (pipeline::refuse_same_file("scorecomplexity", ps.partfile, ps.outfile, kTableFiles)) {
    return 1;
  }
  if (const int status = readcomponentdata(&cd)) return status;
  if (const int status = preparesearch(&cd)) return status;
  const int status = pipeline::run("scorecomplexity", ps.partfile, ps.outfile,
                                   pipeline::workers<ComplexityWorker>(cd));
  // The workers are built on cd, so it is freed only once the run has returned.
  my_free(&cd);
  return status;
}
