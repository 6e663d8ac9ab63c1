// Directives and special long names of the scanner.
#include "opt_internal.h"

bool opt_directive(char, ArgWalker *) { return false; }
bool opt_special_longname(ArgWalker *) { return false; }
