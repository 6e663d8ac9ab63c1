// scorecost: the need-weighted cost in bits of each partition of a partition file.
#include <sys/stat.h>

#include <cstdio>
#include <new>

#include "driver.h"
#include "params.h"
#include "tables.h"

int main(int argc, char **argv) {
  parameters_getps(&argc, &argv);
  CostData data;
  readcomponentdata(&data);
  FILE *partfp = std::fopen(ps.partfile, "r");
  // A directory opens but holds no lines; it is refused here, before the output file is created
  // or an existing one truncated.
  struct stat st;
  if (partfp && fstat(fileno(partfp), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(partfp);
    partfp = nullptr;
  }
  if (!partfp) {
    std::fputs("couldn't read partitions\n", stderr);
    return 1;
  }
  FILE *outfp = std::fopen(ps.outfile, "w");
  if (!outfp) {
    std::fputs("couldn't read output file\n", stderr);
    return 1;
  }
  bool written = false;
  try {
    written = scorepartitionfile(partfp, outfp, data);
  } catch (const std::bad_alloc &) {
    // The results written so far are flushed and stay in the file.
    std::fputs("ERROR: malloc failed", stderr);
    return 1;
  }
  if (std::fclose(outfp) != 0) written = false;
  bool read = !std::ferror(partfp);
  std::fclose(partfp);
  // The results written so far stay in the file; the status tells that they are not complete.
  if (!written) {
    std::fputs("couldn't write output file\n", stderr);
    return 1;
  }
  if (!read) {
    std::fputs("couldn't read partitions\n", stderr);
    return 1;
  }
  return 0;
}
