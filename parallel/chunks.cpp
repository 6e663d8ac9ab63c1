/*
 * Cuts a stream of partition lines into chunks of whole lines, and reads back what the jobs run on
 * such chunks logged and printed. split pulls bytes from one callback, passes each chunk's bytes
 * to another and records position, line range and checksum. Afterwards parse_joblog turns the job
 * log into a map by sequence number, and messages filters one job's message text, taking out the
 * byte count and the closing summaries and moving line numbers through translate. The summary
 * parsers accept just the exact wording, so a line that deviates stays an ordinary message. The
 * functions keep no state between calls.
 */
#include "parallel/chunks.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>

#include "text/messages.h"
#include "text/results.h"
#include "text/tokens.h"

namespace parallel {

namespace {

// Leading blanks are skipped, but the number must reach the end of the text: " 12" is accepted,
// "12 " and "12x" are not. After a false return value may already have been changed, as "12x"
// stores 12.
template <class T>
bool parse_number(std::string_view text, T &value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Splits s at tabs into at most n fields (the last keeps its tabs).
std::vector<std::string_view> fields(std::string_view s, size_t n) {
  // The fields are views into s and live only as long as its text. Fewer tabs give fewer fields,
  // so callers check the size: "a", tab, "b", tab, "c" with n = 2 gives "a" and "b", tab, "c".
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

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string Checksum::text() const {
  char hex[17];
  // The shift runs from 60 down to 0 in steps of 4, so the highest digit comes first and leading
  // zeros are kept.
  for (int i = 0; i < 16; ++i) hex[i] = "0123456789abcdef"[(hash_ >> (60 - 4 * i)) & 0xf];
  hex[16] = '\0';
  return std::string(hex) + " " + std::to_string(bytes_);
}

// A small suffix letter counts in thousands and a capital in powers of 1024: "4k" is 4000 and "4K"
// is 4096. Empty text, a bare suffix, zero and anything above 2^50 give no value.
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
  // The digit test on the first character refuses the leading blanks that parse_number would skip.
  // Dividing the limit by unit, instead of multiplying n, keeps the comparison from overflowing.
  if (text.empty() || text.front() < '0' || text.front() > '9' || !parse_number(text, n) ||
      n == 0 || n > (uint64_t{1} << 50) / unit) {
    return std::nullopt;
  }
  return n * unit;
}

// read returns the number of bytes stored, 0 at the end and a negative value on failure. write
// gets the chunk's number, counted from 1, and may be called many times for one chunk. When either
// fails the result is false, and out holds just the chunks closed so far, without the overall
// checksum.
bool split(const std::function<long(char *, size_t)> &read, uint64_t size, Cut &out,
           const std::function<bool(size_t, const char *, size_t)> &write) {
  out = Cut{};
  Checksum whole, part;
  std::vector<char> buf(size_t{1} << 20);
  enum class At {
    kLead,   // in the white space that begins a line
    kBody,   // in the rest of a line of partitions
    kStop,   // in the line that ends the partitions
    kAfter,  // after it, looking for text
    kTail,   // text follows; the rest is read for the checksum only
  } at = At::kLead;
  // The white space that begins a line is held back until the line's first token shows
  // whether the line ends the partitions.
  std::string lead;
  long line = 1;     // the line being read
  uint64_t pos = 0;  // bytes of the partitions taken so far
  char last = '\n';  // the last byte taken
  Chunk c;
  bool open = false;  // whether chunk c holds bytes
  auto put = [&](const char *data, size_t n) {
    if (n == 0) return true;
    // A chunk is opened by its first byte and not when the one before it closes, so input that
    // ends right at a cut leaves no empty chunk behind.
    if (!open) {
      c = Chunk{pos, 0, line, 0, {}};
      part = Checksum{};
      open = true;
    }
    part.add(data, n);
    pos += n;
    c.length += n;
    last = data[n - 1];
    // The open chunk is not in out.chunks yet, hence the + 1 for its number.
    return write(out.chunks.size() + 1, data, n);
  };
  auto close = [&] {
    c.lines = line - c.first_line + (last == '\n' ? 0 : 1);
    c.checksum = part.text();
    out.chunks.push_back(c);
    open = false;
  };
  auto line_end = [&] {
    ++line;
    if (open && c.length >= size) close();
  };
  const auto not_space = [](char x) { return !text::is_space(x); };
  for (;;) {
    const long n = read(buf.data(), buf.size());
    if (n < 0) return false;
    if (n == 0) break;
    const char *data = buf.data();
    const size_t len = static_cast<size_t>(n);
    // The overall checksum takes in every byte read, including the stop line and the text after
    // it, which belong to no chunk.
    whole.add(data, len);
    for (size_t i = 0; i < len;) {
      switch (at) {
        case At::kLead: {
          const char ch = data[i];
          // i does not move here, so kStop sees this same byte again. The white space held in lead
          // is dropped with the stop line and reaches no chunk.
          if (text::ends_partitions({&ch, 1})) {
            out.stop_line = line;
            at = At::kStop;
          } else if (ch == '\n') {
            lead += ch;
            ++i;
            // A blank line is part of the partitions. It is written before line_end counts it, so
            // a chunk opened by it gets the right first line.
            if (!put(lead.data(), lead.size())) return false;
            lead.clear();
            line_end();
          } else if (text::is_space(ch)) {
            lead += ch;
            ++i;
          } else {
            // The line has turned out to be an ordinary one, so its held white space goes out
            // ahead of it. The byte at i is left for kBody to write.
            if (!put(lead.data(), lead.size())) return false;
            lead.clear();
            at = At::kBody;
          }
          break;
        }
        case At::kBody: {
          const void *nl = std::memchr(data + i, '\n', len - i);
          // Without a newline the rest of the buffer is written and the state stays kBody, so a
          // line may span several reads.
          const size_t end =
              nl ? static_cast<size_t>(static_cast<const char *>(nl) - data) + 1 : len;
          if (!put(data + i, end - i)) return false;
          i = end;
          if (nl) {
            line_end();
            at = At::kLead;
          }
          break;
        }
        case At::kStop: {
          const void *nl = std::memchr(data + i, '\n', len - i);
          i = nl ? static_cast<size_t>(static_cast<const char *>(nl) - data) + 1 : len;
          if (nl) at = At::kAfter;
          break;
        }
        case At::kAfter:
          if (std::any_of(data + i, data + len, not_space)) {
            out.text_after = true;
            at = At::kTail;
          }
          i = len;
          break;
        case At::kTail:
          i = len;
          break;
      }
    }
  }
  // Blank text without a line end at the end of the file is a line of its own.
  if (at == At::kLead && !put(lead.data(), lead.size())) return false;
  // The last chunk may be smaller than size and is closed here, because only line ends close
  // chunks in the loop.
  if (open) close();
  out.checksum = whole.text();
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
    // A heading line fails here because its first field is no number, and a line cut short has too
    // few fields. Both are skipped without a message.
    if (f.size() < 9 || !parse_number(f[0], seq) || !parse_number(f[6], job.exitval) ||
        !parse_number(f[7], job.signal)) {
      continue;
    }
    job.host = std::string(f[1]);
    job.line = std::string(line);
    // A later line with the same sequence number replaces the earlier one. Host and line are
    // copied, so the map does not depend on text.
    jobs[seq] = job;
  }
  return jobs;
}

std::string translate(std::string_view message, std::string_view name, long before) {
  constexpr std::string_view kLabel = "partfile - line ";
  if (!starts_with(message, kLabel)) return std::string(message);
  const size_t i = kLabel.size();
  size_t j = i;
  while (j < message.size() && message[j] >= '0' && message[j] <= '9') ++j;
  long n = 0;
  if (j == i || std::from_chars(message.data() + i, message.data() + j, n).ec != std::errc()) {
    return std::string(message);
  }
  std::string out = "partfile ";
  out.append(name).append(" line ").append(std::to_string(n + before));
  return out.append(message.substr(j));
}

std::optional<Refused> parse_refused(std::string_view line) {
  // <program>: K of M lines refused (scored X); see the messages above
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  const size_t colon = line.find(": ");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  Refused r;
  r.program = std::string(line.substr(0, colon));
  std::string_view rest = line.substr(colon + 2);
  const size_t of = rest.find(" of ");
  if (of == std::string_view::npos || !parse_number(rest.substr(0, of), r.refused)) {
    return std::nullopt;
  }
  rest.remove_prefix(of + 4);
  constexpr std::string_view kMiddle = " lines refused (scored ",
                             kEnd = "); see the messages above";
  const size_t mid = rest.find(kMiddle);
  if (mid == std::string_view::npos || !parse_number(rest.substr(0, mid), r.lines)) {
    return std::nullopt;
  }
  rest.remove_prefix(mid + kMiddle.size());
  // The size test comes first because the subtraction is unsigned and would wrap around on a
  // shorter text. It also demands at least one character for scored.
  if (rest.size() <= kEnd.size() || rest.substr(rest.size() - kEnd.size()) != kEnd) {
    return std::nullopt;
  }
  r.scored = std::string(rest.substr(0, rest.size() - kEnd.size()));
  // A blank or parenthesis here means that the text between the fixed parts is not a single plain
  // value, so the line is not taken for a summary.
  if (r.scored.find_first_of(" ()") != std::string::npos) return std::nullopt;
  return r;
}

std::string refused_text(const Refused &r) {
  return text::refused_summary(r.program, r.refused, r.lines, r.scored);
}

std::optional<Unproven> parse_unproven(std::string_view line) {
  // <program>: K of M lines not proven (third column 0)
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  const size_t colon = line.find(": ");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  Unproven u;
  u.program = std::string(line.substr(0, colon));
  std::string_view rest = line.substr(colon + 2);
  const size_t of = rest.find(" of ");
  if (of == std::string_view::npos || !parse_number(rest.substr(0, of), u.unproven)) {
    return std::nullopt;
  }
  rest.remove_prefix(of + 4);
  constexpr std::string_view kEnd = " lines not proven (third column 0)";
  // The count is read after the ending has matched, and the length test in front keeps the
  // unsigned subtraction from wrapping.
  if (rest.size() <= kEnd.size() || rest.substr(rest.size() - kEnd.size()) != kEnd ||
      !parse_number(rest.substr(0, rest.size() - kEnd.size()), u.lines)) {
    return std::nullopt;
  }
  return u;
}

std::string messages(std::string_view text, std::string_view name, long before, long long &bytes,
                     std::optional<Refused> &refused) {
  std::optional<Unproven> unproven;
  // The longer overload takes both summaries out of the text. Here the one on unproven lines is
  // written anew at the end, while the refused one goes back to the caller through its parameter.
  std::string out = messages(text, name, before, bytes, refused, unproven);
  if (unproven)
    out += text::unproven_summary(unproven->program, unproven->unproven, unproven->lines);
  return out;
}

std::string messages(std::string_view text, std::string_view name, long before, long long &bytes,
                     std::optional<Refused> &refused, std::optional<Unproven> &unproven) {
  // -1 stands for no byte count. All three results are reset first, so values from an earlier call
  // cannot remain.
  bytes = -1;
  refused.reset();
  unproven.reset();
  // The marker is the job's first line; what a host's shell start-up writes before it (a login
  // script's warnings) is not the program's and is left out.
  const std::string marker = std::string(kMarker) + "\n";
  size_t at = starts_with(text, marker) ? 0 : text.find("\n" + marker);
  if (at != std::string_view::npos)
    text.remove_prefix(at == 0 ? marker.size() : at + 1 + marker.size());
  std::string out;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    const size_t len = nl == std::string_view::npos ? text.size() : nl + 1;
    const std::string_view line = text.substr(0, len);
    text.remove_prefix(len);
    if (starts_with(line, kBytes)) {
      std::string_view count = line.substr(kBytes.size());
      if (!count.empty() && count.back() == '\n') count.remove_suffix(1);
      // A failed parse can leave a partial number in bytes, so -1 is set again.
      if (!parse_number(count, bytes)) bytes = -1;
      continue;
    }
    // The program's last lines: the summary of refused lines, then that of lines not proven.
    auto last = [](std::string_view rest) { return rest.empty() || starts_with(rest, kBytes); };
    // A summary counts only at the end of the text or right before the byte count. The same
    // wording further up stays in the output as a message.
    if (last(text)) {
      if (auto u = parse_unproven(line)) {
        unproven = u;
        continue;
      }
      if (auto r = parse_refused(line)) {
        refused = r;
        continue;
      }
    } else {
      // The refused summary may also stand second to last, provided that the line after it is the
      // unproven summary and nothing but the byte count follows. That next line is only looked at
      // here and is taken out on its own turn.
      const size_t end = text.find('\n');
      const std::string_view next = text.substr(0, end == std::string_view::npos ? end : end + 1);
      if (last(text.substr(next.size())) && parse_unproven(next)) {
        if (auto r = parse_refused(line)) {
          refused = r;
          continue;
        }
      }
    }
    out += translate(line, name, before);
  }
  return out;
}

// Returns the offset of the first line that begins with "partfile " or "warning: partfile ", so
// the text before it can be split off. Only line beginnings are tested. Without such a line the
// offset is the full length.
size_t table_messages(std::string_view messages) {
  size_t at = 0;
  while (at < messages.size()) {
    const std::string_view rest = messages.substr(at);
    if (starts_with(rest, "partfile ") || starts_with(rest, "warning: partfile ")) break;
    const size_t nl = rest.find('\n');
    if (nl == std::string_view::npos) return messages.size();
    at += nl + 1;
  }
  return at;
}

}  // namespace parallel
