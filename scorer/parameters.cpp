#include <array>
#include <cstdio>

#include "opt.h"
#include "scorer/params.h"
#include "scorer/tables.h"
#include "text/messages.h"

namespace scorer {

int parameters_getps(int *argc, char ***argv, ScorerParams &ps) {
  ps = ScorerParams();
  const std::array<pipeline::FileOption, 8> files = file_options(ps);

  optVersion(PARTSCORE_VERSION);
  // A misspelt option in an options file ends the run as it does on the command line, before
  // any file is read or written.
  optRefuseUnknown(1);
  optrega(&ps.nsearch, OPT_INT, 0, "nsearch", "search size");
  optrega(&ps.subscore, OPT_INT, 0, "subscore", "score subset only?");
  optrega(&ps.nsofar, OPT_INT, 0, "nsofar", "nsofar");
  optrega(&ps.rheuristic, OPT_INT, 0, "rheuristic", "use recip heuristic?");
  // The names point into ps, which the Options library writes.
  for (const pipeline::FileOption &f : files) {
    optrega(const_cast<char *>(f.name), OPT_CSTRING, 0, f.option, f.help);
  }
  optrega(&ps.exact, OPT_INT, 0, "exact", "proven lowest total?");
  optrega(&ps.exactnodes, OPT_INT, 0, "exactnodes", "search nodes a line for --exact");

  opt(argc, argv);
  opt_free();
  // A word the scan could not place ended it: every option after it would be lost.
  if (*argc > 1) {
    std::fputs(text::unexpected_argument("scorecomplexity", (*argv)[1]).c_str(), stderr);
    return 1;
  }
  if (ps.exact != 0 && ps.exactnodes < 1) {
    std::fputs(text::at_least_one("scorecomplexity", "exactnodes", ps.exactnodes).c_str(), stderr);
    return 1;
  }
  return 0;
}

}  // namespace scorer
