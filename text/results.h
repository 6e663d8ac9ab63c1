// What the result files of the programs say, for the programs that write them and the ones that
// read them, and the line that ends a partition file.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "text/tokens.h"

namespace text {

// The best total of a partition for which no complete derivation was found: scorecomplexity's
// starting value of the best total, written unchanged.
inline constexpr int kNoDerivation = 999999;

namespace detail {
constexpr size_t digit_count(int v) {
  size_t n = 0;
  for (; v > 0; v /= 10) ++n;
  return n;
}
// The decimal digits of a positive constant.
template <int N>
constexpr std::array<char, digit_count(N)> digits() {
  std::array<char, digit_count(N)> a{};
  int v = N;
  for (size_t i = a.size(); i-- > 0; v /= 10) a[i] = static_cast<char>('0' + v % 10);
  return a;
}
inline constexpr auto kNoDerivationDigits = digits<kNoDerivation>();
}  // namespace detail

// kNoDerivation as a result line writes it.
inline constexpr std::string_view kNoDerivationText{detail::kNoDerivationDigits.data(),
                                                    detail::kNoDerivationDigits.size()};

// A partition file ends at the line whose first token begins with "A": that line and every line
// after it are not partitions. line is the line, or its text from any point of its leading white
// space on (the first other character alone will do).
constexpr bool ends_partitions(std::string_view line) noexcept {
  size_t i = 0;
  while (i < line.size() && is_space(line[i])) ++i;
  return i < line.size() && line[i] == 'A';
}

}  // namespace text
