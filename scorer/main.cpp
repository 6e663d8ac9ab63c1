// scorecomplexity: the lowest total complexity that derives every concept of each partition.
#include <cstdio>
#include <cstdlib>

#include "driver.h"
#include "parameters.h"
#include "tables.h"

int main(int argc, char **argv) {
  parameters_getps(&argc, &argv);
  readcomponentdata(&cd);
  FILE *partfp = std::fopen(ps.partfile, "r");
  if (!partfp) {
    std::fputs("couldn't read partitions\n", stderr);
    return 1;
  }
  FILE *outfp = std::fopen(ps.outfile, "w");
  if (!outfp) {
    std::fputs("couldn't read output file\n", stderr);
    return 1;
  }
  scorepartitionfile(partfp, ps.partfile, outfp, &cd);
  std::fclose(outfp);
  std::fclose(partfp);
  my_free(&cd);
  return 0;
}
