// scorecost: the need-weighted cost in bits of each partition of a partition file.
#include <cstdio>

#include "driver.h"
#include "params.h"
#include "partline.h"
#include "tables.h"

int main(int argc, char **argv) {
  parameters_getps(&argc, &argv);
  CostData data;
  readcomponentdata(&data);
  return partline::run_partitions(ps.partfile, ps.outfile, [&](FILE *partfp, FILE *outfp) {
    return scorepartitionfile(partfp, ps.partfile, outfp, data);
  });
}
