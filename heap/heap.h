// Indexed binary min-heap of integer items with integer keys.
//
// Besides insert and minimum it deletes any item and lowers any item's key: for every item
// number it keeps the slot that holds it. It counts the key comparisons it makes, and bh_dump
// prints it and verifies both invariants (heap order and position index).
//
// Slot 0 is unused; slots 1..n hold the entries. Every move shifts entries through a hole, so
// an entry is written once per level and its position is updated when it lands.
#pragma once

struct HeapItem {
  int item;  // item number, 0..capacity - 1
  long key;  // priority; smaller keys come first
};

struct BinHeap {
  HeapItem *items;  // capacity + 1 slots
  int *pos;         // by item number: its slot while it is in the heap (stale afterwards)
  int n;            // number of entries
  int key_comps;    // key comparisons since creation
  int capacity;     // fixed at creation
};

// A new empty heap for items 0..capacity - 1; null when there is not the memory for it.
BinHeap *bh_alloc(int capacity);
void bh_free(BinHeap *h);
// Item of slot 1; its key goes through key. Changes and counts nothing.
int bh_min(BinHeap *h, long *key);
void bh_insert(BinHeap *h, int item, long key);
void bh_delete(BinHeap *h, int item);
// New key not greater than the old one; moves the item towards the root. A greater key is
// stored in place without moving down.
void bh_decrease_key(BinHeap *h, int item, long key);
// Sifts the entry of the slot down within the first count slots.
void bh_siftup(BinHeap *h, int slot, int count);
// Prints the entries to standard output and checks order and positions; exits with status 1 on
// a violation.
void bh_dump(BinHeap *h);

// The same operations in the shape of the operations table.
int _bh_delete_min(BinHeap *h);
void _bh_insert(BinHeap *h, int item, long key);
void _bh_decrease_key(BinHeap *h, int item, long key);
int _bh_n(BinHeap *h);
int _bh_key_comps(BinHeap *h);
BinHeap *_bh_alloc(int capacity);
void _bh_free(BinHeap *h);
void _bh_dump(BinHeap *h);

// Table of eight operations, in this slot order, for callers that drive a heap through it.
struct BinHeapInfo {
  int (*delete_min)(BinHeap *h);
  void (*insert)(BinHeap *h, int item, long key);
  void (*decrease_key)(BinHeap *h, int item, long key);
  int (*n)(BinHeap *h);
  int (*key_comps)(BinHeap *h);
  BinHeap *(*alloc)(int capacity);
  void (*free)(BinHeap *h);
  void (*dump)(BinHeap *h);
};

extern const BinHeapInfo BHEAP_info;
