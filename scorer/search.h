// Depth-first search for the cheapest complete derivation of a partition.
#pragma once

#include "heap.h"
#include "tables.h"

// Derives every pending concept of the heap, most constrained (fewest derivations) first,
// taking only the cheapest ready derivation when one exists, and lowers *best to the lowest
// complete total found. Counts complete derivations in ps.nsofar and stops once it exceeds
// ps.nsearch. allowrecip 0 excludes derivations from the reciprocal. The heap (items and keys),
// present, pending, *total and cd->recipmark are as they were on return.
//
// The search keeps its path on an explicit stack, so its depth is limited only by memory.
void scorepartition(int npending, BinHeap *heap, int *present, int *pending, ComponentData *cd,
                    int *total, int *best, int allowrecip);
