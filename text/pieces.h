// Tokens of the pieces of a line-oriented table (the depfile): a piece is cut into tokens at
// space characters only. Runs of spaces give no empty tokens, and tabs and the line end belong
// to the tokens (the newline stays in the last token); a token's value is token_value's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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

}  // namespace text
