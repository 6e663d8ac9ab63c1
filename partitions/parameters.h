// The command line of partscore-partitions: the mode as its first word, then the options,
// through the Options library.
#pragma once

#include "partitions/settings.h"

namespace partitions {

// Takes the mode word, registers the options, processes the command line (and whatever options
// files, menu or directives it names) into s and releases the option registry. Returns 0, or 1
// after writing why for a missing or unknown mode, a word that is not an option, an option of
// another mode or a value that cannot work (the Options library itself ends the process after
// --help, --version and the like).
int parameters_getps(int *argc, char ***argv, Settings &s);

}  // namespace partitions
