#include "search.h"

#include <new>
#include <vector>

namespace {

// Sums of complexities wrap around in 32 bits instead of overflowing.
inline int wrap_add(int a, int b) {
  return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}
inline int wrap_sub(int a, int b) {
  return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b));
}

// The rules of the search over the state and tables of a Tables policy, which gives, for
// derivation j of concept c (j counted in the policy's own numbering, first(c) + i):
//   take(key) / put_back(c, key)  the heap's root taken off (pending no more) and put back
//   first(c), cx(c, j)            where c's derivations start, and a derivation's complexity
//   pick(c, b, e, allowrecip)     the cheapest ready one of b .. e - 1 (the lowest index among
//                                 equals), or e when none is ready
//   at(slot)                      the derivation of slot first(c) + i: derivation index i
//   recip_of(c, j)                the reciprocal component of a derivation from the reciprocal,
//                                 or -1 for any other derivation
//   marked(r), mark(c, on)        the reciprocal marks
//   add(c, j, remaining), remove(c, j, remaining)
//                                 the components of a derivation in and out of the set, in
//                                 order, counting the concepts that become pending or stop being
//
// The frames live in a vector used as storage (its size is the capacity), grown when full.
template <class Tables>
class Engine {
 public:
  Engine(Tables &t, std::vector<SearchFrame> &stack, int allowrecip)
      : t_(t), stack_(stack), allowrecip_(allowrecip != 0) {}

  // Counts in *nsofar. The counts, totals and the budget are kept in locals meanwhile, which
  // the stores of the search cannot alias.
  void run(int npending, int *nsofar, int *total, int *best) {
    nsearch_ = ps.nsearch;
    nsofar_ = *nsofar;
    total_ = *total;
    best_ = *best;
    if (stack_.empty()) stack_.resize(64);
    frames_ = stack_.data();
    descend(npending);
    while (top_ > 0) {
      SearchFrame *f = &frames_[top_ - 1];
      if (!f->all) {
        // The shortcut's level: its one derivation is done.
        total_ = wrap_sub(total_, t_.cx(f->c, f->next - 1));
        if (f->marked) t_.mark(f->c, false);
        t_.put_back(f->c, f->key);
        --top_;
        continue;
      }
      if (f->applied) undo(*f);
      bool descended = false;
      while (f->next < f->end) {
        if (!apply(*f, t_.at(f->next++))) continue;
        const size_t depth = top_;
        descend(f->remaining);
        if (top_ != depth) {
          descended = true;  // f may have moved with the stack
          break;
        }
        undo(*f);
      }
      if (descended) continue;
      t_.put_back(f->c, f->key);
      --top_;
    }
    *nsofar = nsofar_;
    *total = total_;
    *best = best_;
  }

 private:
  // Goes down from a state of npending pending concepts, level after level while a level has a
  // ready derivation, which it applies at once: until a complete derivation (counted), the spent
  // budget, or a level without a ready derivation, left on the stack with all its derivations
  // still to try. A ready derivation from the reciprocal is never one that apply would skip.
  // A ready derivation brings nothing new into the set: its components are present already and
  // what the levels below add they take back, so their counts are left alone (none of them could
  // reach 0 either way).
  void descend(int npending) {
    for (;;) {
      if (nsofar_ > nsearch_) return;
      if (npending <= 0) {
        ++nsofar_;
        if (total_ < best_) best_ = total_;
        return;
      }
      int key;
      const int c = t_.take(key);
      const uint32_t b = t_.first(c), e = key > 0 ? b + static_cast<uint32_t>(key) : b;
      const uint32_t pick = t_.pick(c, b, e, allowrecip_);
      if (top_ == stack_.size()) {
        stack_.resize(2 * stack_.size());
        frames_ = stack_.data();
      }
      --npending;
      if (pick == e) {
        frames_[top_++] = SearchFrame{c, key, npending, b, e, 1, 0, 0};
        return;
      }
      uint8_t marked = 0;
      if (t_.recip_of(c, pick) >= 0) {
        t_.mark(c, true);
        marked = 1;
      }
      total_ = wrap_add(total_, t_.cx(c, pick));
      frames_[top_++] = SearchFrame{c, key, npending, pick + 1, pick + 1, 0, 1, marked};
    }
  }

  // Applies derivation j of a level that tries every derivation; false when it is skipped.
  bool apply(SearchFrame &f, uint32_t j) {
    const int r = t_.recip_of(f.c, j);
    if (r >= 0) {
      if (!allowrecip_ || t_.marked(r)) return false;
      t_.mark(f.c, true);
      f.marked = 1;
    }
    total_ = wrap_add(total_, t_.cx(f.c, j));
    t_.add(f.c, j, f.remaining);
    f.applied = 1;
    return true;
  }

  void undo(SearchFrame &f) {
    const uint32_t j = t_.at(f.next - 1);
    t_.remove(f.c, j, f.remaining);
    total_ = wrap_sub(total_, t_.cx(f.c, j));
    if (f.marked) t_.mark(f.c, false);
    f.applied = f.marked = 0;
  }

  Tables &t_;
  std::vector<SearchFrame> &stack_;
  SearchFrame *frames_ = nullptr;
  size_t top_ = 0;
  const bool allowrecip_;
  int nsofar_ = 0;
  int nsearch_ = 0;
  int total_ = 0;
  int best_ = 0;
};

// The tables of ComponentData and caller-given counters, with the counting heap.
class ArenaSearch {
 public:
  ArenaSearch(BinHeap *heap, int *present, int *pending, ComponentData *cd)
      : heap_(heap), present_(present), pending_(pending), cd_(cd), rheuristic_(ps.rheuristic) {}

  int take(int &key) {
    long k;
    const int c = bh_min(heap_, &k);
    bh_delete(heap_, c);
    --pending_[c];
    key = static_cast<int>(k);
    return c;
  }
  void put_back(int c, int key) {
    bh_insert(heap_, c, key);
    ++pending_[c];
  }
  // Derivations are numbered from 0 per concept: the search's numbers are the indices i.
  uint32_t first(int) const { return 0; }
  uint32_t at(uint32_t i) const { return i; }
  int cx(int c, uint32_t i) const { return cd_->cx(c)[i]; }

  uint32_t pick(int c, uint32_t b, uint32_t e, bool allowrecip) const {
    uint32_t pick = e;
    int lowest = BIGCOST;
    const int *cx = cd_->cx(c);
    for (uint32_t i = b; i < e; ++i) {
      if (cx[i] < lowest && ready(c, i, allowrecip)) {
        lowest = cx[i];
        pick = i;
      }
    }
    return pick;
  }

  int recip_of(int c, uint32_t i) const {
    if (cd_->ncomp(c)[i] == 1 && cd_->comp1(c)[i] == cd_->recip[c]) return cd_->comp1(c)[i];
    return -1;
  }
  bool marked(int r) const { return cd_->recipmark[r] == 1; }
  void mark(int c, bool on) { cd_->recipmark[c] = on ? 1 : 0; }

  void add(int c, uint32_t i, int32_t &remaining) {
    const int n = cd_->ncomp(c)[i];
    if (n >= 1) add_one(cd_->comp1(c)[i], remaining);
    if (n >= 2) add_one(cd_->comp2(c)[i], remaining);
  }
  void remove(int c, uint32_t i, int32_t &remaining) {
    const int n = cd_->ncomp(c)[i];
    if (n >= 1) remove_one(cd_->comp1(c)[i], remaining);
    if (n >= 2) remove_one(cd_->comp2(c)[i], remaining);
  }

 private:
  bool ready(int c, uint32_t i, bool allowrecip) const {
    const int n = cd_->ncomp(c)[i];
    if (n <= 0) return true;
    const int m1 = cd_->comp1(c)[i];
    if (present_[m1] <= 0) return false;
    if (n >= 2 && present_[cd_->comp2(c)[i]] <= 0) return false;
    if (n == 1 && m1 == cd_->recip[c]) {
      if (!allowrecip || cd_->recipmark[m1] == 1) return false;
      if (pending_[m1] > 0 && rheuristic_ == 0) return false;
    }
    return true;
  }
  void add_one(int m, int32_t &remaining) {
    if (present_[m]++ == 0) {
      bh_insert(heap_, m, cd_->nder[m]);
      ++pending_[m];
      ++remaining;
    }
  }
  void remove_one(int m, int32_t &remaining) {
    if (--present_[m] == 0) {
      bh_delete(heap_, m);
      --pending_[m];
      --remaining;
    }
  }

  BinHeap *heap_;
  int *present_;
  int *pending_;
  ComponentData *cd_;
  int rheuristic_;
};

}  // namespace

// The worker's search over the packed tables and its own records and heap: the rules of
// Engine, with every pointer, counter and the heap's size in locals, which the stores of the
// search cannot alias. A concept is pending while its record's `where` is above 0; m1 and m2
// of every derivation are added and removed, see SearchTables.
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

  auto add = [&](int m, int32_t &remaining) {
    if (s[m].present++ == 0) {
      // A pending concept is taken from the heap later and its derivations read then: their
      // first line is fetched now, while the search goes on.
      __builtin_prefetch(&ders[info[m].first]);
      heap.insert(m, info[m].nder);
      ++remaining;
    }
  };
  auto remove = [&](int m, int32_t &remaining) {
    if (--s[m].present == 0) {
      heap.erase(m);
      --remaining;
    }
  };
  auto unwind = [&](ShortcutLevel *to) {
    while (sp != to) {
      --sp;
      heap.insert(sp->c, sp->key);
    }
  };
  // Goes down from a state of `pending` pending concepts, level after level while a level has
  // a ready derivation, which it applies at once: until a complete derivation (counted), the
  // spent budget, or a level without a ready derivation, left on the level stack with all its
  // derivations still to try (then true). The derivations are stored cheapest first, so the
  // first ready one below BIGCOST is the shortcut. A ready derivation brings nothing new into
  // the set: its components are present already and what the levels below add they take back,
  // so their counts are left alone (none of them could reach 0 either way).
  auto descend = [&](int pending) -> bool {
    for (;;) {
      if (nsofar > nsearch) return false;
      if (pending <= 0) {
        ++nsofar;
        if (total < best) best = total;
        return false;
      }
      const int c = heap.min_item(), key = heap.min_key();
      heap.pop();
      --pending;
      const uint32_t b = info[c].first, e = key > 0 ? b + static_cast<uint32_t>(key) : b;
      uint32_t j = b;
      for (; j < e; ++j) {
        const D &d = ders[j];
        if (d.cx >= BIGCOST) {
          j = e;
          break;
        }
        if (d.m2 >= 0) {
          if (s[d.m1].present > 0 && s[d.m2].present > 0) break;
        } else {
          // From the reciprocal r = m1: r present, not marked, and not pending unless the
          // heuristic allows it.
          const SearchState::Concept r = s[d.m1];
          if (allowrecip && r.present > 0 && (rheuristic ? r.where >= 0 : r.where == 0)) break;
        }
      }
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
  auto undo = [&](SearchLevel &f) {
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

void scorepartition(int npending, BinHeap *heap, int *present, int *pending, ComponentData *cd,
                    int *total, int *best, int allowrecip) {
  ArenaSearch tables(heap, present, pending, cd);
  std::vector<SearchFrame> stack;
  Engine<ArenaSearch>(tables, stack, allowrecip).run(npending, &ps.nsofar, total, best);
}
