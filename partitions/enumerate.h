// Every partition of the items into categories of the compex file, each once, by an exact-cover
// search over the item sets.
//
// The order. The search covers the lowest item not yet covered with each category that fits
// (its lowest item is that item and it holds no covered item), in ascending number, and goes on
// from there. So the partitions come in the order of the number of the category that holds item
// 1, then of the one that holds the lowest item the first leaves, and so on; each is written
// with its numbers ascending.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "partitions/settings.h"
#include "partitions/world.h"

namespace partitions {

// Calls f(numbers) for every partition of lo..hi categories (hi of 0 or below: no bound) in the
// order above, the numbers ascending, until f returns false. Returns false when f stopped it.
bool enumerate_partitions(const World &w, int lo, int hi,
                          const std::function<bool(const std::vector<uint32_t> &)> &f);

// partscore-partitions enumerate: returns the exit status.
int enumerate(const Settings &s);

}  // namespace partitions
