// The derivation search in its plain forms: the rules of the search over a policy of tables and
// state, run over the per-derivation arrays of ArenaData and the counting heap; the reference
// that the worker's search (scorer/search.h) is checked and measured against.
#pragma once

#include <cstdint>
#include <vector>

#include "heap/heap.h"
#include "reference/arenas.h"

namespace reference {

// One level of the search on its explicit stack: concept c taken from the heap and the
// derivations still to try, slots next .. end - 1; while a derivation is applied its slot is
// next - 1. A slot is a derivation itself, or with `all` the place that says which derivation
// comes next in the order of their indices.
struct SearchFrame {
  int32_t c;
  int32_t key;        // nder[c], its key in the heap
  int32_t remaining;  // pending concepts below this level
  uint32_t next;
  uint32_t end;
  uint8_t all;      // every derivation is tried, not the shortcut alone
  uint8_t applied;  // the derivation of slot next - 1 is applied
  uint8_t marked;   // c is marked as derived from its reciprocal
};

// The search of scorepartition over a SearchState on caller-given state and the tables of cd,
// with the budget ps.nsearch and the heuristic ps.rheuristic, counting in ps.nsofar and marking
// in cd->recipmark, with the heap's comparisons counted.
void scorepartition(int npending, BinHeap *heap, int *present, int *pending, ArenaData *cd,
                    int *total, int *best, int allowrecip, scorer::ScorerParams &ps);

}  // namespace reference
