// scorecomplexity: the lowest total complexity that derives every concept of each partition.
#include <cstdio>

#include "driver.h"
#include "parameters.h"
#include "partline.h"
#include "searchtables.h"
#include "tables.h"

int main(int argc, char **argv) {
  parameters_getps(&argc, &argv);
  readcomponentdata(&cd);
  preparesearch(&cd);
  const int status =
      partline::run_partitions(ps.partfile, ps.outfile, [](FILE *partfp, FILE *outfp) {
        return scorepartitionfile(partfp, ps.partfile, outfp, &cd);
      });
  my_free(&cd);
  return status;
}
