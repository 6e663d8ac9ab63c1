// The indexed binary min-heap of heap.h for callers on a hot path: the same slot rules as
// bh_insert and bh_delete (so the same items end in the same slots after the same operations),
// without counting comparisons and without checking preconditions, with int keys in 8-byte
// slots.
//
// The item-to-slot index lives with the caller, in a per-item record of its own, and is kept
// only while the heap is large: a search's heap holds a few entries most of the time, and
// writing the slot of every moved entry into its item's record costs more there than finding
// an item by scanning a few slots. Up to kSmall entries an item's index entry is only nonzero
// while it is in the heap; above kSmall it is the item's slot. A scan finds the one slot that
// holds the item, as the index would, so the slots are the same either way.
#pragma once

#include <cstdint>
#include <memory>

// Index is a callable, index(item) -> int32_t&. The heap sets it to 0 when the item leaves, so
// a nonzero entry means "in the heap".
template <class Index, int kSmall = 16>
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

  static constexpr int small_size() { return kSmall; }
  int size() const { return n_; }
  const Slot &slot(int i) const { return slots_[i]; }  // 1..size()
  int min_item() const { return slots_[1].item; }
  int min_key() const { return slots_[1].key; }

  // The item must not be in the heap and the heap must not be full.
  void insert(int item, int key) { Ops{slots_.get(), n_, index_}.insert(item, key); }
  // The item must be in the heap. The entry of the former last slot fills the hole and moves
  // up when its key is smaller than the deleted one, otherwise down.
  void erase(int item) { Ops{slots_.get(), n_, index_}.erase(item); }
  // erase(min_item()), for a heap that is not empty.
  void pop() { Ops{slots_.get(), n_, index_}.pop(); }

  // The heap's operations on a copy of its size, for a loop that keeps everything in locals:
  // the heap itself is not to be used while a Local of it exists, and takes the size back
  // when the Local ends.
  class Local;

 private:
  // The operations over the slots, a size and the index.
  struct Ops {
    Slot *s;
    int &n;
    Index index;

    void insert(int item, int key) {
      const int m = ++n;
      if (m <= kSmall) {
        index(item) = 1;
        sift_up<false>(m, Slot{key, item});
        return;
      }
      if (m == kSmall + 1) {
        // The heap outgrows the small form: from now on every entry's slot is in its index.
        for (int i = 1; i < m; ++i) index(s[i].item) = i;
      }
      sift_up<true>(m, Slot{key, item});
    }

    void erase(int item) {
      int32_t &at = index(item);
      const int m = n;
      int p;
      if (m <= kSmall) {
        p = 1;
        while (s[p].item != item) ++p;
      } else {
        p = at;
      }
      at = 0;
      n = m - 1;
      const Slot r = s[m];
      s[m].key = INT32_MAX;
      if (p == m) return;  // it held the former last slot
      if (m - 1 <= kSmall) {
        if (r.key < s[p].key) {
          sift_up<false>(p, r);
        } else {
          sift_down<false>(m - 1, p, r);
        }
      } else if (r.key < s[p].key) {
        sift_up<true>(p, r);
      } else {
        sift_down<true>(m - 1, p, r);
      }
    }

    void pop() {
      index(s[1].item) = 0;
      const int m = --n;
      const Slot r = s[m + 1];
      s[m + 1].key = INT32_MAX;
      if (m == 0) return;
      if (m <= kSmall) {
        if (r.key < s[1].key) {
          s[1] = r;
        } else {
          sift_down<false>(m, 1, r);
        }
      } else if (r.key < s[1].key) {
        place<true>(1, r);
      } else {
        sift_down<true>(m, 1, r);
      }
    }

    template <bool kIndexed>
    void place(int slot, Slot e) {
      s[slot] = e;
      if constexpr (kIndexed) index(e.item) = slot;
    }

    template <bool kIndexed>
    void sift_up(int hole, Slot e) {
      while (hole > 1) {
        const int p = hole / 2;
        if (e.key >= s[p].key) break;
        place<kIndexed>(hole, s[p]);
        hole = p;
      }
      place<kIndexed>(hole, e);
    }

    // Within the first m slots; of two equal children the left one is taken, and a child
    // equal to the moving key stops the descent. Slot m + 1, which the moving entry has left,
    // holds the greatest key, so that a left child in the last slot needs no test of its own.
    template <bool kIndexed>
    void sift_down(int m, int hole, Slot e) {
      while (2 * hole <= m) {
        int c = 2 * hole;
        c += s[c + 1].key < s[c].key;
        if (!(s[c].key < e.key)) break;
        place<kIndexed>(hole, s[c]);
        hole = c;
      }
      place<kIndexed>(hole, e);
    }
  };

  std::unique_ptr<Slot[]> slots_;
  int n_ = 0;
  Index index_;
};

template <class Index, int kSmall>
class SearchHeap<Index, kSmall>::Local {
 public:
  explicit Local(SearchHeap &h) : h_(h), s_(h.slots_.get()), n_(h.n_), index_(h.index_) {}
  Local(const Local &) = delete;
  Local &operator=(const Local &) = delete;
  ~Local() { h_.n_ = n_; }

  int size() const { return n_; }
  int min_item() const { return s_[1].item; }
  int min_key() const { return s_[1].key; }
  void insert(int item, int key) { Ops{s_, n_, index_}.insert(item, key); }
  void erase(int item) { Ops{s_, n_, index_}.erase(item); }
  void pop() { Ops{s_, n_, index_}.pop(); }

 private:
  SearchHeap &h_;
  Slot *s_;
  int n_;
  Index index_;
};
