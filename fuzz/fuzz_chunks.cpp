// partscore-parallel's cutter against a plain form of its rules. The first byte sets the chunk
// size (1 to 64 bytes), the second how many bytes each read gives (1 to 16); the rest is the
// partition file. The plain form: lines end at '\n' (the last one may not); the first line
// whose first character after white space is 'A' ends the partitions; a chunk ends at the first
// line end once it holds the size; the whole input is read for its checksum.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "parallel/chunks.h"
#include "text/tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const uint64_t chunk = 1 + data[0] % 64;
  const size_t step = 1 + data[1] % 16;
  const std::string text(reinterpret_cast<const char *>(data) + 2, size - 2);

  // The plain form.
  std::vector<std::string> want;
  std::vector<long> want_lines;
  long stop_line = 0, line = 1;
  bool text_after = false;
  std::string current;
  long current_lines = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t nl = text.find('\n', at);
    const size_t end = nl == std::string::npos ? text.size() : nl + 1;
    const std::string l = text.substr(at, end - at);
    size_t first = 0;
    while (first < l.size() && l[first] != '\n' && text::is_space(l[first])) ++first;
    if (first < l.size() && l[first] == 'A') {
      stop_line = line;
      text_after = std::any_of(text.begin() + static_cast<long>(end), text.end(),
                               [](char c) { return !text::is_space(c); });
      break;
    }
    current += l;
    ++current_lines;
    if (nl != std::string::npos && current.size() >= chunk) {
      want.push_back(current);
      want_lines.push_back(current_lines);
      current.clear();
      current_lines = 0;
    }
    ++line;
    at = end;
  }
  if (!current.empty()) {
    want.push_back(current);
    want_lines.push_back(current_lines);
  }

  size_t at = 0;
  std::vector<std::string> got;
  parallel::Cut cut;
  const bool ok = parallel::split(
      [&](char *buf, size_t n) {
        const size_t m = std::min({n, step, text.size() - at});
        std::memcpy(buf, text.data() + at, m);
        at += m;
        return static_cast<long>(m);
      },
      chunk, cut,
      [&](size_t k, const char *p, size_t n) {
        if (k != got.size() + 1 && k != got.size()) fuzz::fail("chunk %zu out of order", k);
        if (k > got.size()) got.emplace_back();
        got[k - 1].append(p, n);
        return true;
      });
  if (!ok) fuzz::fail("split failed");
  if (got != want) fuzz::fail("the chunks differ (%zu, want %zu)", got.size(), want.size());
  if (cut.chunks.size() != want.size()) fuzz::fail("the list of chunks differs");
  if (cut.stop_line != stop_line || cut.text_after != text_after) {
    fuzz::fail("stop %ld/%d, want %ld/%d", cut.stop_line, cut.text_after, stop_line, text_after);
  }
  long first_line = 1;
  uint64_t offset = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    const parallel::Chunk &c = cut.chunks[i];
    parallel::Checksum sum;
    sum.add(want[i].data(), want[i].size());
    if (c.offset != offset || c.length != want[i].size() || c.first_line != first_line ||
        c.lines != want_lines[i] || c.checksum != sum.text()) {
      fuzz::fail("chunk %zu: offset, length, lines or checksum differ", i + 1);
    }
    offset += c.length;
    first_line += c.lines;
  }
  parallel::Checksum whole;
  whole.add(text.data(), text.size());
  if (cut.checksum != whole.text()) fuzz::fail("the checksum of the input differs");
  return 0;
}
