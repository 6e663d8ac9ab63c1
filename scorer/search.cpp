#include "search.h"

#include <new>
#include <vector>

namespace {

// Sums of complexities wrap around in 32 bits instead of overflowing.
inline int wrap_add(int a, unsigned b) {
  return static_cast<int>(static_cast<unsigned>(a) + b);
}

// One level of the search: concept c taken from the heap and the derivations to try.
struct Frame {
  int c;
  int key;        // nder[c], its key in the heap
  int remaining;  // pending concepts below this level
  int next;       // next derivation to try
  int end;        // one past the last derivation to try
  int current;    // derivation applied now, or -1
  bool marked;    // recipmark[c] set for the current derivation
};

class Search {
 public:
  Search(BinHeap *heap, int *present, int *pending, int *recipmark, int *nsofar,
         const ComponentData *cd, int *total, int *best, int allowrecip)
      : heap_(heap),
        present_(present),
        pending_(pending),
        recipmark_(recipmark),
        nsofar_(nsofar),
        cd_(cd),
        total_(total),
        best_(best),
        allowrecip_(allowrecip) {}

  void run(int npending) {
    stack_.reserve(64);
    if (!enter(npending)) return;
    while (!stack_.empty()) {
      size_t top = stack_.size() - 1;
      if (stack_[top].current >= 0) undo(stack_[top]);
      bool descended = false;
      while (stack_[top].next < stack_[top].end) {
        int i = stack_[top].next++;
        if (!apply(stack_[top], i)) continue;
        if (enter(stack_[top].remaining)) {
          descended = true;
          break;
        }
        undo(stack_[top]);
      }
      if (descended) continue;
      Frame &f = stack_[top];
      bh_insert(heap_, f.c, f.key);
      ++pending_[f.c];
      stack_.pop_back();
    }
  }

 private:
  bool from_recip(int c, int i) const {
    return cd_->ncomp(c)[i] == 1 && cd_->comp1(c)[i] == cd_->recip[c];
  }

  bool ready(int c, int i) const {
    const int n = cd_->ncomp(c)[i];
    if (n <= 0) return true;
    const int m1 = cd_->comp1(c)[i];
    if (present_[m1] <= 0) return false;
    if (n >= 2 && present_[cd_->comp2(c)[i]] <= 0) return false;
    if (n == 1 && m1 == cd_->recip[c]) {
      if (!allowrecip_ || recipmark_[m1] == 1) return false;
      if (pending_[m1] > 0 && ps.rheuristic == 0) return false;
    }
    return true;
  }

  // Starts a level for npending pending concepts; false when the level ends at once (budget
  // spent, or a complete derivation).
  bool enter(int npending) {
    if (*nsofar_ > ps.nsearch) return false;
    if (npending <= 0) {
      ++*nsofar_;
      if (*total_ < *best_) *best_ = *total_;
      return false;
    }
    long key;
    const int c = bh_min(heap_, &key);
    bh_delete(heap_, c);
    --pending_[c];
    const int nd = static_cast<int>(key);
    int pick = -1, lowest = BIGCOST;
    const int *cx = cd_->cx(c);
    for (int i = 0; i < nd; ++i) {
      if (cx[i] < lowest && ready(c, i)) {
        lowest = cx[i];
        pick = i;
      }
    }
    Frame f{c, nd, npending - 1, 0, nd, -1, false};
    if (pick >= 0) {
      f.next = pick;
      f.end = pick + 1;
    }
    stack_.push_back(f);
    return true;
  }

  // Applies derivation i of the frame's concept; false when it is skipped.
  bool apply(Frame &f, int i) {
    const int c = f.c;
    if (from_recip(c, i)) {
      const int r = cd_->comp1(c)[i];
      if (!allowrecip_ || recipmark_[r] == 1) return false;
      recipmark_[c] = 1;
      f.marked = true;
    }
    *total_ = wrap_add(*total_, cd_->cx(c)[i]);
    const int n = cd_->ncomp(c)[i];
    if (n >= 1) add(f, cd_->comp1(c)[i]);
    if (n >= 2) add(f, cd_->comp2(c)[i]);
    f.current = i;
    return true;
  }

  void add(Frame &f, int m) {
    if (present_[m]++ == 0) {
      bh_insert(heap_, m, cd_->nder[m]);
      ++pending_[m];
      ++f.remaining;
    }
  }

  void remove(Frame &f, int m) {
    if (--present_[m] == 0) {
      bh_delete(heap_, m);
      --pending_[m];
      --f.remaining;
    }
  }

  void undo(Frame &f) {
    const int c = f.c, i = f.current;
    const int n = cd_->ncomp(c)[i];
    if (n >= 1) remove(f, cd_->comp1(c)[i]);
    if (n >= 2) remove(f, cd_->comp2(c)[i]);
    *total_ = wrap_add(*total_, -static_cast<unsigned>(cd_->cx(c)[i]));
    if (f.marked) {
      recipmark_[c] = 0;
      f.marked = false;
    }
    f.current = -1;
  }

  BinHeap *heap_;
  int *present_;
  int *pending_;
  int *recipmark_;
  int *nsofar_;
  const ComponentData *cd_;
  int *total_;
  int *best_;
  int allowrecip_;
  std::vector<Frame> stack_;
};

}  // namespace

SearchState::SearchState()
    : heap(bh_alloc(NCONCEPTS)),
      present(NCONCEPTS, 0),
      pending(NCONCEPTS, 0),
      recipmark(NCONCEPTS, 0) {
  if (!heap) throw std::bad_alloc();
}

SearchState::~SearchState() {
  bh_free(heap);
}

void scorepartition(int npending, SearchState &st, const ComponentData &cd, int *total, int *best,
                    int allowrecip) {
  Search(st.heap, st.present.data(), st.pending.data(), st.recipmark.data(), &st.nsofar, &cd, total,
         best, allowrecip)
      .run(npending);
}

void scorepartition(int npending, BinHeap *heap, int *present, int *pending, ComponentData *cd,
                    int *total, int *best, int allowrecip) {
  Search(heap, present, pending, cd->recipmark, &ps.nsofar, cd, total, best, allowrecip)
      .run(npending);
}
