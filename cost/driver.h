// The main loop of scorecost.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cost/tables.h"
#include "pipeline/partitions.h"

namespace cost {

// Scores partition lines against the shared, read-only tables; one per scoring thread.
class CostWorker {
 public:
  // file names the partition file in messages ("partfile <name>").
  CostWorker(const CostData &data, std::string file) : data_(data), file_(std::move(file)) {}

  // What a refused line is scored, in the summary of refused lines.
  static constexpr std::string_view kRefused = "nan";

  // Appends the cost of the partition of the line's category numbers to out with "%f\n". A
  // category number that names no category is reported in err with its line and counts as a
  // category without members. A line with a token that is not a whole number is refused:
  // reported, and scored "nan"; returns true then.
  bool scoreline(const pipeline::PartitionLine &p, std::string &out, std::string &err) const;

  // The cost of the line as a value, NaN for a refused line; the messages about it are
  // appended to err.
  double score(const pipeline::PartitionLine &p, std::string &err) const;

 private:
  const CostData &data_;
  std::string file_;
};

}  // namespace cost
