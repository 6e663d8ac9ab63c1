// The partition-line reader against fgets, strtok and strtoll: the same partitions (the
// nonzero values of each piece of at most 799 characters, up to a first zero byte) and the
// same end (end of file, or a piece whose first token begins with 'A'). The first byte chooses
// a regular file or a pipe and the read size of a plain line reader checked the same way; the
// partition reader (whose 1 MiB buffer takes most of a run) is checked for one input in eight.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "partline.h"

namespace {

// A pipe holding the bytes, its writing end closed (inputs are far below a pipe's capacity).
FILE *pipe_of(std::string_view bytes) {
  int fds[2];
  if (pipe(fds) != 0) fuzz::fail("pipe failed");
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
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

// The next piece as fgets reads it into 800 characters, as a C string.
bool next_piece(FILE *fp, std::string &piece) {
  char buf[partline::kPieceMax + 1];
  if (!fgets(buf, sizeof buf, fp)) return false;
  piece = buf;
  return true;
}

// The values of a piece by the standard conversion; false for a piece that ends the run.
bool reference_values(std::string piece, std::vector<int64_t> &values) {
  values.clear();
  bool first = true;
  for (char *tok = strtok(piece.data(), " "); tok; tok = strtok(nullptr, " ")) {
    if (first && tok[0] == 'A') return false;
    first = false;
    errno = 0;
    long long v = strtoll(tok, nullptr, 10);
    if (v == LLONG_MIN) v = -LLONG_MAX;  // beyond the range both saturate
    if (v != 0) values.push_back(v);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > 60000) return 0;
  const bool use_pipe = data[0] & 1;
  const size_t block = 1 + (data[0] >> 1) * 13;
  const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
  std::string piece;

  if ((data[0] & 0xe0) == 0xe0) {  // Partitions.
    Stream ref(text);
    FILE *fp = use_pipe ? pipe_of(text) : nullptr;
    fuzz::MemFile file(use_pipe ? std::string_view() : text);
    partline::PartitionReader reader(use_pipe ? fp : file.fp(), "fuzz");
    std::vector<int64_t> got, want;
    for (long k = 1;; ++k) {
      const bool more = reader.next(got);
      const bool want_more = next_piece(ref.fp(), piece) && reference_values(piece, want);
      if (more != want_more) fuzz::fail("piece %ld: the reader %s", k, more ? "goes on" : "ends");
      if (!more) break;
      if (got != want) {
        size_t j = 0;
        while (j < got.size() && j < want.size() && got[j] == want[j]) ++j;
        fuzz::fail("piece %ld: %zu values, %zu expected; value %zu is %lld, expected %lld", k,
                   got.size(), want.size(), j, j < got.size() ? static_cast<long long>(got[j]) : 0,
                   j < want.size() ? static_cast<long long>(want[j]) : 0);
      }
    }
    if (fp) fclose(fp);
  }
  {  // Pieces, with a small read size.
    Stream ref(text);
    FILE *fp = use_pipe ? pipe_of(text) : nullptr;
    fuzz::MemFile file(use_pipe ? std::string_view() : text);
    partline::LineReader lines(use_pipe ? fp : file.fp(), "fuzz", block);
    std::string_view got;
    for (long k = 1;; ++k) {
      const bool more = lines.next(got);
      const bool want_more = next_piece(ref.fp(), piece);
      if (more != want_more) fuzz::fail("line reader, piece %ld: %s", k, more ? "more" : "fewer");
      if (!more) break;
      if (got != piece) fuzz::fail("line reader, piece %ld differs", k);
    }
    if (fp) fclose(fp);
  }
  return 0;
}
