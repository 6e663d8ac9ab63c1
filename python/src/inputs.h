// Partition lines held in memory for the Python package: from numpy arrays already made compact
// (CSR: values and offsets, no zeros), or read from a partition file by the programs' own reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "pipeline/partitions.h"

namespace python {

struct Lines {
  // Names the lines in messages: "partitions" for arrays, "partfile <path>" for a file.
  std::string label = "partitions";
  std::vector<int64_t> values;     // the values other than 0, line after line
  std::vector<size_t> offsets{0};  // line i is values[offsets[i] .. offsets[i + 1] - 1]
  // Lines of a file with a token that is not a whole number or a number not in its plain form:
  // what pipeline::PartitionLine has for them beyond the values.
  struct Odd {
    long size = 0;
    std::string bad, written;
  };
  std::unordered_map<size_t, Odd> odd;
  // The reading's warning about the "A" line that ended the file, or empty.
  std::string ending;

  size_t size() const { return offsets.size() - 1; }
  // Line i as the scoring workers take it; views this object.
  pipeline::PartitionLine line(size_t i) const;
};

// How reading a partition file ended: read (empty message), or the message of a file that
// cannot be opened or read and its errno (0 when the reason is not one, e.g. bad gzip data).
struct ReadError {
  std::string message;
  int err = 0;
};

// Reads the partition file at path (plain or gzip-compressed) up to its end or a line whose
// first token begins with "A", as the programs read it.
ReadError read_file(const std::string &path, Lines &lines);

}  // namespace python
