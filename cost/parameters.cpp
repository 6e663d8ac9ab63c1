#include <array>
#include <cstdio>

#include "cost/params.h"
#include "opt.h"
#include "text/messages.h"

namespace cost {

int parameters_getps(int *argc, char ***argv, CostParams &ps) {
  ps = CostParams();
  const std::array<pipeline::FileOption, 4> files = file_options(ps);

  optVersion(PARTSCORE_VERSION);
  // A misspelt option in an options file ends the run as it does on the command line, before
  // any file is read or written.
  optRefuseUnknown(1);
  // The names point into ps, which the Options library writes.
  for (const pipeline::FileOption &f : files) {
    optrega(const_cast<char *>(f.name), OPT_CSTRING, 0, f.option, f.help);
  }
  optrega(&ps.nhalf, OPT_INT, 0, "nhalf", "people in first family tree");

  opt(argc, argv);
  opt_free();
  // A word the scan could not place ended it: every option after it would be lost.
  if (*argc > 1) {
    std::fputs(text::unexpected_argument("scorecost", (*argv)[1]).c_str(), stderr);
    return 1;
  }
  return 0;
}

}  // namespace cost
