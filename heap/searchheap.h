// The indexed binary min-heap of heap.h for callers on a hot path: the same slot rules as
// bh_insert and bh_delete (so the same items end in the same slots after the same operations),
// without counting comparisons and without checking preconditions, with int keys in 8-byte
// slots. The item-to-slot index lives with the caller, in a per-item record of its own.
#pragma once

#include <cstdint>
#include <memory>

// Index is a callable, index(item) -> int32_t&: the item's slot while it is in the heap. The
// heap sets it to 0 when the item leaves, so a nonzero entry means "in the heap".
template <class Index>
class SearchHeap {
 public:
  struct Slot {
    int32_t key;
    int32_t item;
  };

  // Slots are allocated, not written: pages the heap never grows into cost no memory. One slot
  // more than the capacity holds a sentinel past the last entry while entries sink.
  SearchHeap(int capacity, Index index)
      : slots_(new Slot[static_cast<size_t>(capacity) + 2]), index_(index) {}

  int size() const { return n_; }
  const Slot &slot(int i) const { return slots_[i]; }  // 1..size()
  int min_item() const { return slots_[1].item; }
  int min_key() const { return slots_[1].key; }

  // The item must not be in the heap and the heap must not be full.
  void insert(int item, int key) {
    ++n_;
    sift_up(n_, Slot{key, item});
  }

  // The item must be in the heap. The entry of the former last slot fills the hole and moves
  // up when its key is smaller than the deleted one, otherwise down.
  void erase(int item) {
    int32_t &at = index_(item);
    const int p = at;
    at = 0;
    --n_;
    if (p > n_) return;  // it held the former last slot
    const Slot r = slots_[n_ + 1];
    if (r.key < slots_[p].key) {
      sift_up(p, r);
    } else {
      sift_down(p, r);
    }
  }

  // erase(min_item()), for a heap that is not empty.
  void pop() {
    index_(slots_[1].item) = 0;
    --n_;
    if (n_ == 0) return;
    const Slot r = slots_[n_ + 1];
    if (r.key < slots_[1].key) {
      place(1, r);
    } else {
      sift_down(1, r);
    }
  }

 private:
  void place(int slot, Slot e) {
    slots_[slot] = e;
    index_(e.item) = slot;
  }

  void sift_up(int hole, Slot e) {
    while (hole > 1) {
      const int p = hole / 2;
      if (e.key >= slots_[p].key) break;
      place(hole, slots_[p]);
      hole = p;
    }
    place(hole, e);
  }

  // Within the first n_ slots; of two equal children the left one is taken, and a child equal
  // to the moving key stops the descent. Slot n_ + 1, which the moving entry has left, holds
  // the greatest key meanwhile, so that a left child in the last slot needs no test of its own.
  void sift_down(int hole, Slot e) {
    const int m = n_;
    slots_[m + 1].key = INT32_MAX;
    while (2 * hole <= m) {
      int c = 2 * hole;
      c += slots_[c + 1].key < slots_[c].key;
      if (!(slots_[c].key < e.key)) break;
      place(hole, slots_[c]);
      hole = c;
    }
    place(hole, e);
  }

  std::unique_ptr<Slot[]> slots_;
  int n_ = 0;
  Index index_;
};
