// Fast reading of the integer tables: the numbers that successive "%d" conversions read.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

// True for the C white-space characters: space, tab, newline, vertical tab, form feed, return.
inline bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a file in large blocks and yields its integers as "%d" does: any C white space
// separates them, each has an optional sign and leading zeros, and the first text that is not a
// number ends the reading. Line numbers are counted for messages.
class NumberScanner {
 public:
  enum Result { kNumber, kEnd, kOverflow };

  // fp stays the caller's; block is the read size.
  explicit NumberScanner(FILE *fp, size_t block = size_t{1} << 20);

  // kNumber: the next number is in v and its line in line. kEnd: the end of the file or text
  // that is not a number. kOverflow: a number beyond the 32-bit range; its line is in line.
  Result next(int &v, long &line);

  // Reads a group of N numbers; kEnd when the group is incomplete (nothing is used then).
  template <size_t N>
  Result group(int (&v)[N], long (&lines)[N]) {
    for (size_t i = 0; i < N; ++i) {
      Result r = next(v[i], lines[i]);
      if (r != kNumber) return r;
    }
    return kNumber;
  }

 private:
  const char *end() const { return buf_.data() + end_; }
  bool refill();

  FILE *fp_;
  size_t block_;
  std::vector<char> buf_;
  size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
  long line_ = 1;
};
