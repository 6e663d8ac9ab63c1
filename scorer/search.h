// Depth-first search for the cheapest complete derivation of a partition.
#pragma once

#include <vector>

#include "heap.h"
#include "tables.h"

// The mutable state of the search, one per thread that scores partitions: the heap of pending
// concepts, the per-concept counters present and pending, the reciprocal marks and the count of
// complete derivations of the current pass. The tables stay shared and read-only.
struct SearchState {
  SearchState();
  ~SearchState();
  SearchState(const SearchState &) = delete;
  SearchState &operator=(const SearchState &) = delete;

  BinHeap *heap;
  std::vector<int> present;
  std::vector<int> pending;
  std::vector<int> recipmark;
  int nsofar = 0;
};

// Derives every pending concept of the heap, most constrained (fewest derivations) first,
// taking only the cheapest ready derivation when one exists, and lowers *best to the lowest
// complete total found. Counts complete derivations in st.nsofar and stops once it exceeds
// ps.nsearch. allowrecip 0 excludes derivations from the reciprocal. The heap (items and keys),
// the counters, the marks and *total are as they were on return.
//
// The search keeps its path on an explicit stack, so its depth is limited only by memory.
void scorepartition(int npending, SearchState &st, const ComponentData &cd, int *total, int *best,
                    int allowrecip);

// The same search on caller-given state, counting in ps.nsofar and marking in cd->recipmark.
void scorepartition(int npending, BinHeap *heap, int *present, int *pending, ComponentData *cd,
                    int *total, int *best, int allowrecip);
