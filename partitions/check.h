// Whether each line of a partition file is a partition of the items into categories of the
// compex file, its repeats, and the attested lines it lacks or repeats.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "partitions/settings.h"
#include "partitions/world.h"
#include "pipeline/partitions.h"

namespace partitions {

// The test of one line.
class Checker {
 public:
  explicit Checker(const World &w) : w_(w) {}

  // What makes the line no partition of the items, as it follows "<label> line <n>: " (no line
  // end): the first of a token that is not a whole number, a 0, a number that names no
  // category, a category that cannot be in a partition, a category given twice or an item in two
  // categories (in line order), and then the items in no category. Empty when the line is a
  // partition: numbers then holds its categories, ascending.
  std::string fault(const pipeline::PartitionLine &p, std::vector<uint32_t> &numbers);

 private:
  const World &w_;
};

// "<number> is not a category of <compex label> (1..<n>)" and the other faults of a line.
std::string not_a_category(const World &w, std::string_view number);
std::string flawed_category(const World &w, long c);
std::string in_no_category(const std::vector<int> &items);

// partscore-partitions check: returns the exit status.
int check(const Settings &s);

}  // namespace partitions
