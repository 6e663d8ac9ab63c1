// Reading of partition files, the same for both programs: one partition a line, read whole
// whatever its length, tokens separated by any white space, every token a whole number (an
// optional sign and decimal digits), tokens of value 0 skipped, and a line whose first token
// begins with "A" ending the partitions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/lines.h"

namespace pipeline {

// One partition line as the scoring threads see it.
struct PartitionLine {
  // The whole-number tokens other than 0, in line order (saturated to the int64_t range).
  std::span<const int64_t> values;
  long line = 0;   // its number in the partition file, from 1
  long size = 0;   // its tokens other than 0, whole numbers or not
  long zeros = 0;  // its tokens of value 0, which values leaves out
  // The first token that is not a whole number, as it stands in the line; empty when every
  // token is one. A line with such a token is refused.
  std::string_view bad;
  // Empty, or, when a token of values is not written in plain decimal form (a "+", leading
  // zeros, a number beyond the int64_t range), the tokens of values as written, each followed by
  // a space.
  std::string_view written;

  // values[i] as it is written in the file.
  std::string number(size_t i) const;
};

// The partition lines of one input, read through a text::LineReader that stays the caller's.
class PartitionReader {
 public:
  // label names the file in messages ("partfile <name>").
  PartitionReader(text::LineReader &lines, std::string label)
      : lines_(lines), label_(std::move(label)) {}

  // Reads the next partition line into p, which views the reader's buffers until the next call.
  // Returns false at the end of the input, when it cannot be read (lines().failed()), or at a
  // line whose first token begins with "A"; after such a line, ending() holds the warning when
  // any text follows it.
  bool next(PartitionLine &p);

  // The warning about the "A" line that ended the partitions, or empty.
  const std::string &ending() const { return ending_; }

  text::LineReader &lines() { return lines_; }
  long line() const { return lines_.line(); }

 private:
  text::LineReader &lines_;
  std::string label_;
  std::vector<int64_t> values_;
  std::string written_;
  std::string ending_;
};

}  // namespace pipeline
