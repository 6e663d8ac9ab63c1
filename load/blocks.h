// What the table loader hands a table's rules: a run of whole lines, a block of the one-thread
// reading (text::LineReader::next_block) or a chunk of the threaded one, and its line cutter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tableload {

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

// Calls f(line, index) for every line of a block, without its line end, index counting from 0;
// f returns false to stop. Returns the lines given.
template <class F>
long for_each_line(const Block &b, F &&f) {
  const char *p = b.data, *end = p + b.size;
  long n = 0;
  while (p < end) {
    const void *nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
    const char *stop = nl ? static_cast<const char *>(nl) : end;
    if (!f(std::string_view(p, static_cast<size_t>(stop - p)), n++)) break;
    p = nl ? stop + 1 : end;
  }
  return n;
}

}  // namespace tableload
