#include "reference/search.h"

#include <vector>

namespace reference {

using namespace scorer;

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
class DepthFirstSearch {
 public:
  DepthFirstSearch(Tables &t, std::vector<SearchFrame> &stack, int allowrecip)
      : t_(t), stack_(stack), allowrecip_(allowrecip != 0) {}

  // Counts in *nsofar. The counts, totals and the budget are kept in locals meanwhile, which
  // the stores of the search cannot alias.
  void run(int npending, int nsearch, int *nsofar, int *total, int *best) {
    nsearch_ = nsearch;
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

// The tables of ArenaData and caller-given counters, with the counting heap.
class ArenaSearch {
 public:
  ArenaSearch(BinHeap *heap, int *present, int *pending, ArenaData *cd, int rheuristic)
      : heap_(heap), present_(present), pending_(pending), cd_(cd), rheuristic_(rheuristic) {}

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
  ArenaData *cd_;
  int rheuristic_;
};

}  // namespace

void scorepartition(int npending, BinHeap *heap, int *present, int *pending, ArenaData *cd,
                    int *total, int *best, int allowrecip, ScorerParams &ps) {
  ArenaSearch tables(heap, present, pending, cd, ps.rheuristic);
  std::vector<SearchFrame> stack;
  DepthFirstSearch<ArenaSearch>(tables, stack, allowrecip)
      .run(npending, ps.nsearch, &ps.nsofar, total, best);
}

}  // namespace reference
