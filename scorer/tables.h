// Constants and component tables of scorecomplexity, and their loader.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "load/tableload.h"
#include "scorer/params.h"
#include "text/results.h"

namespace scorer {

inline constexpr int NCONCEPTS = 780000;             // capacity of every per-concept table
inline constexpr int BIGCOST = text::kNoDerivation;  // best total before any complete derivation

struct SearchTables;

// A table of NCONCEPTS integers, zero-filled by the system: a page costs memory only once it
// is written. It reads as the array it holds. A failed allocation takes the path of operator
// new.
class ConceptTable {
 public:
  ConceptTable() : p_(static_cast<int *>(load::zeroed(NCONCEPTS, sizeof(int)))) {}
  operator int *() const { return p_.get(); }
  // Every entry 0 again.
  void clear();

 private:
  struct Free {
    void operator()(int *p) const { std::free(p); }
  };
  std::unique_ptr<int[], Free> p_;
};

// Concept tables and the derivations in the search's layout (search), which the loader fills.
struct ComponentData {
  ConceptTable enumind;  // concept index of an enumeration number; entry 0 stays 0
  int nenumind = 0;      // enumeration numbers read: enumind[1..nenumind] are set
  ConceptTable nder;     // number of derivations of a concept
  ConceptTable recip;    // reciprocal concept; 0 means none
  bool written = false;  // a loading has written the tables above
  // The search's layout, which the loader fills (readcomponentdata) and preparesearch completes.
  std::shared_ptr<SearchTables> search;
};

// Loads all tables from the files named in ps, on the run's worker threads
// (pipeline::threads), and returns the exit status: 0, or 1 after a file that cannot be opened or
// read, bad input (an index out of range, a number beyond 32 bits, a depfile line with more than
// two components, more derivations claimed than cxcfile gives) or a failed allocation, each
// reported on standard error. Irregular input that the
// reading passes over is reported as a warning: a table whose reading stops at text that is not
// a number, a depfile line without concept and derivation, a depfile token that is not a number
// (the first of the file), a line longer than 799 characters.
[[nodiscard]] int readcomponentdata(ComponentData *cd, const ScorerParams &ps);

// readcomponentdata on the given number of threads: 1 reads the files one after the other as
// streams; more read regular files side by side, in chunks of about chunk bytes, with the same
// tables, messages and exit status. The messages go to sink.
[[nodiscard]] int loadtables(ComponentData *cd, const ScorerParams &ps, int threads,
                             size_t chunk = size_t{1} << 18,
                             const load::Sink &sink = load::to_stderr);

}  // namespace scorer
