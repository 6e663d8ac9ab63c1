#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cost/params.h"
#include "opt.h"
#include "text/messages.h"

namespace cost {

void parameters_getps(int *argc, char ***argv) {
  for (const pipeline::FileOption &f : kFileOptions) std::memset(f.name, 0, kNameField);
  ps.nhalf = 0;

  optVersion(PARTSCORE_VERSION);
  // A misspelt option in an options file ends the run as it does on the command line, before
  // any file is read or written.
  optRefuseUnknown(1);
  for (const pipeline::FileOption &f : kFileOptions) {
    optrega(f.name, OPT_CSTRING, 0, f.option, f.help);
  }
  optrega(&ps.nhalf, OPT_INT, 0, "nhalf", "people in first family tree");

  opt(argc, argv);
  opt_free();
  // A word the scan could not place ended it: every option after it would be lost.
  if (*argc > 1) {
    std::fputs(text::unexpected_argument("scorecost", (*argv)[1]).c_str(), stderr);
    std::exit(1);
  }
}

}  // namespace cost
