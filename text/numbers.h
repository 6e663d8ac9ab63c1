// The number readers of the tables: the numbers that successive "%d" conversions read, the
// value of a token as the standard decimal conversion reads it, and the lines of numbers and
// offsets for messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// The value of the len (1 to 8) digits at q; eight bytes at q must be readable.
inline uint64_t digits8(const char *q, int len) {
  uint64_t w;
  std::memcpy(&w, q, 8);
  uint64_t v = (w ^ 0x3030303030303030u) << (8 * (8 - len));
  v = (v & 0x0f0f0f0f0f0f0f0fu) * 2561 >> 8;
  v = (v & 0x00ff00ff00ff00ffu) * 6553601 >> 16;
  return (v & 0x0000ffff0000ffffu) * 42949672960001u >> 32;
}

// The value of a token by the standard decimal conversion (leading white space, an optional
// sign, the digits up to the first other character; 0 when there is no number). Values beyond
// the 64-bit range saturate, so every out-of-range value stays out of range.
int64_t token_value(std::string_view token);

// Yields the integers of a text as "%d" does: any C white space separates them, each has an
// optional sign and leading zeros, and the first text that is not a number ends the reading.
// Numbers are parsed in batches in a tight loop; the line of a number is found afterwards, only
// when a message needs it (NumberLine). A table is read a block of whole lines at a time
// (LineReader::next_block), and no number spans a line.
class NumberScanner {
 public:
  enum Result { kNumber, kEnd, kOverflow };

  // Reads the len characters at data, which stay the caller's; data[len] must be readable and
  // hold a zero byte.
  NumberScanner(const char *data, size_t len);

  // Parses up to max numbers into out and returns how many. Fewer than max only when the
  // reading has ended: status() then tells why.
  size_t take(int *out, size_t max);

  // One number: kNumber with v set, or why the reading ended.
  Result next(int &v) { return take(&v, 1) == 1 ? kNumber : status_; }

  // kNumber while the reading goes on; kEnd after the end of the text or text that is not a
  // number; kOverflow after a number beyond the 32-bit range.
  Result status() const { return status_; }

  // Numbers yielded so far; after kOverflow the offending number is the next one.
  uint64_t count() const { return count_; }

  // After kEnd: whether the reading stopped at text that is not a number (rather than at the
  // end of the text), the offset of that text from the start of the text, and its first
  // characters up to white space (at most kStopText).
  bool stopped() const { return stopped_; }
  uint64_t stop_offset() const { return stop_offset_; }
  const std::string &stop_text() const { return stop_text_; }
  static constexpr size_t kStopText = 32;

 private:
  static constexpr size_t kFast = 20;  // sign and 18 digits and one more character
  static constexpr long kWindow = 64;  // bytes classified at once

  const char *end() const { return data_ + end_; }
  bool one_slow(int &v);
  void stop_at(size_t pos);

  const char *data_;  // the caller's text
  size_t pos_ = 0, end_ = 0;
  Result status_ = kNumber;
  uint64_t count_ = 0;
  bool stopped_ = false;
  uint64_t stop_offset_ = 0;
  std::string stop_text_;
};

// The line on which a number begins, found by walking the text in pieces and taking the
// numbers as "%d" reads them; for messages.
class NumberLine {
 public:
  // Looks for the number of the given index, first being the index of the first number walked
  // and line the line of the first character walked.
  NumberLine(uint64_t index, uint64_t first = 0, long line = 1)
      : index_(index), k_(first), line_(line) {}
  // Walks the n characters at p; true once the number is found.
  bool walk(const char *p, size_t n);
  // The line of the number once found; before that, of the end of what was walked.
  long line() const { return line_; }

 private:
  uint64_t index_, k_;
  long line_;
  bool in_number_ = false;  // the last character walked is a sign or a digit of a number
  bool found_ = false;
};

// Line (from 1) on which the number of the given index (from 0) begins in the file fp, read
// from its start; for messages. The numbers before it are taken as "%d" reads them.
long line_of_number(FILE *fp, uint64_t index);

// Line (from 1) of the character at the given offset of the file fp, read from its start; for
// messages.
long line_of_offset(FILE *fp, uint64_t offset);

}  // namespace text
