// How the line-oriented tables read in pieces are cut: a piece is at most kPieceMax characters,
// the line end included, and the rest of a longer line comes as the next piece. One cut for the
// blocks of the one-thread reader and for the chunks of the threaded loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace text {

// Characters in one piece of a line that a table reader takes in pieces, the line end included.
inline constexpr int kPieceMax = 799;

// The length of the piece that begins at data, avail (at least 1) bytes being there: up to and
// with its first newline, at most kPieceMax.
inline size_t piece_length(const char *data, size_t avail) {
  const size_t n = avail < static_cast<size_t>(kPieceMax) ? avail : kPieceMax;
  if (const void *nl = std::memchr(data, '\n', n)) {
    return static_cast<size_t>(static_cast<const char *>(nl) - data) + 1;
  }
  return n;
}

// The lines of a sequence of pieces, counted from 1, and the lines longer than one piece.
class PieceLines {
 public:
  // Takes the next piece, n bytes at data; more tells whether bytes follow it. True when the
  // piece is the first of a line longer than a piece.
  bool take(const char *data, size_t n, bool more) {
    if (!continued_) {
      ++line_;
      warned_ = false;
    }
    continued_ = data[n - 1] != '\n' && more;
    const bool first_long = continued_ && !warned_;
    warned_ = warned_ || first_long;
    return first_long;
  }
  // The line of the last piece taken.
  long line() const { return line_; }

 private:
  long line_ = 0;
  bool continued_ = false;  // the last piece did not end its line
  bool warned_ = false;     // the current long line has been reported
};

// Calls f(data, n, line, long_line) for every piece of a run of whole lines (a block of
// LineReader::next_block, a chunk of the threaded loader): line counts from 1 in the run,
// long_line marks the first piece of a line longer than a piece. f returns false to stop.
// Returns the lines of the run (up to the piece that stopped it).
template <class F>
uint32_t for_each_piece(const char *p, size_t len, F &&f) {
  PieceLines lines;
  size_t pos = 0;
  while (pos < len) {
    const char *data = p + pos;
    const size_t n = piece_length(data, len - pos);
    pos += n;
    const bool long_line = lines.take(data, n, pos < len);
    if (!f(data, n, static_cast<uint32_t>(lines.line()), long_line)) break;
  }
  return static_cast<uint32_t>(lines.line());
}

}  // namespace text
