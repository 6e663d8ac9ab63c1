// The settings of a run of partscore-partitions.
#pragma once

#include <cstdint>
#include <string>

namespace partitions {

enum class Mode { kCheck, kSample, kEnumerate };

struct Settings {
  Mode mode = Mode::kCheck;
  std::string compexfile;     // the categories, one a line
  std::string needfile;       // the need values: one item each
  std::string partfile;       // check: the lines to check
  std::string outfile = "-";  // the partitions written
  std::string exclude;        // partitions left out of what is written
  std::string attested;       // check: partitions the partition file should hold once each
  std::string sizes_of;       // sample: the sizes to match, those of this file's lines
  bool fix = false;           // check: write the valid, distinct lines, numbers ascending
  int64_t count = 0;          // sample: partitions to make
  uint64_t seed = 1;          // sample: seed of every random choice
  int min_size = 1;           // sample, enumerate: fewest categories of a partition
  int max_size = 0;           // most categories; 0 for no bound
  int64_t tries = 1000;       // sample: attempts per partition before it is given up
  int64_t limit = 0;          // enumerate: most partitions written; 0 for no bound
};

}  // namespace partitions
