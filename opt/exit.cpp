// The end of the process with the library's exit number.
#include <cstdlib>

#include "opt_internal.h"

void opt_exit() {
  exit(opt_exit_number);
}
