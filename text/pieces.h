// Tokens of the pieces of a line-oriented table (the depfile): a piece is cut into tokens at
// space characters only. Runs of spaces give no empty tokens, and tabs and the line end belong
// to the tokens (the newline stays in the last token); a token's value is token_value's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/piececut.h"

namespace text {

// Calls f(token) for every space-separated token of the piece, in order.
template <class F>
void for_each_piece_token(std::string_view piece, F &&f) {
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

// Whether a space-separated token is a number: optional white space, an optional sign and
// digits, optional white space. A token of white space alone (the bare line end) counts as one.
bool number_token(std::string_view token);

// Cuts a piece into tokens as for_each_piece_token does, and gives the first five their values
// as token_value does (entries past the last token are left unspecified); returns the number of
// tokens. The piece ends at its first zero byte, if any: len is lowered to it. 64 readable
// bytes must follow the piece (LineReader::kPadding, as next_block gives them).
int piece_tokens(const char *data, size_t &len, int64_t t[5]);

// Where a token lies in its piece.
struct TokenSpan {
  size_t at = 0, len = 0;
};

// As above, and bad gets the first of the first five tokens that is not a number as
// number_token defines it (len 0 when there is none).
int piece_tokens(const char *data, size_t &len, int64_t t[5], TokenSpan &bad);

// The tokens of a line of the common form of a table read in pieces (see common_lines), as
// piece_tokens gives them: k tokens, the first four of value t (0 past the last).
struct LineTokens {
  int32_t k;
  int32_t t[4];
};

// Reads the lines at the start of the len characters at p that are of the common form: at
// most 64 characters with the line end, only digits, spaces and the line end, runs of at most
// 8 digits, 2 to 5 tokens. Writes the tokens of up to max of them to out, in order, and returns
// how many; used gets the characters they take. Stops before the first line of another form,
// or one without a line end. 64 readable bytes must follow the text (LineReader::kPadding).
size_t common_lines(const char *p, size_t len, LineTokens *out, size_t max, size_t &used);

// Calls common(tokens, line) for every line of the common form in a run of whole lines (a
// block of LineReader::next_block, a chunk of the threaded loader), and other(data, n, line,
// long_line) for every piece of the other lines, as for_each_piece gives them; line counts
// from 1 in the run. Either returns false to stop. Returns the lines of the run (up to the one
// that stopped it). The common lines are read many at once, without a call per piece.
template <class Common, class Other>
uint32_t for_each_line(const char *p, size_t len, Common &&common, Other &&other) {
  constexpr size_t kBatch = 64;
  LineTokens batch[kBatch];
  uint32_t line = 0;
  size_t pos = 0;
  while (pos < len) {
    size_t used;
    const size_t n = common_lines(p + pos, len - pos, batch, kBatch, used);
    for (size_t i = 0; i < n; ++i) {
      if (!common(static_cast<const LineTokens &>(batch[i]), ++line)) return line;
    }
    pos += used;
    if (n == kBatch || pos == len) continue;
    // A line of another form, in its pieces.
    const void *nl = std::memchr(p + pos, '\n', len - pos);
    const size_t end = nl ? static_cast<size_t>(static_cast<const char *>(nl) - p) + 1 : len;
    const uint32_t before = line;
    bool go = true;
    for_each_piece(p + pos, end - pos,
                   [&](const char *data, size_t size, uint32_t at, bool long_line) {
                     go = other(data, size, before + at, long_line);
                     return go;
                   });
    ++line;
    pos = end;
    if (!go) return line;
  }
  return line;
}

}  // namespace text
