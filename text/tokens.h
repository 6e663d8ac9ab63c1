// Tokens of a text line: the C white-space test, the splitter at any white space, and the
// reader of whole-number tokens. Everything works on views into the caller's line: no token is
// copied or allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace text {

// The white space of the C locale's isspace: space, tab, line feed, vertical tab, form feed and
// carriage return.
constexpr bool is_space(char c) noexcept {
  const auto u = static_cast<unsigned char>(c);
  constexpr uint64_t kMask = (uint64_t{1} << ' ') | (uint64_t{1} << '\t') | (uint64_t{1} << '\n') |
                             (uint64_t{1} << '\v') | (uint64_t{1} << '\f') | (uint64_t{1} << '\r');
  return u <= ' ' && ((kMask >> u) & 1) != 0;
}

// The token of line that begins at or after pos, pos moved past it; empty when only white
// space is left. Runs of white space give no empty tokens.
inline std::string_view next_token(std::string_view line, size_t &pos) noexcept {
  const size_t n = line.size();
  size_t i = pos;
  while (i < n && is_space(line[i])) ++i;
  size_t j = i;
  while (j < n && !is_space(line[j])) ++j;
  pos = j;
  return line.substr(i, j - i);
}

// Calls f(token) for every token of line, in order.
template <class F>
void for_each_token(std::string_view line, F &&f) {
  size_t pos = 0;
  for (;;) {
    const std::string_view t = next_token(line, pos);
    if (t.empty()) return;
    f(t);
  }
}

// What a token is as a whole number.
enum class Whole {
  kNumber,      // an optional sign and decimal digits, in the range of int64_t
  kOutOfRange,  // the same form, beyond that range (the value is saturated)
  kNotNumber,   // anything else: no digit, or another character anywhere
};

// Reads token as a whole number: an optional "+" or "-" and one or more decimal digits, nothing
// else. value gets the number, saturated to the int64_t range when it lies beyond it, or 0 when
// the token is not a whole number.
inline Whole read_whole(std::string_view token, int64_t &value) noexcept {
  value = 0;
  const size_t n = token.size();
  if (n == 0) return Whole::kNotNumber;
  size_t i = 0;
  const bool negative = token[0] == '-';
  if (token[0] == '-' || token[0] == '+') i = 1;
  if (i == n) return Whole::kNotNumber;
  uint64_t v = 0;
  // Up to 18 digits cannot pass the range: the plain loop, without a test per digit.
  const size_t fast = n - i <= 18 ? n : i + 18;
  for (; i < fast; ++i) {
    const auto d = static_cast<unsigned>(static_cast<unsigned char>(token[i]) - '0');
    if (d > 9) return Whole::kNotNumber;
    v = v * 10 + d;
  }
  bool over = false;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; i < n; ++i) {
    const auto d = static_cast<unsigned>(static_cast<unsigned char>(token[i]) - '0');
    if (d > 9) return Whole::kNotNumber;
    if (!over && v > (limit - d) / 10) over = true;
    if (!over) v = v * 10 + d;
  }
  if (over) v = limit;
  value = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return over ? Whole::kOutOfRange : Whole::kNumber;
}

}  // namespace text
