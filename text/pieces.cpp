#include "text/pieces.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/numbers.h"
#include "text/tokens.h"

namespace text {

namespace {

bool digit(char c) {
  return c >= '0' && c <= '9';
}

// Number of set bits.
inline int bits(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// Number of trailing zero bits; 64 for 0.
inline int trailing_zeros(uint64_t x) {
  return x ? __builtin_ctzll(x) : 64;
}

// Bit masks of one piece of at most 64 characters: spaces, digits, line ends and zero bytes.
struct Classes {
  uint64_t space = 0, digit = 0, newline = 0, zero = 0;
};

// Classifies the first 32 bytes of w, or all 64 when len is above 32.
inline Classes classify(const char *w, size_t len) {
  Classes m;
  const int blocks = len <= 32 ? 2 : 4;
#ifdef __SSE2__
  for (int j = 0; j < blocks; ++j) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(w + 16 * j));
    const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
    const __m128i isd = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
    const __m128i iss = _mm_cmpeq_epi8(x, _mm_set1_epi8(' '));
    const __m128i isn = _mm_cmpeq_epi8(x, _mm_set1_epi8('\n'));
    const __m128i isz = _mm_cmpeq_epi8(x, _mm_setzero_si128());
    m.digit |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(isd))} << (16 * j);
    m.space |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(iss))} << (16 * j);
    m.newline |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(isn))} << (16 * j);
    m.zero |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(isz))} << (16 * j);
  }
#else
  for (int j = 0; j < 16 * blocks; ++j) {
    const auto c = static_cast<unsigned char>(w[j]);
    m.digit |= uint64_t{static_cast<unsigned>(c) - '0' < 10u} << j;
    m.space |= uint64_t{c == ' '} << j;
    m.newline |= uint64_t{c == '\n'} << j;
    m.zero |= uint64_t{c == 0} << j;
  }
#endif
  return m;
}

// A bit inside every run of more than 8 set bits (where 9 in a row begin); 0 when there is none.
inline uint64_t runs_over_8(uint64_t x) {
  const uint64_t two = x & (x >> 1), four = two & (two >> 2), eight = four & (four >> 4);
  return eight & (x >> 8);
}

}  // namespace

bool number_token(std::string_view t) {
  size_t i = 0, n = t.size();
  while (i < n && is_space(t[i])) ++i;
  if (i == n) return true;
  if (t[i] == '+' || t[i] == '-') ++i;
  const size_t digits = i;
  while (i < n && digit(t[i])) ++i;
  if (i == digits) return false;
  while (i < n && is_space(t[i])) ++i;
  return i == n;
}

// Cuts a depfile piece into tokens at spaces, as for_each_piece_token does, and gives the
// first five their values as token_value does; returns the number of tokens. The
// piece ends at its first zero byte, if any (len is lowered to it). A piece of at most 64
// characters (the common line) is classified at once into bit masks. The common piece holds
// only digits, spaces and its line end, in runs of at most 8 digits: its tokens are the digit
// runs (the last may carry the line end) and, after a space, the bare line end, worth 0; they
// are converted without a branch per token. Any other short piece converts token by token from
// the masks, through token_value where a token is not an optional sign and up to 8 digits. The
// 64 readable bytes behind the piece (LineReader::kPadding) make the whole words readable.
int piece_tokens(const char *w, size_t &len, int64_t t[5]) {
  TokenSpan bad;
  return piece_tokens(w, len, t, bad);
}

int piece_tokens(const char *w, size_t &len, int64_t t[5], TokenSpan &bad) {
  bad = TokenSpan{};
  // Notes the first token that is not a number.
  auto check = [&](size_t s, size_t e) {
    if (bad.len == 0 && !number_token(std::string_view(w + s, e - s))) bad = {s, e - s};
  };
  if (len - 1 < 64) {  // 1 to 64 characters (an empty piece wraps round to the long way)
    const Classes m = classify(w, len);
    uint64_t valid = len == 64 ? ~uint64_t{0} : (uint64_t{1} << len) - 1;
    const uint64_t dg0 = m.digit & valid;
    const uint64_t tok0 = ~m.space & valid;
    if ((tok0 & ~(dg0 | m.newline)) == 0 && !runs_over_8(dg0)) {
      uint64_t starts = tok0 & ~(tok0 << 1);
      const int k = bits(starts);
      // Past the last token the top bit of the piece stands in as a start: its slot gets a
      // value that is not used.
      const uint64_t last = uint64_t{1} << (len - 1);
      for (int j = 0; j < 5; ++j, starts &= starts - 1) {
        const int s = __builtin_ctzll(starts | last);
        const int n = __builtin_ctzll(~(dg0 >> s));  // 0 to 8 digits; 0 for the bare line end
        const auto v = static_cast<int64_t>(digits8(w + s, n + (n == 0)));
        t[j] = v & -static_cast<int64_t>(n != 0);
      }
      return k;
    }
    if (m.zero & valid) {
      len = static_cast<size_t>(__builtin_ctzll(m.zero & valid));
      valid = (uint64_t{1} << len) - 1;
    }
    const uint64_t dg = m.digit & valid;
    const uint64_t tok = ~m.space & valid;
    uint64_t starts = tok & ~(tok << 1);
    const int k = bits(starts);
    for (int j = 0; j < 5 && starts; ++j, starts &= starts - 1) {
      const int s = __builtin_ctzll(starts);
      check(static_cast<size_t>(s), static_cast<size_t>(s + trailing_zeros(~(tok >> s))));
      int q = s;
      const bool negative = w[q] == '-';
      q += negative || w[q] == '+';
      const int n = q < 64 ? trailing_zeros(~(dg >> q)) : 0;
      if (n >= 1 && n <= 8) {
        const auto v = static_cast<int64_t>(digits8(w + q, n));
        t[j] = negative ? -v : v;
      } else if (n == 0 && q == s && w[s] == '\n') {
        t[j] = 0;  // the bare newline that ends a line
      } else {
        const int end = s + trailing_zeros(~(tok >> s));
        t[j] = token_value(std::string_view(w + s, static_cast<size_t>(end - s)));
      }
    }
    return k;
  }
  // A long piece: token by token.
  if (const void *z = std::memchr(w, '\0', len)) {
    len = static_cast<size_t>(static_cast<const char *>(z) - w);
  }
  int k = 0;
  const char *p = w, *e = p + len;
  for (;;) {
    while (p < e && *p == ' ') ++p;
    if (p >= e) break;
    const char *s = p;
    while (p < e && *p != ' ') ++p;
    if (k < 5) {
      t[k] = token_value(std::string_view(s, static_cast<size_t>(p - s)));
      check(static_cast<size_t>(s - w), static_cast<size_t>(p - w));
    }
    ++k;
  }
  return k;
}

// A window of 64 characters is classified at once; its complete lines before the first
// character of no common line are then taken line by line from the masks, each token's value
// converted without a branch: the digits at its start (none for the bare line end, worth 0).
size_t common_lines(const char *p, size_t len, LineTokens *out, size_t max, size_t &used) {
  size_t n = 0, pos = 0;
  while (n < max && pos < len) {
    const char *w = p + pos;
    const Classes m = classify(w, 64);
    const size_t rest = len - pos;
    const uint64_t valid = rest >= 64 ? ~uint64_t{0} : (uint64_t{1} << rest) - 1;
    const uint64_t dg = m.digit & valid;
    uint64_t ends = m.newline & valid;
    const uint64_t stop = (~(m.digit | m.space | m.newline) & valid) | runs_over_8(dg);
    if (stop) ends &= (stop & (0 - stop)) - 1;  // the lines that end before the first stop
    if (ends == 0) break;
    // A token begins at a digit or line end that does not follow a digit.
    const uint64_t starts = (dg | m.newline) & ~(dg << 1);
    int begin = 0;  // of the current line in the window
    bool refused = false;
    for (; ends != 0 && n < max; ends &= ends - 1) {
      const int e = __builtin_ctzll(ends);
      uint64_t s = starts & ((uint64_t{2} << e) - (uint64_t{1} << begin));
      const int k = bits(s);
      if (k < 2 || k > 5) {
        refused = true;
        break;
      }
      LineTokens &o = out[n++];
      o.k = k;
      const uint64_t last = uint64_t{1} << e;  // stands in for the tokens past the last
      for (int j = 0; j < 4; ++j, s &= s - 1) {
        const int at = __builtin_ctzll(s | last);
        const int digits = __builtin_ctzll(~(dg >> at));  // 0 at the line end
        const auto v = static_cast<int32_t>(digits8(w + at, digits + (digits == 0)));
        o.t[j] = v & -static_cast<int32_t>(digits != 0);
      }
      begin = e + 1;
    }
    pos += static_cast<size_t>(begin);
    if (refused) break;
  }
  used = pos;
  return n;
}

}  // namespace text
