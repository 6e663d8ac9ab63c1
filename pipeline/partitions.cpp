#include "partitions.h"

#include "messages.h"
#include "tokens.h"

namespace pipeline {

std::string PartitionLine::number(size_t i) const {
  if (written.empty()) return std::to_string(values[i]);
  size_t pos = 0;
  std::string_view t;
  for (size_t k = 0; k <= i; ++k) t = text::next_token(written, pos);
  return std::string(t);
}

namespace {

// Whether a whole-number token other than 0 differs from the plain decimal form of its value.
bool unusual(std::string_view t, text::Whole w) {
  const size_t digits = t[0] == '+' || t[0] == '-' ? 1 : 0;
  return w == text::Whole::kOutOfRange || t[0] == '+' || t[digits] == '0';
}

}  // namespace

bool PartitionReader::next(PartitionLine &p) {
  std::string_view line;
  if (!lines_.next(line)) return false;
  values_.clear();
  written_.clear();
  p.line = lines_.line();
  p.size = 0;
  p.bad = {};
  bool plain = true;
  size_t pos = 0;
  for (bool first = true;; first = false) {
    const std::string_view t = text::next_token(line, pos);
    if (t.empty()) break;
    if (first && t[0] == 'A') {
      if (!lines_.rest_is_blank()) ending_ = text::a_line_ends(label_, p.line);
      return false;
    }
    int64_t v;
    const text::Whole w = text::read_whole(t, v);
    if (w == text::Whole::kNotNumber) {
      ++p.size;
      if (p.bad.empty()) p.bad = t;
      continue;
    }
    if (v == 0) continue;
    ++p.size;
    values_.push_back(v);
    if (plain && unusual(t, w)) plain = false;
  }
  if (!plain) {
    // Rare: the tokens as written, for messages that must show them so.
    pos = 0;
    for (std::string_view t; !(t = text::next_token(line, pos)).empty();) {
      int64_t v;
      if (text::read_whole(t, v) != text::Whole::kNotNumber && v != 0) written_.append(t) += ' ';
    }
  }
  p.values = values_;
  p.written = written_;
  return true;
}

}  // namespace pipeline
