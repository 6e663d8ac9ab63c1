/*
 * Fills a Lines from a partition file and hands its lines back in the form the scoring workers
 * take. Values go into one array with offsets, while the few lines that need more than their
 * values get an entry in odd, which line looks up again.
 */
#include "python/src/inputs.h"

#include <sys/stat.h>

#include <cerrno>

#include "text/lines.h"
#include "text/messages.h"

namespace python {

pipeline::PartitionLine Lines::line(size_t i) const {
  pipeline::PartitionLine p;
  p.values = std::span<const int64_t>(values.data() + offsets[i], offsets[i + 1] - offsets[i]);
  // Line numbers count from 1, indexes from 0.
  p.line = static_cast<long>(i) + 1;
  p.size = static_cast<long>(p.values.size());
  if (!odd.empty()) {
    if (auto it = odd.find(i); it != odd.end()) {
      p.size = it->second.size;
      p.bad = it->second.bad;
      p.written = it->second.written;
    }
  }
  return p;
}

ReadError read_file(const std::string &path, Lines &lines) {
  lines = Lines();
  lines.label = "partfile " + path;
  text::LineReader in(path);
  if (in.open_error() != 0) {
    return {text::cannot_read("partitions", path, in.open_error()), in.open_error()};
  }
  struct stat st;
  // Opening a directory for reading can succeed, so it is caught here and reported as EISDIR.
  if (fstat(in.fd(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return {text::cannot_read("partitions", path, EISDIR), EISDIR};
  }
  pipeline::PartitionReader reader(in, lines.label);
  pipeline::PartitionLine p;
  while (reader.next(p)) {
    // Taken before the push to offsets, which raises size() by one.
    const size_t i = lines.size();
    lines.values.insert(lines.values.end(), p.values.begin(), p.values.end());
    lines.offsets.push_back(lines.values.size());
    if (!p.bad.empty() || !p.written.empty() || p.size != static_cast<long>(p.values.size())) {
      lines.odd[i] = {p.size, std::string(p.bad), std::string(p.written)};
    }
  }
  // On a failure partway, lines keeps what was read so far, so the caller must check the message.
  if (in.failed()) return {text::cannot_read("partitions", path, in.error()), 0};
  lines.ending = reader.ending();
  return {};
}

}  // namespace python
