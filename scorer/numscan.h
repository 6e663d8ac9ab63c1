// Fast reading of the integer tables: the numbers that successive "%d" conversions read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// True for the C white-space characters: space, tab, newline, vertical tab, form feed, return.
inline bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value of the len (1 to 8) digits at q; eight bytes at q must be readable.
inline uint64_t digits8(const char *q, int len) {
  uint64_t w;
  std::memcpy(&w, q, 8);
  uint64_t v = (w ^ 0x3030303030303030u) << (8 * (8 - len));
  v = (v & 0x0f0f0f0f0f0f0f0fu) * 2561 >> 8;
  v = (v & 0x00ff00ff00ff00ffu) * 6553601 >> 16;
  return (v & 0x0000ffff0000ffffu) * 42949672960001u >> 32;
}

// Reads a file in large blocks and yields its integers as "%d" does: any C white space
// separates them, each has an optional sign and leading zeros, and the first text that is not a
// number ends the reading. Numbers are parsed in batches in a tight loop; the line of a number
// is found afterwards, only when a message needs it (line_of_number).
class NumberScanner {
 public:
  enum Result { kNumber, kEnd, kOverflow };

  // fp stays the caller's; block is the read size.
  explicit NumberScanner(FILE *fp, size_t block = size_t{1} << 20);

  // Parses up to max numbers into out and returns how many. Fewer than max only when the
  // reading has ended: status() then tells why.
  size_t take(int *out, size_t max);

  // One number: kNumber with v set, or why the reading ended.
  Result next(int &v) { return take(&v, 1) == 1 ? kNumber : status_; }

  // kNumber while the reading goes on; kEnd after the end of the file or text that is not a
  // number; kOverflow after a number beyond the 32-bit range.
  Result status() const { return status_; }

  // Numbers yielded so far; after kOverflow the offending number is the next one.
  uint64_t count() const { return count_; }

 private:
  static constexpr size_t kFast = 20;  // sign and 18 digits and one more character
  static constexpr long kWindow = 64;  // bytes classified at once

  const char *end() const { return buf_.data() + end_; }
  bool refill();
  bool one_slow(int &v);

  FILE *fp_;
  size_t block_;
  std::vector<char> buf_;
  size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
  Result status_ = kNumber;
  uint64_t count_ = 0;
};

// Line (from 1) on which the number of the given index (from 0) begins in the file fp, read
// from its start; for messages. The numbers before it are taken as "%d" reads them.
long line_of_number(FILE *fp, uint64_t index);
