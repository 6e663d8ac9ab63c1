// The fast number reader of the integer tables against "%d" conversions: the same numbers, and
// the reading ends where the conversions end (a number beyond the 32-bit range is reported).
// The first byte of the input chooses how many numbers each call takes.
#include <climits>
#include <cstdio>
#include <vector>

#include "harness.h"
#include "text/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const size_t per_call = 1 + (data[0] % 16) * 3;
  const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
  fuzz::MemFile slow(text);
  // The text as a block of the line reader gives it: 64 zero bytes after it.
  std::vector<char> block(text.begin(), text.end());
  block.resize(text.size() + 64, '\0');

  text::NumberScanner scanner(block.data(), text.size());
  std::vector<int> got(per_call);
  size_t have = 0, used = 0;  // numbers in got, numbers of got compared
  uint64_t index = 0;
  for (;; ++index) {
    long long want;
    const bool number = fscanf(slow.fp(), "%lld", &want) == 1;
    if (used == have && scanner.status() == text::NumberScanner::kNumber) {
      have = scanner.take(got.data(), per_call);
      used = 0;
    }
    if (used < have) {
      if (!number)
        fuzz::fail("number %llu: %d read where the conversions end",
                   static_cast<unsigned long long>(index), got[used]);
      if (want < INT_MIN || want > INT_MAX)
        fuzz::fail("number %llu: %d read for %lld, beyond the range",
                   static_cast<unsigned long long>(index), got[used], want);
      if (got[used] != want)
        fuzz::fail("number %llu: %d read, %lld expected", static_cast<unsigned long long>(index),
                   got[used], want);
      ++used;
      continue;
    }
    // The reader has ended: so must the conversions, or the number is out of range.
    if (scanner.status() == text::NumberScanner::kOverflow) {
      if (!number || (want >= INT_MIN && want <= INT_MAX))
        fuzz::fail("number %llu: overflow reported", static_cast<unsigned long long>(index));
      if (scanner.count() != index)
        fuzz::fail("count %llu after overflow at %llu",
                   static_cast<unsigned long long>(scanner.count()),
                   static_cast<unsigned long long>(index));
    } else if (number) {
      fuzz::fail("number %llu (%lld) not read", static_cast<unsigned long long>(index), want);
    } else if (scanner.count() != index) {
      fuzz::fail("count %llu, %llu numbers read", static_cast<unsigned long long>(scanner.count()),
                 static_cast<unsigned long long>(index));
    }
    break;
  }
  return 0;
}
