// Depth-first search for the cheapest complete derivation of a partition.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "heap/searchheap.h"
#include "scorer/searchtables.h"
#include "scorer/tables.h"

namespace scorer {

// The worker's levels (see scorepartition over a SearchState): one that takes the ready
// shortcut, and one that tries every derivation, slots next .. end - 1 of c's, with the total
// it started from and the number of shortcut levels below it.
struct ShortcutLevel {
  int32_t c;
  int32_t key;
};
struct SearchLevel {
  int32_t c;
  int32_t key;
  int32_t remaining;
  uint32_t next;
  uint32_t end;
  int32_t total;
  uint32_t shortcuts;
  uint8_t applied;
  uint8_t marked;
};

// The limits of a search: its budget of complete derivations per pass, and whether a derivation
// from the reciprocal may be the shortcut while the reciprocal is pending.
struct SearchLimits {
  int nsearch;
  bool rheuristic;
};

// The mutable state of the search, one per thread that scores partitions, over tables shared
// read-only. Per concept one 8-byte record: how many times it is present in the derivation set,
// and where it is: above 0 while it is pending (its heap slot while the heap is large, see
// SearchHeap), -1 while the current path derives it from its reciprocal, 0 otherwise. The
// records are allocated zero-filled by the system and written into, page by page, on the first
// add(): on the thread that searches, before any search reads them (see write_pages).
class SearchState {
 public:
  struct Concept {
    int32_t present;
    int32_t where;
  };
  struct Where {
    Concept *concepts;
    int32_t &operator()(int item) const { return concepts[item].where; }
  };

  SearchState(const SearchTables &t, SearchLimits limits);
  SearchState(const SearchState &) = delete;
  SearchState &operator=(const SearchState &) = delete;

  const SearchHeap<Where> &heap() const { return heap_; }
  bool present(int c) const { return concepts_[c].present > 0; }
  // Puts concept c of the partition into the set and into the heap. Returns false, changing
  // nothing, when it is present already.
  bool add(int c);
  // Takes the partition's concepts off again, last first, as they were added; afterwards the
  // state is empty.
  void clear(const std::vector<int> &partition);

  int nsofar = 0;  // complete derivations of the current pass
  SearchLimits limits;

 private:
  friend void scorepartition(int npending, SearchState &st, int *total, int *best, int allowrecip);
  struct Free {
    void operator()(Concept *p) const { std::free(p); }
  };
  void write_pages();

  const SearchTables &t_;
  std::unique_ptr<Concept[], Free> concepts_;  // NCONCEPTS + 1: kAlways is always present
  SearchHeap<Where> heap_;
  std::vector<ShortcutLevel> shortcuts_;
  std::vector<SearchLevel> levels_;
  bool written_ = false;  // write_pages has run
};

// Derives every pending concept of the heap, most constrained (fewest derivations) first,
// taking only the cheapest ready derivation when one exists, and lowers *best to the lowest
// complete total found. Counts complete derivations in st.nsofar and stops once it exceeds
// st.limits.nsearch. allowrecip 0 excludes derivations from the reciprocal. The heap, the counters,
// the marks and *total are as they were on return; the heap's slots are those the operations
// of the search leave, which decide the order of a later pass.
//
// The search keeps its path on explicit stacks, so its depth is limited only by memory.
void scorepartition(int npending, SearchState &st, int *total, int *best, int allowrecip);

}  // namespace scorer
