#include "text/numbers.h"

#include <climits>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/tokens.h"

namespace text {

namespace {

inline unsigned digit(char c) {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

}  // namespace

int64_t token_value(std::string_view token) {
  size_t i = 0, n = token.size();
  while (i < n && is_space(token[i])) ++i;
  bool negative = false;
  if (i < n && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  uint64_t v = 0;
  constexpr uint64_t limit = uint64_t{std::numeric_limits<int64_t>::max()};
  for (; i < n && token[i] >= '0' && token[i] <= '9'; ++i) {
    const uint64_t d = static_cast<uint64_t>(token[i] - '0');
    // Tested before the step: v * 10 itself can pass 2^64 and wrap to a small value.
    if (v > (limit - d) / 10) {
      v = limit;
      while (i < n && token[i] >= '0' && token[i] <= '9') ++i;
      break;
    }
    v = v * 10 + d;
  }
  int64_t s = static_cast<int64_t>(v);
  return negative ? -s : s;
}

NumberScanner::NumberScanner(const char *data, size_t len) : data_(data), end_(len) {}

// The reading ends at the word at pos: keep where it is and how it begins.
void NumberScanner::stop_at(size_t pos) {
  status_ = kEnd;
  stopped_ = true;
  stop_offset_ = pos;
  size_t n = 0;
  while (n < kStopText && pos + n < end_ && !is_space(data_[pos + n])) ++n;
  stop_text_.assign(data_ + pos, n);
}

// One number, the careful way (near the end of the text, or a long one): the zero byte after
// the text ends every run of digits or white space. False when the reading ends; status_ tells
// why.
bool NumberScanner::one_slow(int &v) {
  while (is_space(data_[pos_])) ++pos_;
  if (pos_ >= end_) {
    status_ = kEnd;
    return false;
  }
  const size_t word = pos_;
  bool negative = false;
  if (data_[pos_] == '+' || data_[pos_] == '-') negative = data_[pos_++] == '-';
  if (pos_ >= end_ || digit(data_[pos_]) >= 10) {
    stop_at(word);
    return false;
  }
  constexpr uint64_t kCap = uint64_t{1} << 31;
  uint64_t value = 0;
  for (; pos_ < end_ && digit(data_[pos_]) < 10; ++pos_) {
    value = value * 10 + digit(data_[pos_]);
    if (value > kCap) value = kCap + 1;  // beyond the range either way; stays there
  }
  if (value > kCap || (!negative && value == kCap)) {
    status_ = kOverflow;
    return false;
  }
  v = negative ? static_cast<int>(-static_cast<int64_t>(value)) : static_cast<int>(value);
  return true;
}

namespace {

// Bit masks over 64 bytes: digits, white space, signs and minus signs.
struct Masks {
  uint64_t digit = 0, space = 0, sign = 0, minus = 0;
};

inline Masks classify(const char *q) {
  Masks m;
#ifdef __SSE2__
  for (int k = 0; k < 4; ++k) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 16 * k));
    const __m128i t = _mm_sub_epi8(x, _mm_set1_epi8('0'));
    const __m128i dg = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t);
    const __m128i u = _mm_sub_epi8(x, _mm_set1_epi8('\t'));  // \t \n \v \f \r are 9..13
    const __m128i sp = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(u, _mm_set1_epi8(4)), u),
                                    _mm_cmpeq_epi8(x, _mm_set1_epi8(' ')));
    const __m128i mi = _mm_cmpeq_epi8(x, _mm_set1_epi8('-'));
    const __m128i sg = _mm_or_si128(mi, _mm_cmpeq_epi8(x, _mm_set1_epi8('+')));
    const int shift = 16 * k;
    m.digit |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(dg))} << shift;
    m.space |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(sp))} << shift;
    m.sign |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(sg))} << shift;
    m.minus |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(mi))} << shift;
  }
#else
  for (int i = 0; i < 64; ++i) {
    const uint64_t bit = uint64_t{1} << i;
    if (digit(q[i]) < 10) m.digit |= bit;
    if (is_space(q[i])) m.space |= bit;
    if (q[i] == '-' || q[i] == '+') m.sign |= bit;
    if (q[i] == '-') m.minus |= bit;
  }
#endif
  return m;
}

}  // namespace

size_t NumberScanner::take(int *out, size_t max) {
  size_t n = 0;
  if (status_ != kNumber) return 0;
  const char *base = data_;
  const char *p = base + pos_;
  constexpr uint64_t kCap = (uint64_t{1} << 31) + 1;  // beyond the range of either sign
  while (n < max) {
    if (end() - p >= kWindow + 16) {
      // A window of 64 bytes, classified at once; p is never inside a number or after its
      // sign. Numbers that end in the window are converted; one that runs past its end starts
      // the next window.
      const Masks m = classify(p);
      const uint64_t next_digit = digit(p[kWindow]) < 10;
      const uint64_t follows = (m.digit >> 1) | (next_digit << 63);  // next byte is a digit
      const uint64_t bad = ~(m.digit | m.space | (m.sign & follows));
      const uint64_t before_bad = bad ? (uint64_t{1} << __builtin_ctzll(bad)) - 1 : ~uint64_t{0};
      uint64_t starts = m.digit & ~(m.digit << 1) & before_bad;
      uint64_t ends = m.digit & ~follows;
      const char *next = p + kWindow - ((m.sign >> 63) & next_digit);
      bool full = false, overflow = false;
      while (starts) {
        const int s = __builtin_ctzll(starts);
        if (!ends) {  // runs past the window
          next = p + s - (s > 0 && ((m.sign >> (s - 1)) & 1));
          break;
        }
        const int e = __builtin_ctzll(ends);
        const int len = e - s + 1;
        const auto negative = static_cast<int>(((m.minus << 1) >> s) & 1);  // a minus before
        if (len <= 8) {
          // Below 10^8: within the range whatever the sign, negated without a branch.
          const auto value = static_cast<int>(digits8(p + s, len));
          out[n++] = (value ^ -negative) + negative;
        } else {
          uint64_t value = 0;
          for (int i = s; i <= e; ++i) {
            value = value * 10 + digit(p[i]);
            value = value > kCap ? kCap : value;
          }
          if (value > (negative ? uint64_t{1} << 31 : uint64_t{INT_MAX})) {
            overflow = true;
            break;
          }
          out[n++] =
              negative ? static_cast<int>(-static_cast<int64_t>(value)) : static_cast<int>(value);
        }
        starts &= starts - 1;
        ends &= ends - 1;
        if (n == max) {
          next = p + e + 1;
          full = true;
          break;
        }
      }
      if (overflow) {
        status_ = kOverflow;
        break;
      }
      if (full) {
        p = next;
        break;
      }
      if (bad) {
        stop_at(static_cast<size_t>(p - base) + static_cast<size_t>(__builtin_ctzll(bad)));
        break;
      }
      if (next != p) {
        p = next;
        continue;
      }
      // A number as long as the window: the careful way below.
    }
    // Near the end of the buffer, or a long number: one number the careful way.
    while (is_space(*p)) ++p;
    pos_ = static_cast<size_t>(p - base);
    if (!one_slow(out[n])) break;
    ++n;
    p = base + pos_;
  }
  if (status_ == kNumber) pos_ = static_cast<size_t>(p - base);
  count_ += n;
  return n;
}

bool NumberLine::walk(const char *p, size_t n) {
  for (const char *end = p + n; p < end && !found_; ++p) {
    const char c = *p;
    if (in_number_ && digit(c) < 10) continue;
    in_number_ = false;
    if (is_space(c)) {
      line_ += c == '\n';
    } else if (k_ == index_ || (c != '+' && c != '-' && digit(c) >= 10)) {
      // Text that is not a number ends the reading: every later number would begin there.
      found_ = true;
    } else {
      ++k_;
      in_number_ = true;
    }
  }
  return found_;
}

long line_of_number(FILE *fp, uint64_t index) {
  if (std::fseek(fp, 0, SEEK_SET) != 0) return 0;
  NumberLine at(index);
  char buf[1 << 16];
  for (size_t got; (got = std::fread(buf, 1, sizeof buf, fp)) > 0;) {
    if (at.walk(buf, got)) break;
  }
  return at.line();
}

long line_of_offset(FILE *fp, uint64_t offset) {
  if (std::fseek(fp, 0, SEEK_SET) != 0) return 0;
  long line = 1;
  char buf[1 << 16];
  while (offset > 0) {
    const size_t want = offset < sizeof buf ? static_cast<size_t>(offset) : sizeof buf;
    const size_t got = std::fread(buf, 1, want, fp);
    if (got == 0) break;
    for (size_t i = 0; i < got; ++i) line += buf[i] == '\n';
    offset -= got;
  }
  return line;
}

}  // namespace text
