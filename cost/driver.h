// The main loop of scorecost.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tables.h"

// Scores partition lines against the shared, read-only tables; one per scoring thread.
class CostWorker {
 public:
  // file names the partition file in messages ("partfile <name>").
  CostWorker(const CostData &data, std::string file) : data_(data), file_(std::move(file)) {}

  // Appends the cost of the partition of the given category numbers to out with "%f\n". A
  // category number that names no category is reported in err with its line and counts as a
  // category without members.
  void scoreline(const std::vector<int64_t> &categories, long line, std::string &out,
                 std::string &err) const;

 private:
  const CostData &data_;
  std::string file_;
};

// Reads the partition lines of partfp (partname names it in messages) until the end of the file
// or a line whose first token begins with 'A', and writes the cost of each to outfp, flushed per
// line, on the calling thread. Returns false when writing to outfp fails.
bool scorepartitionfile(FILE *partfp, const char *partname, FILE *outfp, const CostData &data);
