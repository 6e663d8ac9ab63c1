// The fast depfile tokenizer against the plain one: the same number of tokens, the same values
// of the first five, and the piece cut at its first zero byte. A piece is what the cut of the
// tables gives: at most 799 characters, ending at its first newline if it has one. And the whole
// input as a run of lines: the common lines read many at once give what their pieces give.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "text/lines.h"
#include "text/numbers.h"
#include "text/piececut.h"
#include "text/pieces.h"

namespace {

// What a run of lines gives: the tokens of a line of the common form, or a piece of any other.
struct Event {
  bool common;
  uint32_t line;
  std::string piece;
  bool long_line;
  int k;
  std::vector<int64_t> values;  // of the first four tokens
  bool operator==(const Event &) const = default;
};

// Whether a piece that begins a line is a line of the common form (see text::common_lines).
bool common_form(std::string_view piece, int k) {
  if (piece.size() > 64 || piece.empty() || piece.back() != '\n' || k < 2 || k > 5) return false;
  int run = 0;
  for (char c : piece) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit && c != ' ' && c != '\n') return false;
    run = digit ? run + 1 : 0;
    if (run > 8) return false;
  }
  return true;
}

// The input as a run of lines read with for_each_line, against its pieces with their tokens.
void check_lines(const uint8_t *data, size_t size) {
  std::vector<char> buf(data, data + size);
  buf.resize(size + text::LineReader::kPadding, '7');  // a value taken from it would show
  std::vector<Event> want, got;
  bool line_start = true;
  const uint32_t want_lines = text::for_each_piece(
      buf.data(), size, [&](const char *d, size_t n, uint32_t line, bool long_line) {
        size_t len = n;
        int64_t t[5] = {};
        const int k = text::piece_tokens(d, len, t);
        const std::string_view piece(d, n);
        if (line_start && common_form(piece, k)) {
          want.push_back({true, line, {}, false, k, std::vector<int64_t>(t, t + std::min(k, 4))});
        } else {
          want.push_back({false, line, std::string(piece), long_line, 0, {}});
        }
        line_start = d[n - 1] == '\n';
        return true;
      });
  const uint32_t got_lines = text::for_each_line(
      buf.data(), size,
      [&](const text::LineTokens &l, uint32_t line) {
        got.push_back(
            {true, line, {}, false, l.k, std::vector<int64_t>(l.t, l.t + std::min(l.k, 4))});
        for (int j = l.k; j < 4; ++j) {
          if (l.t[j] != 0) fuzz::fail("line %u: value %d past the last token", line, l.t[j]);
        }
        return true;
      },
      [&](const char *d, size_t n, uint32_t line, bool long_line) {
        got.push_back({false, line, std::string(d, n), long_line, 0, {}});
        return true;
      });
  if (got_lines != want_lines) fuzz::fail("%u lines, expected %u", got_lines, want_lines);
  if (got.size() != want.size())
    fuzz::fail("%zu lines and pieces, expected %zu", got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    if (!(got[i] == want[i])) fuzz::fail("entry %zu (line %u) differs", i, want[i].line);
  }
}

}  // namespace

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
  check_lines(data, size);
  return 0;
}
