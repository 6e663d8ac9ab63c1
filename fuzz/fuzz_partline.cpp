// The partition-line reader against fgets, strtok and strtoll: the same partitions (the
// nonzero values of each piece of at most 799 characters, up to a first zero byte) and the
// same end (end of file, or a piece whose first token begins with 'A'). The first byte chooses
// a regular file or a pipe and the read size of a plain line reader checked the same way.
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

  {  // Partitions.
    fuzz::MemFile ref(text);
    FILE *fp = use_pipe ? pipe_of(text) : nullptr;
    fuzz::MemFile file(use_pipe ? std::string_view() : text);
    partline::PartitionReader reader(use_pipe ? fp : file.fp(), "fuzz");
    std::vector<int64_t> got, want;
    for (long k = 1;; ++k) {
      const bool more = reader.next(got);
      const bool want_more = next_piece(ref.fp(), piece) && reference_values(piece, want);
      if (more != want_more) fuzz::fail("piece %ld: the reader %s", k, more ? "goes on" : "ends");
      if (!more) break;
      if (got != want) fuzz::fail("piece %ld: other values", k);
    }
    if (fp) fclose(fp);
  }
  {  // Pieces, with a small read size.
    fuzz::MemFile ref(text);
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
