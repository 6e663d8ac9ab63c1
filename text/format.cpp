/*
 * Formats into a stack buffer, and a second time into the string itself when that is too small.
 */
#include "text/format.h"

#include <cstdarg>
#include <cstdio>

namespace text {

void appendf(std::string &s, const char *fmt, ...) {
  va_list ap, again;
  va_start(ap, fmt);
  va_copy(again, ap);
  char buf[256];
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n > 0 && static_cast<size_t>(n) < sizeof buf) {
    s.append(buf, static_cast<size_t>(n));
  } else if (n > 0) {
    const size_t at = s.size();
    // The extra byte holds vsnprintf's terminator; n = 300 grows s by 301, and the last resize
    // drops one.
    s.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(s.data() + at, static_cast<size_t>(n) + 1, fmt, again);
    s.resize(at + static_cast<size_t>(n));
  }
  va_end(again);
}

}  // namespace text
