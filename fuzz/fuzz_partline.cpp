// The readers of line-oriented inputs against plain references. The partition reader (whole
// lines, tokens at any white space, whole-number tokens) against a line split of the bytes,
// isspace and strtoll: the same values, sizes, 0 tokens, first bad token and end (end of input, or
// a line whose first token begins with 'A', warned when text follows it), from a regular file, a
// pipe, and the same bytes gzip-compressed, whole and cut short (which must fail, not give a line
// cut short). The pieces of the dependency file (the reader's blocks of whole lines, cut into
// pieces) against fgets: the same pieces, their line numbers and the first piece of every long
// line. The first byte chooses a regular file or a pipe, the size of the writes that fill the
// pipe, and (one input in four) the partition checks, whose 1 MiB buffer takes most of a run.
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "pipeline/partitions.h"
#include "reference/fgets_pieces.h"
#include "text/lines.h"
#include "text/piececut.h"
#include "text/tokens.h"

namespace {

// A pipe holding the bytes, written in writes of at most the given size, its writing end
// closed (inputs are far below a pipe's capacity).
FILE *pipe_of(std::string_view bytes, size_t write_size = SIZE_MAX) {
  int fds[2];
  if (pipe(fds) != 0) fuzz::fail("pipe failed");
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fds[1], bytes.data() + done, std::min(write_size, bytes.size() - done));
    if (n <= 0) fuzz::fail("write to pipe failed");
    done += static_cast<size_t>(n);
  }
  close(fds[1]);
  return fdopen(fds[0], "r");
}

// The reference's stream over the bytes, in memory.
struct Stream {
  std::string bytes;
  FILE *f;
  explicit Stream(std::string_view b)
      : bytes(b),
        f(bytes.empty() ? fopen("/dev/null", "r") : fmemopen(bytes.data(), bytes.size(), "r")) {}
  ~Stream() { fclose(f); }
  FILE *fp() const { return f; }
};

// The pieces of the line reader's blocks.
std::vector<reference::PlainPiece> block_pieces(int fd) {
  text::LineReader in(fd, text::Gzip::kAsIs);
  std::vector<reference::PlainPiece> out;
  const char *block;
  size_t size;
  while (in.next_block(block, size)) {
    for (size_t i = 0; i < text::LineReader::kPadding; ++i) {
      if (block[size + i] != 0) fuzz::fail("padding byte %zu is not zero", i);
    }
    const long before = in.lines_before_block();
    text::for_each_piece(block, size, [&](const char *data, size_t n, uint32_t line, bool first) {
      const void *zero = memchr(data, '\0', n);
      if (zero) n = static_cast<size_t>(static_cast<const char *>(zero) - data);
      out.push_back({std::string(data, n), before + line, first});
      return true;
    });
  }
  if (in.failed()) fuzz::fail("block reader failed: %s", in.error().c_str());
  return out;
}

// One partition line as the reference reads it.
struct RefLine {
  std::vector<int64_t> values;
  long size = 0;
  long zeros = 0;
  std::string bad;
};

// The partition lines of the text up to its end or an "A" line, and whether the warning about
// that line is due.
std::vector<RefLine> reference_partitions(std::string_view text, bool &stopped, bool &warned) {
  std::vector<RefLine> out;
  stopped = warned = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) nl = text.size();
    const std::string line(text.substr(at, nl - at));
    at = nl + 1;
    RefLine r;
    std::vector<std::string> tokens;
    for (size_t i = 0; i < line.size();) {
      while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      size_t j = i;
      while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
      if (j > i) tokens.push_back(line.substr(i, j - i));
      i = j;
    }
    if (!tokens.empty() && tokens[0][0] == 'A') {
      stopped = true;
      for (size_t i = at; i < text.size(); ++i) {
        if (!std::isspace(static_cast<unsigned char>(text[i]))) warned = true;
      }
      return out;
    }
    for (const std::string &t : tokens) {
      const size_t d = t[0] == '+' || t[0] == '-' ? 1 : 0;
      bool whole = t.size() > d;
      for (size_t i = d; i < t.size(); ++i) whole = whole && t[i] >= '0' && t[i] <= '9';
      if (!whole) {
        ++r.size;
        if (r.bad.empty()) r.bad = t;
        continue;
      }
      errno = 0;
      const long long v = strtoll(t.c_str(), nullptr, 10);
      if (v == 0) {
        ++r.zeros;
        continue;
      }
      ++r.size;
      r.values.push_back(v);
    }
    out.push_back(std::move(r));
  }
  return out;
}

// The bytes gzip-compressed.
std::string gzipped(std::string_view text) {
  z_stream zs{};
  if (deflateInit2(&zs, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    fuzz::fail("deflateInit2 failed");
  }
  std::string out(deflateBound(&zs, text.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef *>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END) fuzz::fail("deflate failed");
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// The partition reader over bytes against the reference of text; a compressed input that is
// cut short must end in a failure after whole lines only.
void check_partitions(std::string_view bytes, std::string_view plain, bool use_pipe, bool cut_short,
                      const char *what) {
  FILE *fp = use_pipe ? pipe_of(bytes) : nullptr;
  fuzz::MemFile file(use_pipe ? std::string_view() : bytes);
  text::LineReader lines(fileno(use_pipe ? fp : file.fp()));
  pipeline::PartitionReader reader(lines, "fuzz");
  bool stopped, warned;
  const std::vector<RefLine> want = reference_partitions(plain, stopped, warned);
  pipeline::PartitionLine got;
  size_t k = 0;
  for (; reader.next(got); ++k) {
    if (k >= want.size()) fuzz::fail("%s: line %zu is one too many", what, k + 1);
    const RefLine &w = want[k];
    if (got.line != static_cast<long>(k + 1))
      fuzz::fail("%s: line %zu numbered %ld", what, k + 1, got.line);
    if (std::vector<int64_t>(got.values.begin(), got.values.end()) != w.values) {
      fuzz::fail("%s: line %zu: %zu values, %zu expected", what, k + 1, got.values.size(),
                 w.values.size());
    }
    if (got.size != w.size)
      fuzz::fail("%s: line %zu: size %ld, %ld expected", what, k + 1, got.size, w.size);
    if (got.bad != w.bad) fuzz::fail("%s: line %zu: another bad token", what, k + 1);
    if (got.zeros != w.zeros)
      fuzz::fail("%s: line %zu: %ld zeros, %ld expected", what, k + 1, got.zeros, w.zeros);
    for (size_t i = 0; i < got.values.size(); ++i) {
      int64_t v;
      if (text::read_whole(got.number(i), v) == text::Whole::kNotNumber || v != got.values[i]) {
        fuzz::fail("%s: line %zu: value %zu not as written", what, k + 1, i);
      }
    }
  }
  if (cut_short) {
    // Unless the partitions ended at an "A" line before the cut, which the reader need not pass.
    if (!lines.failed() && !(stopped && k == want.size())) {
      fuzz::fail("%s: a cut-short input read without a failure", what);
    }
    if (k > want.size()) fuzz::fail("%s: more lines than the whole input", what);
  } else {
    if (lines.failed()) fuzz::fail("%s: read failed: %s", what, lines.error().c_str());
    if (k != want.size()) fuzz::fail("%s: %zu lines, %zu expected", what, k, want.size());
    if (reader.ending().empty() == warned)
      fuzz::fail("%s: the \"A\" warning is %s", what, warned ? "missing" : "wrong");
  }
  if (fp) fclose(fp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > 60000) return 0;
  const bool use_pipe = data[0] & 1;
  const size_t write_size = 1 + (data[0] >> 1) * 13;
  const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);

  if ((data[0] & 0x60) == 0x60) {  // Partitions, plain and compressed.
    const bool gzip_magic = text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0x1f &&
                            static_cast<unsigned char>(text[1]) == 0x8b;
    if (!gzip_magic) check_partitions(text, text, use_pipe, false, "plain");
    const std::string z = gzipped(text);
    check_partitions(z, text, use_pipe, false, "gzip");
    // Cut within the compressed data (the last 8 bytes are its check sums and length).
    const size_t cut = z.size() > 10 ? (size - 1) % (z.size() - 10) + 2 : 0;
    if (cut > 0) check_partitions(std::string_view(z).substr(0, cut), text, use_pipe, true, "cut");
  }
  {  // Pieces of blocks.
    FILE *fp = use_pipe ? pipe_of(text, write_size) : nullptr;
    fuzz::MemFile file(use_pipe ? std::string_view() : text);
    const std::vector<reference::PlainPiece> got = block_pieces(fileno(use_pipe ? fp : file.fp()));
    Stream ref(text);
    const std::vector<reference::PlainPiece> want = reference::fgets_pieces(ref.fp(), text);
    for (size_t k = 0; k < got.size() || k < want.size(); ++k) {
      if (k >= got.size() || k >= want.size())
        fuzz::fail("pieces: %zu, %zu expected", got.size(), want.size());
      if (!(got[k] == want[k])) fuzz::fail("piece %zu differs", k + 1);
    }
    if (fp) fclose(fp);
  }
  return 0;
}
