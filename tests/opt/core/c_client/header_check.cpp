// The public header compiled as C++.
#include <cstdio>

#include "opt.h"

int main() {
  int x = 0;
  optrega(&x, OPT_INT, 'x', "x", "an int");
  opt_lineprocess("-x 7");
  std::printf("C++ client: x=%d\n", x);
  opt_free();
  return 0;
}
