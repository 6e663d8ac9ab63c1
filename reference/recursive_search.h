// The search as its recursive definition reads, one call per level over per-concept arrays and
// the counting heap: the plain form that the tests take as their reference and the benchmark
// as its baseline.
#pragma once

#include <cstdint>
#include <vector>

#include "heap/heap.h"
#include "reference/arenas.h"
#include "scorer/tables.h"

namespace reference {

// What a search does, counted by a benchmark to describe a world: levels (concepts taken),
// those of them that take the ready shortcut, the heap's size when a concept is taken, and its
// inserts and deletes.
struct SearchCounts {
  uint64_t levels = 0, shortcuts = 0, heap_sizes = 0, inserts = 0, deletes = 0;
};
struct NoCounting {
  void level(int, bool) {}
  void insert() {}
  void erase() {}
};
struct Counting {
  SearchCounts *to;
  void level(int heap_size, bool shortcut) {
    ++to->levels;
    to->shortcuts += shortcut;
    to->heap_sizes += static_cast<uint64_t>(heap_size);
  }
  void insert() { ++to->inserts; }
  void erase() { ++to->deletes; }
};

// Tables gives, for concept c, the per-derivation arrays ncomp(c), comp1(c), comp2(c) and
// cx(c), and nder(c), recip(c) and a writable recipmark(c). Count is NoCounting or Counting.
template <class Tables, class Count = NoCounting>
struct RecursiveSearch {
  BinHeap *heap;
  int *present;
  int *pending;
  Tables &t;
  int allowrecip;
  // The parameters: nsearch and rheuristic are read, nsofar counts the complete derivations of
  // the pass.
  scorer::ScorerParams &ps;
  [[no_unique_address]] Count count{};

  bool from_recip(int c, int i) const { return t.ncomp(c)[i] == 1 && t.comp1(c)[i] == t.recip(c); }

  bool ready(int c, int i) const {
    const int n = t.ncomp(c)[i];
    if (n <= 0) return true;
    if (present[t.comp1(c)[i]] <= 0) return false;
    if (n >= 2 && present[t.comp2(c)[i]] <= 0) return false;
    if (from_recip(c, i)) {
      const int r = t.comp1(c)[i];
      if (!allowrecip || t.recipmark(r) == 1) return false;
      if (pending[r] > 0 && ps.rheuristic == 0) return false;
    }
    return true;
  }

  // Sums wrap around in 32 bits, as the search's do.
  static int add(int a, int b) {
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
  }
  static int sub(int a, int b) {
    return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b));
  }

  void score(int npending, int *total, int *best) {
    if (ps.nsofar > ps.nsearch) return;
    if (npending <= 0) {
      ++ps.nsofar;
      if (*total < *best) *best = *total;
      return;
    }
    long key;
    const int c = bh_min(heap, &key);
    const int heap_size = heap->n;
    bh_delete(heap, c);
    count.erase();
    --pending[c];
    int remaining = npending - 1;
    int pick = -1, lowest = scorer::BIGCOST;
    for (int i = 0; i < key; ++i) {
      if (ready(c, i) && t.cx(c)[i] < lowest) {
        lowest = t.cx(c)[i];
        pick = i;
      }
    }
    count.level(heap_size, pick >= 0);
    const int first = pick >= 0 ? pick : 0, last = pick >= 0 ? pick + 1 : static_cast<int>(key);
    for (int i = first; i < last; ++i) {
      bool marked = false;
      if (from_recip(c, i)) {
        if (!allowrecip || t.recipmark(t.comp1(c)[i]) == 1) continue;
        t.recipmark(c) = 1;
        marked = true;
      }
      *total = add(*total, t.cx(c)[i]);
      const int n = t.ncomp(c)[i];
      const int comps[2] = {t.comp1(c)[i], t.comp2(c)[i]};
      for (int s = 0; s < n && s < 2; ++s) {
        if (present[comps[s]]++ == 0) {
          bh_insert(heap, comps[s], t.nder(comps[s]));
          count.insert();
          ++pending[comps[s]];
          ++remaining;
        }
      }
      score(remaining, total, best);
      for (int s = 0; s < n && s < 2; ++s) {
        if (--present[comps[s]] == 0) {
          bh_delete(heap, comps[s]);
          count.erase();
          --pending[comps[s]];
          --remaining;
        }
      }
      *total = sub(*total, t.cx(c)[i]);
      if (marked) t.recipmark(c) = 0;
    }
    bh_insert(heap, c, key);
    count.insert();
    ++pending[c];
  }
};

// ArenaData as the Tables of RecursiveSearch.
struct ArenaTables {
  ArenaData &cd;
  const int *ncomp(int c) const { return cd.ncomp(c); }
  const int *comp1(int c) const { return cd.comp1(c); }
  const int *comp2(int c) const { return cd.comp2(c); }
  const int *cx(int c) const { return cd.cx(c); }
  int nder(int c) const { return cd.nder[c]; }
  int recip(int c) const { return cd.recip[c]; }
  int &recipmark(int c) const { return cd.recipmark[c]; }
};

// One partition line of distinct concepts scored as the driver scores it, with pass(count,
// allowrecip, &total, &best) as the search over heap, present and pending (which counts in
// ps.nsofar): fill the heap and the counters, first pass, second pass without derivations from
// the reciprocal when the first ran out of its budget ps.nsearch, then take the concepts off
// again. Returns the best total; adds the complete derivations of both passes to *complete and
// sets *second when the second pass ran.
template <class Pass>
int scoreplainly(const std::vector<int> &concepts, BinHeap *heap, int *present, int *pending,
                 const int *nder, scorer::ScorerParams &ps, Pass pass, uint64_t *complete,
                 bool *second) {
  for (int p : concepts) {
    bh_insert(heap, p, nder[p]);
    ++present[p];
    ++pending[p];
  }
  const int count = static_cast<int>(concepts.size());
  int total = 0, best = scorer::BIGCOST;
  ps.nsofar = 0;
  pass(count, 1, &total, &best);
  *complete += static_cast<uint64_t>(ps.nsofar);
  *second = ps.nsofar > ps.nsearch;
  if (*second) {
    ps.nsofar = 0;
    pass(count, 0, &total, &best);
    *complete += static_cast<uint64_t>(ps.nsofar);
  }
  for (auto it = concepts.rbegin(); it != concepts.rend(); ++it) {
    if (present[*it]) {
      bh_delete(heap, *it);
      --present[*it];
      --pending[*it];
    }
  }
  return best;
}

}  // namespace reference
