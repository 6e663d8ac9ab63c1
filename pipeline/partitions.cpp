/*
 * Cuts each line into tokens in one pass, with a fast path for short runs of digits and
 * text::read_whole for the rest. Values and written forms gather in the reader's own buffers,
 * which a PartitionLine only views, so the next call of next() overwrites them.
 */
#include "pipeline/partitions.h"

#include "text/messages.h"
#include "text/results.h"
#include "text/tokens.h"

namespace pipeline {

std::string PartitionLine::number(size_t i) const {
  if (written.empty()) return std::to_string(values[i]);
  size_t pos = 0;
  std::string_view t;
  // written has one token for each entry of values, so token i is the text of values[i].
  for (size_t k = 0; k <= i; ++k) t = text::next_token(written, pos);
  return std::string(t);
}

namespace {

// Whether a whole-number token other than 0 differs from the plain decimal form of its value.
bool unusual(std::string_view t, text::Whole w) {
  // A leading zero is looked for behind the sign: -07 and +7 are unusual, -7 is not.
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
  p.zeros = 0;
  p.bad = {};
  bool plain = true;
  const char *s = line.data();
  const size_t n = line.size();
  size_t i = 0;
  for (bool first = true;; first = false) {
    while (i < n && text::is_space(s[i])) ++i;
    if (i == n) break;
    const size_t start = i;
    // The common token, up to 18 digits and nothing else, is cut and read in one pass.
    uint64_t digits = 0;
    // Eighteen digits stay below 10^18 and so fit int64_t; a longer token is left unfinished here
    // and read again by read_whole.
    for (; i < n && i - start < 18; ++i) {
      const auto d = static_cast<unsigned>(static_cast<unsigned char>(s[i]) - '0');
      if (d > 9) break;
      digits = digits * 10 + d;
    }
    if (i > start && (i == n || text::is_space(s[i]))) {
      // A token such as 000 ends here, before the test for a leading zero, since values leaves it
      // out.
      if (digits == 0) {
        ++p.zeros;
        continue;
      }
      ++p.size;
      values_.push_back(static_cast<int64_t>(digits));
      if (s[start] == '0') plain = false;
      continue;
    }
    while (i < n && !text::is_space(s[i])) ++i;
    const std::string_view t(s + start, i - start);
    if (first && text::ends_partitions(t)) {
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
    if (v == 0) {
      ++p.zeros;
      continue;
    }
    ++p.size;
    values_.push_back(v);
    if (plain && unusual(t, w)) plain = false;
  }
  if (!plain) {
    // Rare: the tokens as written, for messages that must show them so.
    size_t pos = 0;
    for (std::string_view t; !(t = text::next_token(line, pos)).empty();) {
      int64_t v;
      if (text::read_whole(t, v) != text::Whole::kNotNumber && v != 0) written_.append(t) += ' ';
    }
  }
  // The views are taken last because push_back and append can move the buffers.
  p.values = values_;
  p.written = written_;
  return true;
}

}  // namespace pipeline
