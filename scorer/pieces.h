// Fast tokens of a depfile piece, for the loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Cuts a piece into tokens at spaces, as partline::for_each_token does, and gives the first five
// their values as partline::token_value does (entries past the last token are left unspecified);
// returns the number of tokens. The piece ends at its first zero byte, if any: len is lowered to
// it. partline::LineReader::kPadding readable bytes must follow the piece (as next_raw gives it).
int piece_tokens(const char *data, size_t &len, int64_t t[5]);

// Where a token lies in its piece.
struct TokenSpan {
  size_t at = 0, len = 0;
};

// As above, and bad gets the first of the first five tokens that is not a number as
// tableload::number_token defines it (len 0 when there is none).
int piece_tokens(const char *data, size_t &len, int64_t t[5], TokenSpan &bad);
