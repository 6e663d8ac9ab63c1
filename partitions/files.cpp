/*
 * Reads partition files line by line for the callers' callbacks, and formats and writes partition
 * lines. Side files go through read_partition_file, which hands each line to a callback and
 * returns failures as text. Output goes through append_line into a LineOutput, which gathers text,
 * writes it in large pieces and remembers its first error; its close must be called to get the
 * last piece written.
 */
#include "partitions/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "text/lines.h"
#include "text/messages.h"

namespace partitions {

std::string read_partition_file(const std::string &name, const std::string &option,
                                const std::function<void(const pipeline::PartitionLine &)> &f) {
  if (name.empty()) return std::string(kProgram) + ": --" + option + " names no file\n";
  text::LineReader lines(name);
  if (lines.open_error() != 0) return text::cannot_read(option, name, lines.open_error());
  pipeline::PartitionReader reader(lines, option + " " + name);
  pipeline::PartitionLine p;
  while (reader.next(p)) {
    // A line with a token that is not a number names no partition: refused rather than passed
    // over, so that a file of another kind (LINE NAME lines, comments) is not taken silently
    // for one that names no partitions.
    if (!p.bad.empty()) {
      return option + " " + name + " line " + std::to_string(p.line) + ": '" + text::shown(p.bad) +
             "' is not a whole number\n";
    }
    f(p);
  }
  // By now f has been called for the lines before the failure, so what a caller gathered may be
  // partial and must not be used when a message comes back.
  if (lines.failed()) return text::cannot_read(option, name, lines.error());
  if (!reader.ending().empty()) std::fputs(reader.ending().c_str(), stderr);
  return {};
}

std::string load_exclude(const std::string &name, const World &w, Seen &exclude) {
  std::vector<uint32_t> numbers;
  return read_partition_file(name, "exclude", [&](const pipeline::PartitionLine &p) {
    // The tag -1 carries no information, as excluded partitions are only asked about with
    // contains.
    if (p.bad.empty() && sorted_numbers(p, w.ncategories(), numbers)) exclude.insert(numbers, -1);
  });
}

bool sorted_numbers(const pipeline::PartitionLine &p, long ncategories,
                    std::vector<uint32_t> &numbers) {
  numbers.clear();
  for (int64_t v : p.values) {
    // Compared as 64-bit values before the cast, which would otherwise wrap a large number into
    // the valid range. On false, numbers is left incomplete.
    if (v < 1 || v > ncategories) return false;
    numbers.push_back(static_cast<uint32_t>(v));
  }
  std::sort(numbers.begin(), numbers.end());
  return true;
}

namespace {

// "00" to "99", for writing numbers two digits at a time.
constexpr auto kPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    // The pair for i starts at 2 * i: 37 is stored at 74 and 75.
    t[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    t[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// Writes v in decimal at p and returns the end.
char *write_number(char *p, uint32_t v) {
  // Ten characters hold the largest 32-bit value, 4294967295. Digits are filled in from the end:
  // 12345 puts down 45, then 23, then the single 1.
  char buf[10];
  char *q = buf + sizeof buf;
  while (v >= 100) {
    const uint32_t r = v % 100;
    v /= 100;
    q -= 2;
    std::memcpy(q, &kPairs[2 * r], 2);
  }
  if (v >= 10) {
    q -= 2;
    std::memcpy(q, &kPairs[2 * v], 2);
  } else {
    *--q = static_cast<char>('0' + v);
  }
  const size_t n = static_cast<size_t>(buf + sizeof buf - q);
  std::memcpy(p, q, n);
  return p + n;
}

}  // namespace

void append_line(std::string &out, std::span<const uint32_t> numbers) {
  // Written in place: room for the longest numbers first, cut back to what was written.
  const size_t at = out.size();
  // Ten digits and a separator for each number, plus one so that an empty list still has room for
  // its line end. For 3 and 17 this reserves 23 characters and keeps 5.
  out.resize(at + numbers.size() * 11 + 1);
  char *p = out.data() + at;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) *p++ = ' ';
    p = write_number(p, numbers[i]);
  }
  *p++ = '\n';
  out.resize(static_cast<size_t>(p - out.data()));
}

LineOutput::LineOutput(const std::string &name) : name_(name) {
  if (name == "-") {
    fd_ = 1;
  } else {
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      error_ =
          std::string(kProgram) + ": couldn't write " + name + ": " + std::strerror(errno) + "\n";
      // Leaves file_ null; the methods below test error_ before they reach it.
      return;
    }
    owned_ = true;
  }
  file_ = std::make_unique<pipeline::ResultFile>(fd_);
}

LineOutput::~LineOutput() {
  // Released before the descriptor it was built on is closed. Text still in pending_ is dropped
  // here, not written.
  file_.reset();
  if (owned_) ::close(fd_);
}

void LineOutput::failed(int err) {
  if (!error_.empty()) return;
  error_ = std::string(kProgram) + ": couldn't write " +
           (name_ == "-" ? std::string("standard output") : name_) + ": " +
           std::strerror(err != 0 ? err : EIO) + "\n";
}

bool LineOutput::add(std::string_view text) {
  if (!error_.empty()) return false;
  pending_ += text;
  if (pending_.size() >= (size_t{1} << 16)) return flush();
  return true;
}

bool LineOutput::flush() {
  if (!error_.empty()) return false;
  if (pending_.empty()) return true;
  // Cleared so that a failed write that sets no errno is reported as EIO by failed, not with a
  // stale error.
  errno = 0;
  if (!file_->write(pending_)) failed(errno);
  pending_.clear();
  return error_.empty();
}

bool LineOutput::close() {
  if (!flush()) return false;
  if (owned_) {
    file_.reset();
    const int fd = fd_;
    // Given up before the call, so the destructor does not close the descriptor again, even if
    // this close fails. Nothing may be added afterwards, as file_ is gone.
    owned_ = false;
    if (::close(fd) != 0) failed(errno);
  }
  return error_.empty();
}

}  // namespace partitions
