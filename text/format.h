// printf-formatted text appended to a string, for result lines and progress text.
#pragma once

#include <string>

namespace text {

// Appends printf-formatted text to s, however long it is.
void appendf(std::string &s, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

}  // namespace text
