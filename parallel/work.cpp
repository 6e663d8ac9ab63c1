/*
 * Cuts a partition file into checksummed chunk files in a work folder, and later joins the results
 * of the chunks into one output with one set of messages. Source feeds split_file and
 * checksum_file the same decompressed bytes, so both work on the text and not on the stored form.
 * split_file leaves the manifest and the input record in the folder; verify and join rely on them,
 * with chunk k at manifest index k - 1. Scoring has to take place between the two steps, as join
 * expects a done file for each chunk. Failures are printed to standard error and returned as
 * nullopt or false, except in verify, which leaves the message to its caller.
 */
#include "parallel/work.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "text/lines.h"
#include "text/messages.h"

namespace parallel {

namespace {

constexpr const char *kProg = "partscore-parallel";

// Drops the result of fclose, so code that writes releases the pointer and closes the file itself
// to see a late write error; this closer serves the early returns.
struct FileCloser {
  void operator()(FILE *fp) const { std::fclose(fp); }
};

// A partition file read as the programs read it (text::LineReader: "-" is standard input, a
// gzip-compressed file gives the text it holds), given as bytes.
class Source {
 public:
  explicit Source(const std::string &name) : in_(name.c_str(), text::Gzip::kText) {
    if (in_.open_error()) error_ = std::strerror(in_.open_error());
  }
  bool ok() const { return in_.open_error() == 0; }
  const std::string &error() const { return error_; }
  // Up to n bytes into buf: 0 at the end of the input, -1 when it cannot be read (error()).
  long read(char *buf, size_t n) {
    // A loop, not a single test, because a block may come back empty, and returning 0 for it would
    // look like the end of the input. Both counters start at 0, so the first call fetches a block.
    while (at_ == size_) {
      at_ = size_ = 0;
      if (!in_.next_block(data_, size_)) {
        if (!in_.failed()) return 0;
        error_ = in_.error();
        return -1;
      }
    }
    // Hands out at most what is left of the block: with 10 bytes in hand and n = 4, three calls
    // give 4, 4 and 2. A short count is therefore not the end of the input.
    const size_t k = std::min(n, size_ - at_);
    std::memcpy(buf, data_ + at_, k);
    at_ += k;
    return static_cast<long>(k);
  }

 private:
  text::LineReader in_;
  const char *data_ = nullptr;  // the block in hand, valid until the next next_block
  size_t size_ = 0, at_ = 0;
  std::string error_;
};

}  // namespace

std::string file(const std::string &dir, const char *stem, long n, const char *suffix) {
  return dir + "/" + stem + "." + std::to_string(n) + suffix;
}

// An empty file succeeds with empty text, while one that cannot be opened returns false and leaves
// text as it was.
bool read_file(const std::string &path, std::string &text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

// The number k in each row is read but not checked, so the order of the rows decides which chunk
// is which. Reading ends at the first row that does not parse, and a missing manifest gives an
// empty list.
std::vector<Chunk> read_manifest(const std::string &dir) {
  std::vector<Chunk> out;
  std::ifstream in(dir + "/manifest");
  long k;
  Chunk c;
  std::string sum, bytes;
  while (in >> k >> c.offset >> c.length >> c.first_line >> c.lines >> sum >> bytes) {
    // The checksum text holds a space, which >> splits, so its two words are put together again to
    // compare equal to Checksum::text().
    c.checksum = sum + " " + bytes;
    out.push_back(c);
  }
  return out;
}

// On false, in may already be partly filled and should not be used.
bool read_input(const std::string &dir, Input &in) {
  std::ifstream f(dir + "/input");
  std::string word, sum, bytes;
  int after = 0;
  if (!(f >> word >> sum >> bytes) || word != "checksum") return false;
  in.checksum = sum + " " + bytes;
  if (!(f >> word >> in.stop_line >> after) || word != "stop") return false;
  in.text_after = after != 0;
  return true;
}

std::optional<Split> split_file(const std::string &partfile, const std::string &dir, uint64_t size,
                                const std::function<bool()> &stop) {
  Source in(partfile);
  if (!in.ok()) {
    std::fprintf(stderr, "%s: couldn't read partitions %s: %s\n", kProg, partfile.c_str(),
                 in.error().c_str());
    return std::nullopt;
  }
  Cut cut;
  std::unique_ptr<FILE, FileCloser> out;
  std::string out_name;
  // No chunk has number 0, so the first piece of data opens a file.
  size_t current = 0;
  // Keeps the first write error, since later calls may overwrite errno.
  int write_errno = 0;
  bool stopped = false;
  // Buffered bytes may reach the disk only at fclose, so its result counts as a write error too.
  // Does nothing when no file is open.
  auto close_out = [&] {
    if (out && std::fclose(out.release()) != 0 && !write_errno) write_errno = errno;
  };
  const bool ok = split(
      [&](char *buf, size_t n) {
        // Asked before each read, so a stop takes effect between blocks. The -1 looks like a read
        // error to split, and stopped tells the two apart.
        if (stop()) {
          stopped = true;
          return -1L;
        }
        return in.read(buf, n);
      },
      size, cut,
      [&](size_t k, const char *data, size_t n) {
        if (k != current) {
          close_out();
          out_name = file(dir, "part", static_cast<long>(k));
          out.reset(std::fopen(out_name.c_str(), "wb"));
          current = k;
          if (!out && !write_errno) write_errno = errno;
          if (write_errno) return false;
        }
        if (std::fwrite(data, 1, n, out.get()) != n && !write_errno) write_errno = errno;
        return write_errno == 0;
      });
  close_out();
  // The order of these tests matters: a stop or a failed write can also make split return false,
  // and would otherwise be reported as an unreadable partition file.
  if (stopped) return std::nullopt;
  if (write_errno) {
    std::fprintf(stderr, "%s: couldn't write %s: %s\n", kProg, out_name.c_str(),
                 std::strerror(write_errno));
    return std::nullopt;
  }
  if (!ok) {
    std::fprintf(stderr, "%s: couldn't read partitions %s: %s\n", kProg, partfile.c_str(),
                 in.error().c_str());
    return std::nullopt;
  }
  Split result;
  std::ostringstream manifest;
  for (size_t i = 0; i < cut.chunks.size(); ++i) {
    const auto &c = cut.chunks[i];
    manifest << i + 1 << ' ' << c.offset << ' ' << c.length << ' ' << c.first_line << ' ' << c.lines
             << ' ' << c.checksum << '\n';
    result.largest = std::max(result.largest, c.length);
  }
  result.chunks = cut.chunks.size();
  const std::string input = "checksum " + cut.checksum + "\nstop " + std::to_string(cut.stop_line) +
                            ' ' + (cut.text_after ? "1" : "0") + '\n';
  for (const auto &[name, text] :
       {std::pair{dir + "/manifest", manifest.str()}, std::pair{dir + "/input", input}}) {
    std::unique_ptr<FILE, FileCloser> f(std::fopen(name.c_str(), "wb"));
    const bool written = f && std::fwrite(text.data(), 1, text.size(), f.get()) == text.size();
    // release comes before fclose so that the file is not closed a second time by its owner.
    if (!written || std::fclose(f.release()) != 0) {
      std::fprintf(stderr, "%s: couldn't write %s: %s\n", kProg, name.c_str(),
                   std::strerror(errno));
      return std::nullopt;
    }
  }
  return result;
}

std::optional<std::string> checksum_file(const std::string &partfile) {
  Source in(partfile);
  Checksum sum;
  std::vector<char> buf(size_t{1} << 20);
  for (;;) {
    // A failed open is turned into -1 to share the message of a failed read.
    const long n = in.ok() ? in.read(buf.data(), buf.size()) : -1;
    if (n < 0) {
      std::fprintf(stderr, "%s: couldn't read partitions %s: %s\n", kProg, partfile.c_str(),
                   in.error().c_str());
      return std::nullopt;
    }
    if (n == 0) break;
    sum.add(buf.data(), static_cast<size_t>(n));
  }
  return sum.text();
}

bool verify(const std::string &dir, const std::vector<Chunk> &manifest) {
  std::string text;
  for (size_t k = 1; k <= manifest.size(); ++k) {
    // A chunk with results no longer needs its part file, which may already have been removed.
    if (access(file(dir, "done", static_cast<long>(k)).c_str(), F_OK) == 0) continue;
    Checksum sum;
    // An unreadable part file adds nothing, so its sum is that of zero bytes and does not match a
    // chunk that has content.
    if (read_file(file(dir, "part", static_cast<long>(k)), text)) sum.add(text.data(), text.size());
    if (sum.text() != manifest[k - 1].checksum) return false;
  }
  return true;
}

std::string lines_of(const std::vector<Chunk> &manifest, long k, const std::string &name) {
  if (k < 1 || static_cast<size_t>(k) > manifest.size()) return "";
  const auto &c = manifest[static_cast<size_t>(k) - 1];
  // first_line 101 with 50 lines gives 101-150. A chunk of no lines counts as one here, so the
  // range does not run backwards.
  const long first = c.first_line, last = first + std::max(c.lines, 1L) - 1;
  return "lines " + std::to_string(first) + "-" + std::to_string(last) + " of " + name;
}

long lines_before(const std::vector<Chunk> &manifest, long k) {
  if (k < 1 || static_cast<size_t>(k) > manifest.size()) return 0;
  return manifest[static_cast<size_t>(k) - 1].first_line - 1;
}

// Leaves out open for the caller, and may have written earlier chunks to it when a later one turns
// out to be missing. Messages follow once all results are flushed.
bool join(const std::string &dir, const std::string &name, FILE *out, const std::string &shown) {
  const auto manifest = read_manifest(dir);
  Input input;
  if (!read_input(dir, input)) {
    std::fprintf(stderr, "%s: %s/input is missing or damaged\n", kProg, dir.c_str());
    return false;
  }
  std::string text;
  bool ok = true;
  for (size_t k = 1; k <= manifest.size() && ok; ++k) {
    if (!read_file(file(dir, "done", static_cast<long>(k)), text)) {
      std::fprintf(stderr, "%s: the results of chunk %zu are missing from %s\n", kProg, k,
                   dir.c_str());
      return false;
    }
    ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  }
  if (std::fflush(out) != 0 || !ok) {
    std::fprintf(stderr, "%s: couldn't write %s: %s\n", kProg, shown.c_str(), std::strerror(errno));
    return false;
  }
  // The messages in the order of the file, as a single run writes them: every chunk's, then the
  // stop, then one summary of refused lines with the counts of all chunks. Every chunk's run
  // loads the tables and gives their messages again: they are shown once, with the first
  // chunk's.
  std::optional<Refused> total;
  std::optional<Unproven> unproven_total;
  std::string tables;
  long long lines = 0;
  // With an empty manifest the loop runs once for k = 0, to show the messages kept from the run of
  // an empty file.
  for (size_t k = manifest.empty() ? 0 : 1; k <= manifest.size(); ++k) {
    // Added before the messages are read, so a chunk without a message file still counts in the
    // totals.
    if (k > 0) lines += manifest[k - 1].lines;
    if (!read_file(file(dir, "done", static_cast<long>(k), ".err"), text)) continue;
    long long bytes;
    std::optional<Refused> refused;
    std::optional<Unproven> unproven;
    std::string m = messages(text, name, lines_before(manifest, static_cast<long>(k)), bytes,
                             refused, unproven);
    const size_t lead = table_messages(m);
    if (k <= 1) {
      tables = m.substr(0, lead);
    } else if (m.compare(0, lead, tables) == 0) {
      m.erase(0, lead);
    }
    std::fwrite(m.data(), 1, m.size(), stderr);
    if (unproven) {
      if (!unproven_total) unproven_total = Unproven{unproven->program, 0, 0};
      unproven_total->unproven += unproven->unproven;
    }
    if (!refused) continue;
    if (!total) {
      // The first summary supplies the other fields, and its count is zeroed because the addition
      // below includes it. Chunks refusing 2 and 3 lines give 5.
      total = *refused;
      total->refused = 0;
    }
    total->refused += refused->refused;
  }
  if (input.stop_line > 0 && input.text_after) {
    std::fprintf(stderr,
                 "partfile %s line %ld: a line beginning with \"A\" ends the partitions; the lines "
                 "after it are not read\n",
                 name.c_str(), input.stop_line);
  }
  if (total) {
    // Replaces the line count of one chunk with that of the whole file: chunks of 100 and 50 lines
    // give 150.
    total->lines = lines;
    const std::string summary = refused_text(*total);
    std::fwrite(summary.data(), 1, summary.size(), stderr);
  }
  if (unproven_total) {
    const std::string summary = text::unproven_summary(
        unproven_total->program, unproven_total->unproven, static_cast<uint64_t>(lines));
    std::fwrite(summary.data(), 1, summary.size(), stderr);
  }
  return true;
}

}  // namespace parallel
