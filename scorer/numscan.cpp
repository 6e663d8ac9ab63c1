#include "numscan.h"

#include <array>
#include <climits>
#include <cstring>

namespace {

constexpr std::array<bool, 256> kSpace = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[c] = true;
  return t;
}();

inline bool space(char c) {
  return kSpace[static_cast<unsigned char>(c)];
}
inline unsigned digit(char c) {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

}  // namespace

NumberScanner::NumberScanner(FILE *fp, size_t block)
    : fp_(fp), block_(block < 2 * kFast ? 2 * kFast : block), buf_(block_ + 1) {
  buf_[0] = '\0';
}

// Keeps the unread rest, reads the next block behind it and puts a zero sentinel at the end.
bool NumberScanner::refill() {
  if (eof_) return false;
  size_t rest = end_ - pos_;
  std::memmove(buf_.data(), buf_.data() + pos_, rest);
  pos_ = 0;
  end_ = rest;
  size_t got = std::fread(buf_.data() + end_, 1, block_ - end_, fp_);
  end_ += got;
  buf_[end_] = '\0';
  if (got == 0) eof_ = true;
  return got > 0;
}

// One number near the end of the buffer, refilling as needed. False when the reading ends;
// status_ tells why.
bool NumberScanner::one_slow(int &v) {
  for (;;) {
    while (space(buf_[pos_])) ++pos_;
    if (pos_ != end_) break;
    if (!refill()) {
      status_ = kEnd;
      return false;
    }
  }
  if (end_ - pos_ < kFast && !eof_) refill();
  bool negative = false;
  if (buf_[pos_] == '+' || buf_[pos_] == '-') {
    negative = buf_[pos_++] == '-';
    if (pos_ == end_) refill();
  }
  if (digit(buf_[pos_]) >= 10) {
    status_ = kEnd;
    return false;
  }
  constexpr uint64_t kCap = uint64_t{1} << 31;
  uint64_t value = 0;
  for (;;) {
    while (digit(buf_[pos_]) < 10) {
      value = value * 10 + digit(buf_[pos_]);
      if (value > kCap) value = kCap + 1;  // beyond the range either way; stays there
      ++pos_;
    }
    if (pos_ != end_ || !refill()) break;
  }
  if (value > kCap || (!negative && value == kCap)) {
    status_ = kOverflow;
    return false;
  }
  v = negative ? static_cast<int>(-static_cast<int64_t>(value)) : static_cast<int>(value);
  return true;
}

size_t NumberScanner::take(int *out, size_t max) {
  size_t n = 0;
  if (status_ != kNumber) return 0;
  const char *base = buf_.data();
  const char *p = base + pos_;
  while (n < max) {
    // White space stops at the zero sentinel behind the data, like at any other byte.
    while (space(*p)) ++p;
    if (static_cast<size_t>(end() - p) < kFast) {
      // Near the end of the buffer, or a long number: the careful way.
      pos_ = static_cast<size_t>(p - base);
      if (!one_slow(out[n])) break;
      ++n;
      p = base + pos_;
      continue;
    }
    const char *start = p;
    const bool negative = *p == '-';
    p += negative || *p == '+';
    unsigned d = digit(*p);
    if (d >= 10) {
      status_ = kEnd;
      break;
    }
    uint64_t value;
    const int len = leading_digits8(p, value);
    p += len;
    if (len == 8 && digit(*p) < 10) {  // nine digits or more: the careful way
      pos_ = static_cast<size_t>(start - base);
      if (!one_slow(out[n])) break;
      ++n;
      p = base + pos_;
      continue;
    }
    if (value > (negative ? uint64_t{1} << 31 : uint64_t{INT_MAX})) {
      status_ = kOverflow;
      break;
    }
    out[n++] = negative ? static_cast<int>(-static_cast<int64_t>(value)) : static_cast<int>(value);
  }
  if (status_ == kNumber) pos_ = static_cast<size_t>(p - base);
  count_ += n;
  return n;
}

long line_of_number(FILE *fp, uint64_t index) {
  if (std::fseek(fp, 0, SEEK_SET) != 0) return 0;
  long line = 1;
  int ch = std::fgetc(fp);
  for (uint64_t k = 0;; ++k) {
    for (; ch != EOF && space(static_cast<char>(ch)); ch = std::fgetc(fp)) line += ch == '\n';
    if (ch == EOF || k == index) return line;
    if (ch == '+' || ch == '-') ch = std::fgetc(fp);
    while (ch != EOF && digit(static_cast<char>(ch)) < 10) ch = std::fgetc(fp);
  }
}
