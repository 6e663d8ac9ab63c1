#include "scorer/search.h"

#include <new>
#include <vector>

namespace scorer {

namespace {

// Sums of complexities wrap around in 32 bits instead of overflowing.
inline int wrap_add(int a, int b) {
  return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

}  // namespace

// The worker's search over the packed tables and its own records and heap: the rules of the
// reference search (reference/search.h), with every pointer, counter and the heap's size in
// locals, which the stores of the search cannot alias. A concept is pending while its record's
// `where` is above 0; m1 and m2 of every derivation are added and removed, see SearchTables.
//
// A level that takes the ready shortcut keeps only its concept and key, on a stack of its own:
// what it adds to the total is taken back by restoring the total of the level it sits on, and
// putting its concept back into the heap clears its mark. A level that tries every derivation
// remembers how many shortcut levels lie below it.
void scorepartition(int npending, SearchState &st, int *total_out, int *best_out,
                    int allowrecip_in) {
  using D = SearchTables::Derivation;
  const D *__restrict const ders = st.t_.derivations.get();
  const SearchTables::Concept *__restrict const info = st.t_.concepts.get();
  SearchState::Concept *const s = st.concepts_.get();
  SearchHeap<SearchState::Where>::Local heap(st.heap_);
  // The stacks live in vectors used as storage (their sizes are the capacities), grown when
  // full; a level of the level stack is not used across a descend that may grow it.
  ShortcutLevel *shortcuts = st.shortcuts_.data(), *send = shortcuts + st.shortcuts_.size();
  SearchLevel *levels = st.levels_.data(), *lend = levels + st.levels_.size();
  ShortcutLevel *sp = shortcuts;
  SearchLevel *lp = levels;
  auto grow = [](auto &v, auto *&base, auto *&top, auto *&end) {
    const size_t at = static_cast<size_t>(top - base);
    v.resize(2 * v.size());
    base = v.data();
    top = base + at;
    end = base + v.size();
  };
  const bool allowrecip = allowrecip_in != 0, rheuristic = st.limits.rheuristic;
  const int nsearch = st.limits.nsearch;
  int nsofar = st.nsofar;
  const int total0 = *total_out;
  int total = total0, best = *best_out;

  auto add = [&](int m, int32_t &remaining) __attribute__((always_inline)) {
    if (s[m].present++ == 0) {
      // A pending concept is taken from the heap later and its derivations read then: their
      // first line is fetched now, while the search goes on.
      __builtin_prefetch(&ders[info[m].first]);
      heap.insert(m, info[m].nder);
      ++remaining;
    }
  };
  auto remove = [&](int m, int32_t &remaining) __attribute__((always_inline)) {
    if (--s[m].present == 0) {
      heap.erase(m);
      --remaining;
    }
  };
  auto unwind = [&](ShortcutLevel * to) __attribute__((always_inline)) {
    while (sp != to) {
      --sp;
      heap.insert(sp->c, sp->key);
    }
  };
  // The first of c's derivations b .. e - 1 that is ready and below BIGCOST, or e when none is.
  // The derivations are stored cheapest first, so it is the shortcut.
  auto shortcut = [&](uint32_t b, uint32_t e) __attribute__((always_inline))->uint32_t {
    uint32_t j = b;
    for (; j < e; ++j) {
      const D &d = ders[j];
      if (d.cx >= BIGCOST) return e;
      if (d.m2 >= 0) {
        if (s[d.m1].present > 0 && s[d.m2].present > 0) break;
      } else {
        // From the reciprocal r = m1: r present, not marked, and not pending unless the
        // heuristic allows it.
        const SearchState::Concept r = s[d.m1];
        if (allowrecip && r.present > 0 && (rheuristic ? r.where >= 0 : r.where == 0)) break;
      }
    }
    return j;
  };
  // Goes down from a state of `pending` pending concepts, level after level while a level has
  // a ready derivation, which it applies at once: until a complete derivation (counted), the
  // spent budget, or a level without a ready derivation, left on the level stack with all its
  // derivations still to try (then true). The derivations are stored cheapest first, so the
  // first ready one below BIGCOST is the shortcut. A ready derivation brings nothing new into
  // the set: its components are present already and what the levels below add they take back,
  // so their counts are left alone (none of them could reach 0 either way).
  auto descend = [&](int pending) __attribute__((always_inline))->bool {
    for (;;) {
      if (nsofar > nsearch) return false;
      if (pending <= 0) {
        ++nsofar;
        if (total < best) best = total;
        return false;
      }
      const int c = heap.min_item(), key = heap.min_key();
      const uint32_t b = info[c].first, e = key > 0 ? b + static_cast<uint32_t>(key) : b;
      uint32_t j;
      if (pending == 1) {
        // The last pending concept. Taken off a heap of one entry and put back, it leaves the
        // heap as it was: with a ready derivation it completes the derivation, and the heap is
        // left alone. It reads as taken (not pending) while its derivations are tried.
        const int32_t where = s[c].where;
        s[c].where = 0;
        j = shortcut(b, e);
        s[c].where = where;
        if (j != e) {
          ++nsofar;
          const int t = wrap_add(total, ders[j].cx);
          if (t < best) best = t;
          return false;
        }
        heap.pop();
      } else {
        heap.pop();
        j = shortcut(b, e);
      }
      --pending;
      if (j == e) {
        if (lp == lend) grow(st.levels_, levels, lp, lend);
        *lp++ =
            SearchLevel{c, key, pending, b, e, total, static_cast<uint32_t>(sp - shortcuts), 0, 0};
        return true;
      }
      const D &d = ders[j];
      // c is off the heap while it is derived, so its `where` is free for the mark.
      if (d.m2 < 0) s[c].where = -1;
      total = wrap_add(total, d.cx);
      if (sp == send) grow(st.shortcuts_, shortcuts, sp, send);
      *sp++ = ShortcutLevel{c, key};
    }
  };
  auto undo = [&](SearchLevel & f) __attribute__((always_inline)) {
    const D &d = ders[ders[f.next - 1].at];
    remove(d.m1, f.remaining);
    remove(d.m2 & SearchTables::kIndexMask, f.remaining);
    total = f.total;
    if (f.marked) s[f.c].where = 0;
    f.applied = f.marked = 0;
  };

  if (descend(npending)) {
    while (lp != levels) {
      SearchLevel &f = lp[-1];
      unwind(shortcuts + f.shortcuts);
      if (f.applied) undo(f);
      bool down = false;
      while (f.next < f.end) {
        const D &d = ders[ders[f.next++].at];
        if (d.m2 < 0) {
          if (!allowrecip || s[d.m1].where < 0) continue;
          s[f.c].where = -1;
          f.marked = 1;
        }
        total = wrap_add(total, d.cx);
        add(d.m1, f.remaining);
        add(d.m2 & SearchTables::kIndexMask, f.remaining);
        f.applied = 1;
        if (descend(f.remaining)) {
          down = true;  // the stack may have moved: f is taken again
          break;
        }
        unwind(shortcuts + f.shortcuts);
        undo(f);
      }
      if (down) continue;
      heap.insert(f.c, f.key);
      --lp;
    }
  }
  unwind(shortcuts);
  st.nsofar = nsofar;
  *total_out = total0;
  *best_out = best;
}

SearchState::SearchState(const SearchTables &t, SearchLimits limits_in)
    : limits(limits_in),
      t_(t),
      concepts_(static_cast<Concept *>(std::calloc(NCONCEPTS + 1, sizeof(Concept)))),
      heap_(NCONCEPTS, Where{concepts_.get()}),
      shortcuts_(64),
      levels_(16) {
  if (!concepts_) throw std::bad_alloc();
  concepts_[SearchTables::kAlways].present = 1;
}

// A page of zero-filled memory that is read before it is written maps the system's shared zero
// page, and the first write then replaces that mapping, which flushes it from every CPU that
// runs one of the process's threads: with many workers that costs more system time than the
// search's loading. Written into first, a page is simply faulted in, on this thread.
void SearchState::write_pages() {
  constexpr size_t kPage = 4096 / sizeof(Concept);
  auto write = [&](size_t i) {
    volatile int32_t &where = concepts_[i].where;  // 0 in every record here
    where = 0;
  };
  for (size_t i = 0; i < NCONCEPTS; i += kPage) write(i);
  write(NCONCEPTS);
  written_ = true;
}

bool SearchState::add(int c) {
  if (!written_) write_pages();
  if (concepts_[c].present != 0) return false;
  concepts_[c].present = 1;
  heap_.insert(c, t_.concepts[c].nder);
  return true;
}

void SearchState::clear(const std::vector<int> &partition) {
  for (auto it = partition.rbegin(); it != partition.rend(); ++it) {
    Concept &s = concepts_[*it];
    if (s.present != 0) {
      heap_.erase(*it);
      --s.present;
    }
  }
}

}  // namespace scorer
