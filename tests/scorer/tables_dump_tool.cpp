// Loads the tables named by its five arguments (enumind, cxc, dep, cx, rmat files) and prints
// what they hold: the nonzero enumeration entries, every concept with derivations or a
// reciprocal, and each derivation's components, complexity and total complexity.
#include <cstdio>
#include <cstring>

#include "tables.h"

int main(int argc, char **argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: tables_dump_tool ENUMIND CXC DEP CX RMAT\n");
    return 2;
  }
  char *fields[] = {ps.enumindfile, ps.cxcfile, ps.depfile, ps.cxfile, ps.rmatfile};
  for (int i = 0; i < 5; ++i) std::snprintf(fields[i], MAXLINE, "%s", argv[i + 1]);
  readcomponentdata(&cd);
  for (int k = 0; k < NCONCEPTS; ++k) {
    if (cd.enumind[k] != 0) std::printf("enumind[%d] = %d\n", k, cd.enumind[k]);
  }
  for (int c = 0; c < NCONCEPTS; ++c) {
    if (cd.nder[c] == 0 && cd.recip[c] == 0) continue;
    std::printf("concept %d: nder %d, recip %d\n", c, cd.nder[c], cd.recip[c]);
    for (int i = 0; i < cd.nder[c]; ++i) {
      std::printf("  derivation %d: ncomp %d, comp %d %d, cx %d, cxc %d\n", i, cd.ncomp(c)[i],
                  cd.comp1(c)[i], cd.comp2(c)[i], cd.cx(c)[i], cd.cxc(c)[i]);
    }
  }
  my_free(&cd);
  return 0;
}
