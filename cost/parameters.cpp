#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "opt.h"
#include "params.h"

void parameters_getps(int *argc, char ***argv) {
  for (char *name : {ps.outfile, ps.partfile, ps.compexfile, ps.needfile}) {
    std::memset(name, 0, kNameField);
  }
  ps.nhalf = 0;

  optVersion(PARTSCORE_VERSION);
  optrega(ps.outfile, OPT_CSTRING, 0, "outfile", "output file");
  optrega(ps.partfile, OPT_CSTRING, 0, "partfile", "partitions");
  optrega(ps.compexfile, OPT_CSTRING, 0, "compexfile", "compexfile");
  optrega(ps.needfile, OPT_CSTRING, 0, "needfile", "needprobs");
  optrega(&ps.nhalf, OPT_INT, 0, "nhalf", "people in first family tree");

  opt(argc, argv);
  opt_free();
  // A word the scan could not place ended it: every option after it would be lost.
  if (*argc > 1) {
    std::fprintf(stderr, "scorecost: unexpected argument '%s'; options after it are not read\n",
                 (*argv)[1]);
    std::exit(1);
  }
}
