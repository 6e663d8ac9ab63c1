// The command line of partscore-partitions: the mode as its first word, then the options,
// through the Options library.
#pragma once

#include "partitions/settings.h"

namespace partitions {

// Takes the mode word, registers the options, processes the command line (and whatever options
// files, menu or directives it names) and releases the option registry. Ends the process with
// status 1 after a missing or unknown mode, a word that is not an option, an option of another
// mode or a value that cannot work.
Settings parameters_getps(int *argc, char ***argv);

}  // namespace partitions
