// Loads the tables named by its five arguments (enumind, cxc, dep, cx, rmat files) and prints
// what they hold: the nonzero enumeration entries, every concept with derivations or a
// reciprocal, and each derivation's components, complexity and total complexity.
//
//   tables_dump_tool [--threads N] [--chunk BYTES] [--digest] ENUMIND CXC DEP CX RMAT
//
// --threads and --chunk load with loadtables (default: readcomponentdata, on the run's
// threads); --digest prints a checksum of the tables instead of their entries.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tables.h"

namespace {

// FNV-1a over the values.
struct Digest {
  uint64_t h = 1469598103934665603u;
  void add(int64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= static_cast<uint64_t>(v >> (8 * i)) & 0xff;
      h *= 1099511628211u;
    }
  }
};

}  // namespace

int main(int argc, char **argv) {
  int threads = 0;
  size_t chunk = 0;
  bool digest = false;
  int a = 1;
  for (; a < argc && std::strncmp(argv[a], "--", 2) == 0; ++a) {
    const std::string opt = argv[a];
    if (opt == "--digest") {
      digest = true;
    } else if (opt == "--threads" && a + 1 < argc) {
      threads = std::atoi(argv[++a]);
    } else if (opt == "--chunk" && a + 1 < argc) {
      chunk = static_cast<size_t>(std::atol(argv[++a]));
    } else {
      break;
    }
  }
  if (argc - a != 5) {
    std::fprintf(stderr,
                 "usage: tables_dump_tool [--threads N] [--chunk BYTES] [--digest] ENUMIND CXC "
                 "DEP CX RMAT\n");
    return 2;
  }
  char *fields[] = {ps.enumindfile, ps.cxcfile, ps.depfile, ps.cxfile, ps.rmatfile};
  for (int i = 0; i < 5; ++i) std::snprintf(fields[i], MAXLINE, "%s", argv[a + i]);
  const int status = threads > 0 || chunk > 0 ? loadtables(&cd, threads > 0 ? threads : 1,
                                                           chunk > 0 ? chunk : size_t{1} << 18)
                                              : readcomponentdata(&cd);
  if (status != 0) return status;
  if (digest) {
    Digest d;
    for (int k = 0; k < NCONCEPTS; ++k) {
      d.add(cd.enumind[k]);
      d.add(cd.nder[k]);
      d.add(cd.recip[k]);
      for (int i = 0; i < cd.nder[k]; ++i) {
        for (int v : {cd.ncomp(k)[i], cd.comp1(k)[i], cd.comp2(k)[i], cd.cx(k)[i], cd.cxc(k)[i]}) {
          d.add(v);
        }
      }
    }
    std::printf("nenumind %d, %zu derivations, digest %016llx\n", cd.nenumind, cd.nderivations,
                static_cast<unsigned long long>(d.h));
    my_free(&cd);
    return 0;
  }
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
