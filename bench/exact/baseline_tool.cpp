// The partition file scored by the plain two-rule branch and bound, the exact search's
// baseline, started from the default search's result file:
//   exact_baseline_tool ENUMIND CXC DEP CX RMAT PARTS DEFAULT OUT NODES
// writes "best size proven" per line to OUT, as scorecomplexity --exact=1 --exactnodes=NODES
// does. Every line must name distinct concepts by enumeration numbers of the enumeration file,
// and DEFAULT hold one "best size" line for each.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pipeline/partitions.h"
#include "reference/arenas.h"
#include "reference/exact.h"
#include "scorer/params.h"
#include "scorer/tables.h"
#include "text/lines.h"

using namespace scorer;

int main(int argc, char **argv) {
  if (argc != 10) {
    std::fputs("usage: exact_baseline_tool ENUMIND CXC DEP CX RMAT PARTS DEFAULT OUT NODES\n",
               stderr);
    return 2;
  }
  static reference::ArenaData cd;  // large: not on the stack
  ScorerParams ps;
  char *fields[] = {ps.enumindfile, ps.cxcfile, ps.depfile, ps.cxfile, ps.rmatfile};
  for (int k = 0; k < 5; ++k) std::snprintf(fields[k], MAXLINE, "%s", argv[k + 1]);
  if (const int status = readcomponentdata(&cd, ps)) return status;
  reference::unpacksearchtables(&cd);
  text::LineReader in(argv[6]);
  FILE *def = std::fopen(argv[7], "r");
  FILE *out = std::fopen(argv[8], "w");
  if (in.open_error() || !def || !out) {
    std::fputs("exact_baseline_tool: cannot open the partition, default or result file\n", stderr);
    return 2;
  }
  const long long nodes = std::atoll(argv[9]);
  reference::ExactForms forms(cd);
  std::vector<int> concepts;
  std::vector<char> named(NCONCEPTS);
  pipeline::PartitionReader reader(in, "partitions");
  pipeline::PartitionLine line;
  uint64_t unproven = 0, lines = 0;
  while (reader.next(line)) {
    concepts.clear();
    for (int64_t v : line.values) {
      if (!line.bad.empty() || v < 1 || v > cd.nenumind || named[cd.enumind[v]]) {
        std::fprintf(stderr, "exact_baseline_tool: line %ld is not a set of concepts\n",
                     reader.line());
        return 2;
      }
      concepts.push_back(cd.enumind[v]);
      named[cd.enumind[v]] = 1;
    }
    for (int p : concepts) named[p] = 0;
    int bound, size;
    if (std::fscanf(def, "%d %d", &bound, &size) != 2) {
      std::fputs("exact_baseline_tool: the default result file ends early\n", stderr);
      return 2;
    }
    const auto r = forms.branchbound(concepts, bound, nodes);
    std::fprintf(out, "%d %zu %d\n", r.best, concepts.size(), r.proven ? 1 : 0);
    ++lines;
    unproven += r.proven ? 0 : 1;
  }
  std::fprintf(stderr, "exact_baseline_tool: %llu of %llu lines not proven\n",
               static_cast<unsigned long long>(unproven), static_cast<unsigned long long>(lines));
  std::fclose(def);
  reference::my_free(&cd);
  return std::fclose(out) == 0 ? 0 : 1;
}
