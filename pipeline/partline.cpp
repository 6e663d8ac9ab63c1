#include "partline.h"

#include <poll.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstring>
#include <limits>

#include "tokens.h"

namespace partline {

namespace {
constexpr size_t kPiece = static_cast<size_t>(text::kPieceMax);
}  // namespace

void appendf(std::string &s, const char *fmt, ...) {
  va_list ap, again;
  va_start(ap, fmt);
  va_copy(again, ap);
  char buf[256];
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n > 0 && static_cast<size_t>(n) < sizeof buf) {
    s.append(buf, static_cast<size_t>(n));
  } else if (n > 0) {
    const size_t at = s.size();
    s.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(s.data() + at, static_cast<size_t>(n) + 1, fmt, again);
    s.resize(at + static_cast<size_t>(n));
  }
  va_end(again);
}

int64_t token_value(std::string_view token) {
  size_t i = 0, n = token.size();
  while (i < n && text::is_space(token[i])) ++i;
  bool negative = false;
  if (i < n && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  uint64_t v = 0;
  constexpr uint64_t limit = uint64_t{std::numeric_limits<int64_t>::max()};
  for (; i < n && token[i] >= '0' && token[i] <= '9'; ++i) {
    const uint64_t d = static_cast<uint64_t>(token[i] - '0');
    // Tested before the step: v * 10 itself can pass 2^64 and wrap to a small value.
    if (v > (limit - d) / 10) {
      v = limit;
      while (i < n && token[i] >= '0' && token[i] <= '9') ++i;
      break;
    }
    v = v * 10 + d;
  }
  int64_t s = static_cast<int64_t>(v);
  return negative ? -s : s;
}

LineReader::LineReader(FILE *fp, std::string label, size_t block)
    : fp_(fp),
      label_(std::move(label)),
      block_(block < 2 * kPiece ? 2 * kPiece : block),
      buf_(block_ + kPadding) {
  struct stat st;
  stream_ = fstat(fileno(fp_), &st) == 0 && !S_ISREG(st.st_mode);
}

// True when a read of the stream would wait: nothing is buffered in the stream and the
// descriptor has no input ready. Knowing the stream's buffer needs the C library's layout of
// FILE (glibc's is public); elsewhere the descriptor alone is asked.
bool LineReader::would_wait() const {
#ifdef __GLIBC__
  if (fp_->_IO_read_ptr < fp_->_IO_read_end) return false;
#endif
  pollfd p{fileno(fp_), POLLIN, 0};
  return poll(&p, 1, 0) == 0;
}

bool LineReader::fill() {
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (eof_) return false;
  size_t room = block_ - end_, got = 0;
  if (stream_) {
    // A pipe or terminal: fread would wait for a full buffer, so take no more than one piece
    // and stop at its line end; every line is then handled as soon as it has arrived.
    while (got < room && got <= kPiece) {
      if (wait_hook_ && would_wait()) wait_hook_();
      const int c = getc_unlocked(fp_);
      if (c == EOF) break;
      buf_[end_ + got++] = static_cast<char>(c);
      if (c == '\n') break;
    }
  } else {
    got = std::fread(buf_.data() + end_, 1, room, fp_);
  }
  end_ += got;
  if (got == 0) eof_ = true;
  return got > 0;
}

bool LineReader::next_raw(const char *&data, size_t &len) {
  // Make sure a whole piece (up to text::kPieceMax characters or a newline) is in the buffer, and
  // one character more, so that a piece without a newline is known to end the file or not.
  while (!eof_ && end_ - pos_ <= kPiece && !std::memchr(buf_.data() + pos_, '\n', end_ - pos_)) {
    fill();
  }
  const size_t avail = end_ - pos_;
  if (avail == 0) return false;
  const char *start = buf_.data() + pos_;
  len = text::piece_length(start, avail);
  pos_ += len;
  consumed_ += len;
  if (lines_.take(start, len, pos_ < end_)) {
    const std::string warning = text::at_line(label_, lines_.line()) + text::long_line() + "\n";
    if (warnings_) {
      *warnings_ += warning;
    } else {
      std::fputs(warning.c_str(), stderr);
    }
  }
  data = start;
  return true;
}

bool LineReader::next(std::string_view &piece) {
  const char *data;
  size_t len;
  if (!next_raw(data, len)) return false;
  const void *zero = std::memchr(data, '\0', len);
  piece = std::string_view(
      data, zero ? static_cast<size_t>(static_cast<const char *>(zero) - data) : len);
  return true;
}

}  // namespace partline
