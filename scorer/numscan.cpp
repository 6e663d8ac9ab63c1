#include "numscan.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {
// Characters kept in the buffer before a number is parsed, so that the common short number
// needs no refill in the middle.
constexpr size_t kLookahead = 32;
}  // namespace

NumberScanner::NumberScanner(FILE *fp, size_t block)
    : fp_(fp), block_(block < kLookahead ? kLookahead : block), buf_(block_ + 1) {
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

NumberScanner::Result NumberScanner::next(int &v, long &line) {
  const char *p = buf_.data() + pos_;
  auto sync = [&] { pos_ = static_cast<size_t>(p - buf_.data()); };
  auto reload = [&] {
    sync();
    bool got = refill();
    p = buf_.data() + pos_;
    return got;
  };
  // White space; the zero sentinel at the end of the data stops the loop like any other byte.
  for (;;) {
    while (is_c_space(*p)) {
      if (*p == '\n') ++line_;
      ++p;
    }
    if (p != end()) break;
    if (!reload()) return kEnd;
  }
  if (static_cast<size_t>(end() - p) < kLookahead && !eof_) reload();
  line = line_;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
    if (p == end()) reload();
  }
  if (*p < '0' || *p > '9') {
    sync();
    return kEnd;
  }
  constexpr uint64_t kCap = uint64_t{1} << 31;
  uint64_t value = 0;
  for (;;) {
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + static_cast<unsigned>(*p - '0');
      if (value > kCap) value = kCap + 1;  // beyond range either way; stays there
      ++p;
    }
    if (p != end() || !reload()) break;
  }
  sync();
  if (value > kCap || (!negative && value == kCap)) return kOverflow;
  v = negative ? static_cast<int>(-static_cast<int64_t>(value)) : static_cast<int>(value);
  return kNumber;
}
