// Pieces of a line-oriented file with padding behind them, for the fast depfile loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Gives the same pieces, line numbers and long-line warnings as partline::LineReader (at most
// partline::kPieceMax characters, the line end included; the rest of a longer line comes as the
// next piece), but leaves a piece uncut at a zero byte (the caller drops the characters from
// the first zero byte on, as LineReader does), and guarantees kPadding readable bytes behind
// the end of every piece, so that a piece can be examined in whole words.
class PieceReader {
 public:
  static constexpr size_t kPadding = 64;

  // fp stays the caller's. label names the file in warnings.
  PieceReader(FILE *fp, std::string label, size_t block = size_t{1} << 20);

  // The next piece in data and len; false at the end of the file.
  bool next(const char *&data, size_t &len);

  // Number of the physical line that the last piece came from, counted from 1.
  long line() const { return line_; }

 private:
  void fill();

  FILE *fp_;
  std::string label_;
  size_t block_;
  std::vector<char> buf_;
  size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
  long line_ = 0;
  bool continued_ = false;  // the last piece did not end its line
  bool warned_ = false;     // the current long line has been reported
};

// Cuts a piece into tokens at spaces, as partline::for_each_token does, and gives the first five
// their values as partline::token_value does; returns the number of tokens. The piece ends at
// its first zero byte, if any: len is lowered to it. PieceReader::kPadding readable bytes must
// follow the piece.
int piece_tokens(const char *data, size_t &len, int64_t t[5]);
