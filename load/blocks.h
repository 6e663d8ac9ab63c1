// A table file read as a stream in blocks of whole lines: the one-thread form of the chunks that
// the threaded loader reads from regular files, so that both hand the same runs of lines to a
// table's rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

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

// Reads a descriptor (a regular file, a pipe, a terminal) from where it stands, in blocks of at
// least about the given size, each cut right after a line end. A line longer than a block makes
// its block as long as the line.
class BlockReader {
 public:
  explicit BlockReader(int fd, size_t block = size_t{1} << 20);

  // The next block; false at the end of the input or when it cannot be read (error()).
  bool next(Block &b);

  // The errno of a failed read, 0 while there is none.
  int error() const { return error_; }

 private:
  bool fill();

  int fd_;
  size_t block_;
  std::vector<char> buf_;  // the bytes in hand, then room for the padding
  size_t end_ = 0;         // bytes in hand
  size_t given_ = 0;       // bytes of the last block given
  uint64_t offset_ = 0;    // offset of buf_[0] in the input
  bool eof_ = false;
  int error_ = 0;
  // The bytes after the last block that its padding covers, put back before the next read.
  char saved_[Block::kPadding] = {};
  size_t saved_n_ = 0;
};

}  // namespace tableload
