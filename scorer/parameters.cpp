#include "parameters.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "opt.h"
#include "tables.h"

void parameters_getps(int *argc, char ***argv) {
  ps.nsearch = 10000;
  ps.subscore = 0;
  ps.nsofar = 0;
  ps.rheuristic = 1;
  char *texts[] = {ps.outfile, ps.partfile, ps.enumindfile, ps.subindfile,
                   ps.depfile, ps.cxfile,   ps.cxcfile,     ps.rmatfile};
  for (char *t : texts) std::memset(t, 0, MAXLINE);

  optVersion(PARTSCORE_VERSION);
  optrega(&ps.nsearch, OPT_INT, 0, "nsearch", "search size");
  optrega(&ps.subscore, OPT_INT, 0, "subscore", "score subset only?");
  optrega(&ps.nsofar, OPT_INT, 0, "nsofar", "nsofar");
  optrega(&ps.rheuristic, OPT_INT, 0, "rheuristic", "use recip heuristic?");
  optrega(ps.outfile, OPT_CSTRING, 0, "outfile", "output file");
  optrega(ps.partfile, OPT_CSTRING, 0, "partfile", "partitions");
  optrega(ps.enumindfile, OPT_CSTRING, 0, "enumindfile",
          "orig indices of concepts in partition file");
  optrega(ps.subindfile, OPT_CSTRING, 0, "subindfile", "indices of partitions to score");
  optrega(ps.depfile, OPT_CSTRING, 0, "depfile", "dependency");
  optrega(ps.cxfile, OPT_CSTRING, 0, "cxfile", "complexity");
  optrega(ps.cxcfile, OPT_CSTRING, 0, "cxcfile", "totalcomplexity");
  optrega(ps.rmatfile, OPT_CSTRING, 0, "rmatfile", "rmat");

  opt(argc, argv);
  opt_free();
  // A word the scan could not place ended it: every option after it would be lost.
  if (*argc > 1) {
    std::fprintf(stderr,
                 "scorecomplexity: unexpected argument '%s'; options after it are not read\n",
                 (*argv)[1]);
    std::exit(1);
  }
}
