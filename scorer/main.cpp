// scorecomplexity: the lowest total complexity that derives every concept of each partition.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "driver.h"
#include "parameters.h"
#include "tables.h"

int main(int argc, char **argv) {
  parameters_getps(&argc, &argv);
  readcomponentdata(&cd);
  FILE *partfp = std::fopen(ps.partfile, "r");
  // A directory opens but cannot be read; it is refused before the result file is created or
  // an existing one truncated.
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
    written = scorepartitionfile(partfp, ps.partfile, outfp, &cd);
  } catch (const std::bad_alloc &) {
    // The result lines written so far are flushed and stay in the file.
    std::fputs("ERROR: malloc failed", stderr);
    return 1;
  }
  if (std::fclose(outfp) != 0) written = false;
  const bool read = !std::ferror(partfp);
  std::fclose(partfp);
  my_free(&cd);
  // The result lines written so far stay in the file; the status tells that they are not all.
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
