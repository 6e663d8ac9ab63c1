// The exact score of a partition: the lowest total over every complete derivation that the
// derivation rules allow, without the ready shortcut and without a budget of complete
// derivations, found by branch and bound and proven within a budget of search nodes.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "scorer/searchtables.h"

namespace exact {

using scorer::SearchTables;

// What --exact and --exactnodes ask for.
struct Settings {
  bool on = false;
  int64_t nodes = 1000000;  // search nodes one line may spend
};

struct Result {
  int best;       // lowest total found, never above the bound it started from; BIGCOST: none
  bool proven;    // the search finished: best is the minimum
  int64_t nodes;  // search nodes spent
};

// Per-concept facts of the tables that every exact search reads: shared read-only, built once.
struct Facts {
  // True when no derivation has a negative complexity. The pruning rules rely on it: without
  // it the search explores every derivation of every concept (see Search).
  bool nonnegative = true;
  // Per concept (NCONCEPTS + 1 entries): the lowest complexity of a derivation that names no
  // hopeless concept, what deriving the concept costs at least.
  std::vector<int32_t> lowest;
  // Per derivation (SearchTables::derivations): 1 when it names no hopeless concept and, with
  // non-negative complexities, costs less than BIGCOST (rules 0 and 3 of the search).
  std::vector<uint8_t> viable;
};
Facts facts_of(const SearchTables &t);

// The state of an exact search, one per thread that scores lines, over tables and facts shared
// read-only, which must outlive it.
//
// The rules searched are those of the default search without its shortcut and its budget:
// every concept of the derivation set is derived once, by any of its derivations; a component
// already in the set is not derived again (shared components are paid once); two concepts that
// are each other's reciprocal are never each derived from the other; a total of BIGCOST or more
// counts as none.
class Search {
 public:
  Search(const SearchTables &t, const Facts &facts);
  Search(const Search &) = delete;
  Search &operator=(const Search &) = delete;

  // The lowest total of the partition of the given distinct concepts, starting from bound (the
  // default search's result, or BIGCOST) as the total to beat. Spends at most `nodes` search
  // nodes (at least one); proven is false when they ran out.
  Result run(const std::vector<int> &concepts, int bound, int64_t nodes);

 private:
  struct Slot {
    int32_t present = 0;  // times the concept is in the derivation set
    int32_t pos = -1;     // its place in pending_ while it waits for a derivation, else -1
    int32_t from = -1;    // while it is derived from its reciprocal: that concept
    int32_t busy = 0;     // scratch of the lower bound: marked, counted elsewhere or on the path
  };
  // One level of the search: concept c taken off the pending list, trying its candidate
  // derivations cands_[next .. end - 1]; while one is applied its index is next - 1.
  struct Level {
    int32_t c;
    uint32_t begin, next, end;
    int64_t total;         // total before this level's derivation
    uint32_t eb, ee, top;  // its node's entries, entries_[eb .. ee - 1], and pool_'s size before
    int32_t added[2];      // the components the applied derivation made present, or -1
    bool applied;
  };
  // What the lower bound found for pending concept p at a node: its number of kept derivations,
  // least(p) (see rule 2), the concepts it looked at
  // (pool_[seen_begin .. seen_end - 1]) and the new concepts it counted
  // (pool_[region_begin .. region_end - 1]).
  struct Entry {
    int32_t p;
    uint32_t kept;
    int64_t least;
    uint32_t seen_begin, seen_end, region_begin, region_end;
  };

  // Puts the candidate derivations of c, cheapest first, at the end of cands_.
  void candidates(int c);
  int64_t lower_bound(int64_t total, int64_t best, const Level *parent, int *pick);
  Entry evaluate(int p);
  void truncate(uint32_t entries, uint32_t pool);
  void mark(size_t from, size_t to, int by);
  int64_t deep(int x, int depth);
  int64_t brought(const SearchTables::Derivation &d, int depth);
  void erase_from(size_t begin);
  void apply(Level &l, const SearchTables::Derivation &d);
  void undo(int c, const SearchTables::Derivation &d);
  void add_pending(int m);
  void remove_pending(int m);
  bool put(int m);
  void take_back(int m);

  const SearchTables &t_;
  const Facts &facts_;
  std::vector<Slot> slots_;  // NCONCEPTS + 1: kAlways is always present
  std::vector<int32_t> pending_;
  std::vector<uint32_t> cands_;
  std::vector<Level> levels_;
  // Scratch of candidates: the derivations kept so far, their components and kinds.
  struct Kept {
    int32_t a, b;
    bool ready, recip;
  };
  std::vector<Kept> kept_;
  std::vector<std::pair<int64_t, uint32_t>> keys_;  // scratch: candidates by their estimate
  std::vector<Entry> entries_;   // the entries of the nodes on the path, parents first
  std::vector<int32_t> pool_;    // the concepts the entries name
  std::vector<int32_t> seen_;    // scratch of evaluate: the concepts it looks at
  std::vector<int32_t> again_;   // scratch of lower_bound: the concepts to work out again
  bool recording_ = false;       // candidates() appends to seen_
  std::vector<int32_t> region_;  // scratch of the lower bound: the new concepts it counts
  // Levels below the components of a pending concept's derivations that the bound explores.
  static constexpr int depth_ = 2;
};

}  // namespace exact
