// Options files: writing, backup and reading.
#include "opt_internal.h"

void opt_tofile(FILE *) {}
int opt_tofname(const char *) { return 0; }
int opt_fromfname(const char *) { return 0; }
