// The partition file scored with the plain recursion over the loaded tables, for comparison
// with scorecomplexity's result file:
//   reference_scorer_tool ENUMIND CXC DEP CX RMAT PARTS OUT NSEARCH RHEURISTIC
// Every line must name distinct concepts by enumeration numbers of the enumeration file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "heap/heap.h"
#include "pipeline/partitions.h"
#include "reference/recursive_search.h"
#include "scorer/searchtables.h"
#include "scorer/tables.h"
#include "text/lines.h"

using namespace scorer;

// Scores one partition line at a time and writes one result line for each. The heap and the two
// mark arrays are allocated once and shared by all lines, so each line has to start with clear
// marks. Exit status 2 means wrong usage, a file that cannot be opened or a refused line.
int main(int argc, char **argv) {
  if (argc != 10) {
    std::fputs(
        "usage: reference_scorer_tool ENUMIND CXC DEP CX RMAT PARTS OUT NSEARCH RHEURISTIC\n",
        stderr);
    return 2;
  }
  reference::ArenaData cd;
  ScorerParams ps;
  char *fields[] = {ps.enumindfile, ps.cxcfile, ps.depfile, ps.cxfile, ps.rmatfile};
  for (int k = 0; k < 5; ++k) std::snprintf(fields[k], MAXLINE, "%s", argv[k + 1]);
  ps.nsearch = std::atoi(argv[8]);
  ps.rheuristic = std::atoi(argv[9]);
  // Loading comes before OUT is opened for writing, so failed tables leave an earlier result file
  // untouched.
  if (const int status = readcomponentdata(&cd, ps)) return status;
  reference::unpacksearchtables(&cd);
  text::LineReader in(argv[6]);
  FILE *out = std::fopen(argv[7], "w");
  if (in.open_error() || !out) {
    std::fputs("reference_scorer_tool: cannot open the partition or result file\n", stderr);
    return 2;
  }
  std::vector<int> present(NCONCEPTS), pending(NCONCEPTS), concepts;
  BinHeap *heap = bh_alloc(NCONCEPTS);
  reference::ArenaTables t{cd};
  pipeline::PartitionReader reader(in, "partitions");
  pipeline::PartitionLine line;
  while (reader.next(line)) {
    concepts.clear();
    for (int64_t v : line.values) {
      // The range test must precede the lookup in enumind. present doubles as the duplicate check:
      // for "3 3" the second 3 finds the mark set by the first, and so would another number naming
      // the same concept.
      if (!line.bad.empty() || v < 1 || v > cd.nenumind || present[cd.enumind[v]]) {
        std::fprintf(stderr, "reference_scorer_tool: line %ld is not a set of concepts\n",
                     reader.line());
        return 2;
      }
      concepts.push_back(cd.enumind[v]);
      present[cd.enumind[v]] = 1;
    }
    // The search receives this same array, so marks left from the duplicate check would pass for
    // its own.
    for (int p : concepts) present[p] = 0;
    uint64_t complete = 0;
    bool second = false;
    const int best = reference::scoreplainly(
        concepts, heap, present.data(), pending.data(), cd.nder, ps,
        [&](int count, int allowrecip, int *total, int *best) {
          // One pass of the search; allowrecip tells whether derivations from the reciprocal may
          // be used.
          reference::RecursiveSearch<reference::ArenaTables>{heap, present.data(), pending.data(),
                                                             t,    allowrecip,     ps}
              .score(count, total, best);
        },
        &complete, &second);
    std::fprintf(out, "%d %zu\n", best, concepts.size());
  }
  bh_free(heap);
  reference::my_free(&cd);
  // Closing flushes buffered results, so a full disk may show only here.
  return std::fclose(out) == 0 ? 0 : 1;
}
