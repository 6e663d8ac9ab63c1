// The fast depfile tokenizer against the plain one: the same number of tokens, the same values
// of the first five, and the piece cut at its first zero byte. A piece is what the cut of the
// tables gives: at most 799 characters, ending at its first newline if it has one.
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "lines.h"
#include "numbers.h"
#include "piececut.h"
#include "pieces.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  size_t len0 = std::min<size_t>(size, text::kPieceMax);
  if (const void *nl = memchr(data, '\n', len0))
    len0 = static_cast<size_t>(static_cast<const uint8_t *>(nl) - data) + 1;
  // The padding behind the piece holds digits: a value taken from it would show.
  std::vector<char> buf(len0 + text::LineReader::kPadding, '7');
  memcpy(buf.data(), data, len0);
  size_t len = len0;
  int64_t t[5] = {};
  const int n = text::piece_tokens(buf.data(), len, t);

  const void *zero = memchr(buf.data(), '\0', len0);
  const size_t cut =
      zero ? static_cast<size_t>(static_cast<const char *>(zero) - buf.data()) : len0;
  if (len != cut) fuzz::fail("length %zu, expected %zu", len, cut);
  std::vector<std::string_view> tokens;
  text::for_each_piece_token(std::string_view(buf.data(), cut),
                             [&](std::string_view tok) { tokens.push_back(tok); });
  if (n != static_cast<int>(tokens.size())) fuzz::fail("%d tokens, expected %zu", n, tokens.size());
  for (int k = 0; k < n && k < 5; ++k) {
    const int64_t want = text::token_value(tokens[k]);
    if (t[k] != want)
      fuzz::fail("token %d: %lld, expected %lld", k, static_cast<long long>(t[k]),
                 static_cast<long long>(want));
  }
  return 0;
}
