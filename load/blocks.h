// What the table loader hands a table's rules: a run of whole lines, a block of the one-thread
// reading (text::LineReader::next_block) or a chunk of the threaded one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace load {

// A run of whole lines of a table file (the last one may lack its line end at the end of the
// file), followed by kPadding readable zero bytes.
struct Block {
  static constexpr size_t kPadding = 64;

  const char *data = nullptr;
  size_t size = 0;
  uint64_t start = 0;  // offset of data[0] in the file
  // The block is taken right after it is parsed, on the same thread, with no other block parsed
  // in between: rules may then do at parse what take would do. A block parsed out of order
  // (side by side with others) comes from a file that can be read again (Step::reread): rules
  // may take shortcuts that a second reading in file order repairs.
  bool in_order = true;
};

}  // namespace load
