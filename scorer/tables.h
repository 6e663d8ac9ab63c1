// Constants and component tables of scorecomplexity, and their loader.
#pragma once

#include <cstddef>
#include <memory>

#include "load/tableload.h"
#include "scorer/params.h"
#include "text/results.h"

namespace scorer {

inline constexpr int NCONCEPTS = 780000;             // capacity of every per-concept table
inline constexpr int BIGCOST = text::kNoDerivation;  // best total before any complete derivation

struct SearchTables;

// Concept tables and the derivations in the search's layout (search), which the loader fills.
struct ComponentData {
  int enumind[NCONCEPTS] = {};    // concept index of an enumeration number; entry 0 stays 0
  int nenumind = 0;               // enumeration numbers read: enumind[1..nenumind] are set
  int nder[NCONCEPTS] = {};       // number of derivations of a concept
  int recip[NCONCEPTS] = {};      // reciprocal concept; 0 means none
  int recipmark[NCONCEPTS] = {};  // 1 while the search derives the concept from its reciprocal
  bool written = false;           // a loading has written the tables above
  // The search's layout, which the loader fills (readcomponentdata) and preparesearch completes.
  std::shared_ptr<SearchTables> search;
};

extern ComponentData cd;

// Loads all tables from the files named in ps, on the run's worker threads
// (pipeline::threads), and returns the exit status: 0, or 1 after a file that cannot be opened or
// read, bad input (an index out of range, a number beyond 32 bits, a depfile line with more than
// two components, more derivations claimed than cxcfile gives) or a failed allocation, each
// reported on standard error. Irregular input that the
// reading passes over is reported as a warning: a table whose reading stops at text that is not
// a number, a depfile line without concept and derivation, a depfile token that is not a number
// (the first of the file), a line longer than 799 characters.
[[nodiscard]] int readcomponentdata(ComponentData *cd);

// readcomponentdata on the given number of threads: 1 reads the files one after the other as
// streams; more read regular files side by side, in chunks of about chunk bytes, with the same
// tables, messages and exit status. The messages go to sink.
[[nodiscard]] int loadtables(ComponentData *cd, int threads, size_t chunk = size_t{1} << 18,
                             const load::Sink &sink = load::to_stderr);

}  // namespace scorer
