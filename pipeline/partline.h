// Reading of the line-oriented table files in pieces: the dependency file of scorecomplexity.
// (Partition files and the compex file are read whole, through text::LineReader.)
//
// A line is read in pieces of at most 799 characters, the line end included; the rest of a
// longer line comes as the next piece and counts as a line of its own. A piece is cut into
// tokens at space characters only: runs of spaces give no empty tokens, and tabs and the line
// end belong to the tokens (the newline stays in the last token). Tokens convert like atoi.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "messages.h"
#include "piececut.h"

namespace partline {

// Appends printf-formatted text to s, however long it is.
void appendf(std::string &s, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// The value of a token by the standard decimal conversion (leading white space, an optional
// sign, the digits up to the first other character; 0 when there is no number). Values beyond
// the 64-bit range saturate, so every out-of-range value stays out of range.
int64_t token_value(std::string_view token);

// Calls f(token) for every space-separated token of the piece, in order.
template <class F>
void for_each_token(std::string_view piece, F &&f) {
  size_t i = 0, n = piece.size();
  while (i < n) {
    while (i < n && piece[i] == ' ') ++i;
    if (i == n) break;
    size_t j = i;
    while (j < n && piece[j] != ' ') ++j;
    f(piece.substr(i, j - i));
    i = j;
  }
}

// Reads a file piece by piece through a large buffer. A pipe or terminal is read one line at a
// time, so that each piece is given as soon as its line has arrived.
class LineReader {
 public:
  // Readable bytes that always follow the end of a raw piece, so that a piece can be examined
  // in whole 64-byte words.
  static constexpr size_t kPadding = 64;

  // fp stays the caller's. label names the file in warnings. block is the size of one read.
  LineReader(FILE *fp, std::string label, size_t block = size_t{1} << 20);

  // Next piece, without anything from the first zero byte on (as a C string holds it).
  // Returns false at the end of the file.
  bool next(std::string_view &piece);

  // Next piece as it stands in the file, zero bytes included, with kPadding readable bytes
  // behind it. Returns false at the end of the file.
  bool next_raw(const char *&data, size_t &len);

  // Number of the physical line that the last piece came from, counted from 1.
  long line() const { return lines_.line(); }

  // Bytes of the file given out in pieces so far.
  uint64_t consumed() const { return consumed_; }

  // Where the warning about a long line goes: appended to *sink when one is set (so that a
  // caller can put it in order among its own messages), standard error otherwise.
  void set_warning_sink(std::string *sink) { warnings_ = sink; }

  // Called when the file is a pipe or terminal and the next read would wait for more input,
  // just before it waits: a caller holding finished work can hand it on first.
  void set_wait_hook(std::function<void()> hook) { wait_hook_ = std::move(hook); }

 private:
  bool fill();
  bool would_wait() const;

  FILE *fp_;
  std::string label_;
  size_t block_;
  std::vector<char> buf_;  // block_ characters and the padding
  size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
  bool stream_ = false;  // not a regular file: read no further than the line end
  text::PieceLines lines_;
  uint64_t consumed_ = 0;
  std::string *warnings_ = nullptr;
  std::function<void()> wait_hook_;
};

}  // namespace partline
