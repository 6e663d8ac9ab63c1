// Random partitions of the items into categories of the compex file.
//
// The rule. A partition is built one category at a time: the next category is drawn uniformly
// among the categories whose lowest item is the lowest item not yet covered, that hold no item
// already covered, and whose number of items still lets the partition end with a number of
// categories within the bounds (at least one item for each category still needed, at most the
// largest category's items for each category still allowed). When there is none (a dead end),
// the attempt is given up and a new one begins. Every attempt draws its numbers from its own
// generator, seeded by the seed, the number of the sample and the number of the attempt only.
//
// So each choice is uniform among the categories that fit at that step, but the partitions are
// not uniform among all partitions: a partition whose categories had few rivals when they were
// drawn comes out more often than one whose categories had many.
#pragma once

#include <cstdint>
#include <vector>

#include "partitions/settings.h"
#include "partitions/world.h"

namespace partitions {

class Sampler {
 public:
  explicit Sampler(const World &w) : w_(w) {}

  // Attempt attempt of sample index: a partition of lo..hi categories (hi of 0 or below: no
  // bound). True with its numbers ascending in numbers; false at a dead end.
  bool draw(uint64_t seed, uint64_t index, uint64_t attempt, int lo, int hi,
            std::vector<uint32_t> &numbers);

 private:
  const World &w_;
  std::vector<uint32_t> fitting_;
};

// The size bounds of sample index of count, when sizes (ascending) are to be matched: the size
// at index * sizes.size() / count, so each size comes out in the share it has in sizes (exactly
// when count is a multiple of sizes.size()).
int matched_size(const std::vector<int> &sizes, uint64_t index, uint64_t count);

// partscore-partitions sample: returns the exit status.
int sample(const Settings &s);

}  // namespace partitions
