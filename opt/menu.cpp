// The interactive menu.
#include "opt_internal.h"

int opt_menu(void) { return 0; }
void write_the_menu(int, int) {}
char *opt_mstring(int) { return nullptr; }
int opt_menu_getline(const char *, char *buf) {
  buf[0] = buf[1] = 0;
  return 0;
}
