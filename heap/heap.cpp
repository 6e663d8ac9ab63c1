/*
 * Keeps an array-based binary min-heap and, beside it, an index from item number to slot, so that
 * an entry anywhere in the heap can be found without a search. Insert, delete and key decrease
 * check their preconditions first, then hand one entry and one hole to a sift, which shifts
 * neighbours through the hole until the entry fits. Moves go through a helper that writes slot and
 * index together, which keeps the two in step. The functions with a leading underscore forward to
 * the plain ones and fill the operations table at the end.
 */
#include "heap/heap.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Callers' broken preconditions end the process with a message rather than corrupt memory.
[[noreturn]] void misuse(const char *what, long value) {
  std::fprintf(stderr, "heap: %s (%ld)\n", what, value);
  std::exit(1);
}

// Counts one key comparison. A long run can make more than 2^31 of them: the count wraps
// around instead of overflowing.
inline void count_comparison(BinHeap *h) {
  h->key_comps = static_cast<int>(static_cast<unsigned>(h->key_comps) + 1u);
}

// Writes an entry into a slot and records the slot in the index.
inline void place(BinHeap *h, int slot, HeapItem e) {
  h->items[slot] = e;
  h->pos[e.item] = slot;
}

// Moves the entry e up from hole slot hole.
void sift_up(BinHeap *h, int hole, HeapItem e) {
  while (hole > 1) {
    int p = hole / 2;
    count_comparison(h);
    // Equal keys stop the climb, so an entry never passes a parent with the same key.
    if (e.key >= h->items[p].key) break;
    place(h, hole, h->items[p]);
    hole = p;
  }
  place(h, hole, e);
}

// Moves the entry e down from hole slot hole within the first m slots.
void sift_down(BinHeap *h, int hole, HeapItem e, int m) {
  while (2 * hole <= m) {
    int c = 2 * hole;
    // The last parent may have a left child only: with m = 4 and hole 2, c is 4 and slot 5 must
    // not be read.
    if (c < m) {
      count_comparison(h);
      if (h->items[c + 1].key < h->items[c].key) ++c;
    }
    if (!(h->items[c].key < e.key)) break;
    place(h, hole, h->items[c]);
    hole = c;
  }
  place(h, hole, e);
}

// Index entries are not cleared on delete, so a slot number alone proves nothing: it must lie in
// 1..n and that slot must still name the item. An item never inserted has the zero from calloc and
// fails the lower bound.
bool holds(const BinHeap *h, int item) {
  if (item < 0 || item >= h->capacity) return false;
  int p = h->pos[item];
  return p >= 1 && p <= h->n && h->items[p].item == item;
}

}  // namespace

BinHeap *bh_alloc(int capacity) {
  if (capacity < 0) misuse("negative capacity", capacity);
  auto *h = static_cast<BinHeap *>(std::calloc(1, sizeof(BinHeap)));
  if (h) {
    h->items =
        static_cast<HeapItem *>(std::calloc(static_cast<size_t>(capacity) + 1, sizeof(HeapItem)));
    h->pos = static_cast<int *>(std::calloc(static_cast<size_t>(capacity) + 1, sizeof(int)));
  }
  if (!h || !h->items || !h->pos) {  // out of memory: null, and the caller reports it
    if (h) {
      std::free(h->items);
      std::free(h->pos);
    }
    std::free(h);
    return nullptr;
  }
  h->capacity = capacity;
  return h;
}

void bh_free(BinHeap *h) {
  if (!h) return;
  std::free(h->items);
  std::free(h->pos);
  std::free(h);
}

int bh_min(BinHeap *h, long *key) {
  if (h->n < 1) misuse("minimum of an empty heap", 0);
  *key = h->items[1].key;
  return h->items[1].item;
}

void bh_insert(BinHeap *h, int item, long key) {
  if (h->n >= h->capacity) misuse("insert into a full heap, item", item);
  if (item < 0 || item >= h->capacity) misuse("insert of an item outside the capacity", item);
  if (holds(h, item)) misuse("insert of an item already in the heap", item);
  ++h->n;
  sift_up(h, h->n, HeapItem{item, key});
}

void bh_delete(BinHeap *h, int item) {
  if (!holds(h, item)) misuse("delete of an item not in the heap", item);
  // The former last entry now sits just past the end, at n + 1, and is still readable there to
  // fill the gap.
  --h->n;
  int p = h->pos[item];
  if (p > h->n) return;  // it held the former last slot
  count_comparison(h);
  HeapItem r = h->items[h->n + 1];
  // The filler can come from another subtree and be smaller than the gap's ancestors. With keys 1,
  // 10, 2, 11, 12, 3, deleting the 11 in slot 4 brings in 3, which climbs past 10 to slot 2.
  if (r.key < h->items[p].key) {
    sift_up(h, p, r);
  } else {
    place(h, p, r);
    sift_down(h, p, r, h->n);
  }
}

void bh_decrease_key(BinHeap *h, int item, long key) {
  if (!holds(h, item)) misuse("decrease key of an item not in the heap", item);
  sift_up(h, h->pos[item], HeapItem{item, key});
}

void bh_siftup(BinHeap *h, int slot, int count) {
  if (slot < 1 || slot > h->n || count > h->n) misuse("sift of a slot outside the heap", slot);
  sift_down(h, slot, h->items[slot], count);
}

void bh_dump(BinHeap *h) {
  std::printf("Heap: \n");
  for (int i = 1; i <= h->n; ++i) std::printf(" %d(%ld)", h->items[i].item, h->items[i].key);
  std::printf("\n");
  for (int i = 2; i <= h->n; ++i) {
    if (h->items[i].key < h->items[i / 2].key) {
      std::printf("key error at entry %d, value %ld\n", i, h->items[i].key);
      std::exit(1);
    }
  }
  for (int i = 1; i <= h->n; ++i) {
    int item = h->items[i].item;
    // The range test comes first because it guards the index read; an item present in two slots
    // fails too, as its index matches only one.
    if (item < 0 || item >= h->capacity || h->pos[item] != i) {
      std::printf("indexing error at entry %d", i);
      std::exit(1);
    }
  }
}

int _bh_delete_min(BinHeap *h) {
  long key;
  int item = bh_min(h, &key);
  bh_delete(h, item);
  return item;
}

void _bh_insert(BinHeap *h, int item, long key) {
  bh_insert(h, item, key);
}
void _bh_decrease_key(BinHeap *h, int item, long key) {
  bh_decrease_key(h, item, key);
}
int _bh_n(BinHeap *h) {
  return h->n;
}
int _bh_key_comps(BinHeap *h) {
  return h->key_comps;
}
BinHeap *_bh_alloc(int capacity) {
  return bh_alloc(capacity);
}
void _bh_free(BinHeap *h) {
  bh_free(h);
}
void _bh_dump(BinHeap *h) {
  bh_dump(h);
}

// Initialised by position: several members share a type, so a swapped pair such as insert and
// decrease key would still compile.
const BinHeapInfo BHEAP_info = {_bh_delete_min, _bh_insert, _bh_decrease_key, _bh_n,
                                _bh_key_comps,  _bh_alloc,  _bh_free,         _bh_dump};
