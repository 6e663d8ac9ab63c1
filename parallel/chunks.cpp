#include "chunks.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "lines.h"
#include "tokens.h"

namespace chunks {

namespace {

// The test of the partition reader: the first token of the line begins with 'A'.
bool stops_run(std::string_view line) {
  size_t pos = 0;
  const std::string_view first = text::next_token(line, pos);
  return !first.empty() && first[0] == 'A';
}

template <class T>
bool parse_number(std::string_view text, T &value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Splits s at tabs into at most n fields (the last keeps its tabs).
std::vector<std::string_view> fields(std::string_view s, size_t n) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < n) {
    size_t tab = s.find('\t');
    if (tab == std::string_view::npos) break;
    out.push_back(s.substr(0, tab));
    s.remove_prefix(tab + 1);
  }
  out.push_back(s);
  return out;
}

// If s begins with label, an optional ':' and " line <digits>", gives the position and length
// of the number.
bool line_number_after(std::string_view s, std::string_view label, size_t &at, size_t &len) {
  if (s.substr(0, label.size()) != label) return false;
  size_t i = label.size();
  if (i < s.size() && s[i] == ':') ++i;
  constexpr std::string_view kLine = " line ";
  if (s.substr(i, kLine.size()) != kLine) return false;
  i += kLine.size();
  size_t j = i;
  while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
  if (j == i) return false;
  at = i;
  len = j - i;
  return true;
}

}  // namespace

Stop find_stop(int fd) {
  // The bytes as stored: the chunks are cut from them.
  text::LineReader reader(fd, text::Gzip::kAsIs);
  Stop stop;
  std::string_view line;
  while (reader.next(line)) {
    if (stops_run(line)) {
      stop.line = reader.line();
      stop.text_after = !reader.rest_is_blank();
      return stop;
    }
    stop.bytes = reader.consumed();
  }
  return stop;
}

uint64_t cut_offset(FILE *fp) {
  return find_stop(fileno(fp)).bytes;
}

bool parse_refused_summary(std::string_view line, RefusedSummary &out) {
  constexpr std::string_view kEnd = "); see the messages above\n", kOf = " of ",
                             kRefused = " lines refused (scored ";
  if (line.size() < kEnd.size() || line.substr(line.size() - kEnd.size()) != kEnd) return false;
  line.remove_suffix(kEnd.size());
  const size_t colon = line.find(": ");
  if (colon == std::string_view::npos) return false;
  out.program = std::string(line.substr(0, colon));
  std::string_view rest = line.substr(colon + 2);
  const size_t of = rest.find(kOf), refused = rest.find(kRefused);
  if (of == std::string_view::npos || refused == std::string_view::npos || refused < of) {
    return false;
  }
  if (!parse_number(rest.substr(0, of), out.refused) ||
      !parse_number(rest.substr(of + kOf.size(), refused - of - kOf.size()), out.lines)) {
    return false;
  }
  out.result = std::string(rest.substr(refused + kRefused.size()));
  return true;
}

std::optional<uint64_t> parse_size(std::string_view text) {
  uint64_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'k':
        unit = 1000;
        break;
      case 'm':
        unit = 1000 * 1000;
        break;
      case 'g':
        unit = 1000 * 1000 * 1000;
        break;
      case 'K':
        unit = 1024;
        break;
      case 'M':
        unit = 1024 * 1024;
        break;
      case 'G':
        unit = 1024 * 1024 * 1024;
        break;
      default:
        break;
    }
    if (unit != 1) text.remove_suffix(1);
  }
  uint64_t n;
  if (text.empty() || text.front() < '0' || text.front() > '9' || !parse_number(text, n) ||
      n == 0 || n > (uint64_t{1} << 50) / unit) {
    return std::nullopt;
  }
  return n * unit;
}

bool split(FILE *fp, uint64_t bytes, uint64_t size, std::vector<Chunk> &out,
           const std::function<bool(size_t, const char *, size_t)> &write) {
  out.clear();
  std::vector<char> buf(size_t{1} << 20);
  uint64_t pos = 0;  // bytes read before buf
  long line = 1;     // the line at the current position
  Chunk c;
  while (pos < bytes) {
    const size_t n = std::fread(
        buf.data(), 1, static_cast<size_t>(std::min<uint64_t>(buf.size(), bytes - pos)), fp);
    if (n == 0) return false;
    for (size_t i = 0; i < n;) {
      // The first line end that may close the chunk is the one at its size-th byte or later.
      const uint64_t earliest = c.offset + size - 1;
      const size_t from =
          earliest <= pos + i ? i : static_cast<size_t>(std::min<uint64_t>(earliest - pos, n));
      const void *nl = from < n ? std::memchr(buf.data() + from, '\n', n - from) : nullptr;
      const size_t end =
          nl ? static_cast<size_t>(static_cast<const char *>(nl) - buf.data()) + 1 : n;
      if (!write(out.size() + 1, buf.data() + i, end - i)) return false;
      line += static_cast<long>(std::count(buf.data() + i, buf.data() + end, '\n'));
      i = end;
      if (nl) {
        c.length = pos + end - c.offset;
        out.push_back(c);
        c = Chunk{pos + end, 0, line};
      }
    }
    pos += n;
  }
  if (pos > c.offset) {
    c.length = pos - c.offset;
    out.push_back(c);
  }
  return true;
}

std::map<long, Job> parse_joblog(std::string_view text) {
  std::map<long, Job> jobs;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    // Seq Host Starttime JobRuntime Send Receive Exitval Signal Command
    auto f = fields(line, 9);
    long seq;
    Job job;
    if (f.size() < 9 || !parse_number(f[0], seq) || !parse_number(f[6], job.exitval) ||
        !parse_number(f[7], job.signal)) {
      continue;
    }
    job.host = std::string(f[1]);
    job.line = std::string(line);
    jobs[seq] = job;
  }
  return jobs;
}

std::string translate(std::string_view message, std::string_view chunkfile, std::string_view name,
                      long before) {
  std::string out;
  for (size_t i = 0; i < message.size();) {
    if (!chunkfile.empty() && message.substr(i, chunkfile.size()) == chunkfile) {
      out += name;
      i += chunkfile.size();
    } else {
      out += message[i++];
    }
  }
  if (before < 0) return out;
  std::string_view rest = out;
  size_t skip = 0;
  constexpr std::string_view kWarning = "warning: ";
  if (rest.substr(0, kWarning.size()) == kWarning) skip = kWarning.size();
  rest.remove_prefix(skip);
  const std::string complexity = "partfile " + std::string(name);
  size_t at, len;
  if (line_number_after(rest, complexity, at, len) ||
      line_number_after(rest, "partitions", at, len)) {
    long n = 0;
    std::from_chars(rest.data() + at, rest.data() + at + len, n);
    out.replace(skip + at, len, std::to_string(n + before));
  }
  return out;
}

std::string messages(std::string_view text, std::string_view name, long before, long long &bytes) {
  std::string_view chunkfile;
  bytes = -1;
  // The marker is the job's first line; what a host's shell start-up writes before it (a login
  // script's warnings) is not the program's and is left out.
  size_t at =
      text.substr(0, kMarker.size()) == kMarker ? 0 : text.find("\n" + std::string(kMarker));
  if (at != std::string_view::npos) {
    if (at > 0) text.remove_prefix(at + 1);
    size_t nl = text.find('\n');
    std::string_view marker =
        text.substr(kMarker.size(),
                    nl == std::string_view::npos ? std::string_view::npos : nl - kMarker.size());
    size_t space = marker.find(' ');
    if (space != std::string_view::npos && parse_number(marker.substr(0, space), bytes)) {
      chunkfile = marker.substr(space + 1);
    }
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
  std::string out;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    const size_t len = nl == std::string_view::npos ? text.size() : nl + 1;
    out += translate(text.substr(0, len), chunkfile, name, before);
    text.remove_prefix(len);
  }
  return out;
}

}  // namespace chunks
