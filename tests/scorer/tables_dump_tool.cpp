// Loads the tables named by its five arguments (enumind, cxc, dep, cx, rmat files) and prints
// what they hold: the nonzero enumeration entries, every concept with derivations or a
// reciprocal, and each derivation's complexity and components as the search's records hold them.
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

#include "scorer/searchtables.h"
#include "scorer/tables.h"

using namespace scorer;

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
  ScorerParams ps;
  char *fields[] = {ps.enumindfile, ps.cxcfile, ps.depfile, ps.cxfile, ps.rmatfile};
  for (int i = 0; i < 5; ++i) std::snprintf(fields[i], MAXLINE, "%s", argv[a + i]);
  ComponentData cd;
  const int status = threads > 0 || chunk > 0 ? loadtables(&cd, ps, threads > 0 ? threads : 1,
                                                           chunk > 0 ? chunk : size_t{1} << 18)
                                              : readcomponentdata(&cd, ps);
  if (status != 0) return status;
  const SearchTables &t = *cd.search;
  // Derivation i of concept c as the search reads it.
  auto derivation = [&](int c, int i) -> const SearchTables::Derivation & {
    return t.derivations[t.derivations[t.concepts[c].first + static_cast<uint32_t>(i)].at];
  };
  if (digest) {
    Digest d;
    for (int k = 0; k < NCONCEPTS; ++k) {
      d.add(cd.enumind[k]);
      d.add(cd.nder[k]);
      d.add(cd.recip[k]);
      for (int i = 0; i < cd.nder[k]; ++i) {
        const SearchTables::Derivation &r = derivation(k, i);
        for (int v : {r.cx, r.m1, r.m2}) d.add(v);
      }
    }
    std::printf("nenumind %d, %zu derivations, digest %016llx\n", cd.nenumind, t.nderivations,
                static_cast<unsigned long long>(d.h));
    return 0;
  }
  for (int k = 0; k < NCONCEPTS; ++k) {
    if (cd.enumind[k] != 0) std::printf("enumind[%d] = %d\n", k, cd.enumind[k]);
  }
  // A component as the record names it: "-" for none (the always-present concept), "r" after
  // the component of a derivation from the reciprocal.
  auto component = [](int32_t m) {
    if (m == SearchTables::kAlways) return std::string("-");
    if (m < 0) return std::to_string(m & SearchTables::kIndexMask) + "r";
    return std::to_string(m);
  };
  for (int c = 0; c < NCONCEPTS; ++c) {
    if (cd.nder[c] == 0 && cd.recip[c] == 0) continue;
    std::printf("concept %d: nder %d, recip %d\n", c, cd.nder[c], cd.recip[c]);
    for (int i = 0; i < cd.nder[c]; ++i) {
      const SearchTables::Derivation &r = derivation(c, i);
      std::printf("  derivation %d: cx %d, components %s %s\n", i, r.cx, component(r.m1).c_str(),
                  component(r.m2).c_str());
    }
  }
  return 0;
}
