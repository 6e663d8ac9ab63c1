// Parameter block of scorecomplexity and its file options.
#pragma once

#include <array>
#include <cstddef>

#include "pipeline/startup.h"

namespace scorer {

inline constexpr int MAXLINE = 800;  // size of a line buffer and of each text field

// Parameters, set by parameters_getps from the command line. The text fields are fixed arrays
// because the Options library writes file names straight into them.
struct ScorerParams {
  int nsearch = 10000;  // budget of one search pass (complete derivations)
  int subscore = 0;     // accepted, not consulted
  int nsofar = 0;       // complete derivations counted in the current pass
  int rheuristic = 1;   // derivation from the reciprocal may be the shortcut while it is pending
  char outfile[MAXLINE] = {};
  char partfile[MAXLINE] = {};
  char enumindfile[MAXLINE] = {};
  char subindfile[MAXLINE] = {};  // accepted, not consulted
  char depfile[MAXLINE] = {};
  char cxfile[MAXLINE] = {};
  char cxcfile[MAXLINE] = {};
  char rmatfile[MAXLINE] = {};
  int exact = 0;             // 1: the proven lowest total, and a third column that says so
  int exactnodes = 1000000;  // search nodes a line may spend with exact
};

// The file options of scorecomplexity, naming the fields of ps, in the order of their
// registration; ps must outlive them.
inline std::array<pipeline::FileOption, 8> file_options(const ScorerParams &ps) {
  return {{
      {"outfile", ps.outfile, "output file", nullptr},
      {"partfile", ps.partfile, "partitions", nullptr},
      {"enumindfile", ps.enumindfile, "orig indices of concepts in partition file", "enumind"},
      {"subindfile", ps.subindfile, "indices of partitions to score", nullptr},
      {"depfile", ps.depfile, "dependency", "depfile"},
      {"cxfile", ps.cxfile, "complexity", "cxfile"},
      {"cxcfile", ps.cxcfile, "totalcomplexity", "cxcfile"},
      {"rmatfile", ps.rmatfile, "rmat", "rmatfile"},
  }};
}
// Where the table files are among them.
inline constexpr size_t kEnumindFile = 2, kDepFile = 4, kCxFile = 5, kCxcFile = 6, kRmatFile = 7;
// The table files in the order the loader first reads them.
inline std::array<pipeline::FileOption, 5> table_files(const ScorerParams &ps) {
  const std::array<pipeline::FileOption, 8> f = file_options(ps);
  return {f[kEnumindFile], f[kCxcFile], f[kDepFile], f[kCxFile], f[kRmatFile]};
}

// Gives every field of ps its default, registers the fourteen options, processes the command
// line into ps and releases the option registry. Returns the exit status: 0, or 1 after its
// message (a word that is not an option, --exactnodes below 1 with --exact).
[[nodiscard]] int parameters_getps(int *argc, char ***argv, ScorerParams &ps);

}  // namespace scorer
