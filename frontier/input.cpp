#include "input.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace frontier {
namespace {

constexpr size_t kBlock = size_t{1} << 20;

// zlib's message without the "<fd:N>: " it puts before it for a stream opened on a descriptor.
std::string zlib_message(const char *what) {
  std::string s = what != nullptr ? what : "";
  if (s.rfind("<fd:", 0) == 0) {
    const size_t colon = s.find(">: ");
    if (colon != std::string::npos) s.erase(0, colon + 3);
  }
  return s;
}

}  // namespace

LineInput::LineInput(const std::string &name) : buf_(kBlock) {
  const int fd = name == "-" ? dup(STDIN_FILENO) : open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    open_errno_ = errno;
    return;
  }
  // zlib reads a file without the gzip header as it is, so plain text passes unchanged.
  gz_ = gzdopen(fd, "rb");
  if (gz_ == nullptr) {
    open_errno_ = errno != 0 ? errno : ENOMEM;
    close(fd);
    return;
  }
  gzbuffer(static_cast<gzFile>(gz_), 256 * 1024);
}

LineInput::~LineInput() {
  if (gz_ != nullptr) gzclose(static_cast<gzFile>(gz_));
}

// Keeps the unread rest at the front and reads behind it, growing the buffer for a long line.
bool LineInput::fill() {
  if (eof_ || gz_ == nullptr) return false;
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    scanned_ -= pos_;
    pos_ = 0;
  }
  if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
  const unsigned room = static_cast<unsigned>(std::min(buf_.size() - end_, size_t{1} << 30));
  const int got = gzread(static_cast<gzFile>(gz_), buf_.data() + end_, room);
  if (got < 0) {
    int err = 0;
    const char *what = gzerror(static_cast<gzFile>(gz_), &err);
    error_ = err == Z_ERRNO ? std::strerror(errno) : zlib_message(what);
    eof_ = true;
    return false;
  }
  if (got == 0) {
    // A compressed stream cut short reads as its end; zlib tells it apart.
    int err = 0;
    const char *what = gzerror(static_cast<gzFile>(gz_), &err);
    if (err != Z_OK && err != Z_STREAM_END) error_ = zlib_message(what);
    eof_ = true;
    return false;
  }
  end_ += static_cast<size_t>(got);
  return true;
}

bool LineInput::next(std::string_view &line) {
  for (;;) {
    const char *start = buf_.data() + scanned_;
    const void *nl = std::memchr(start, '\n', end_ - scanned_);
    if (nl != nullptr) {
      const size_t at = static_cast<size_t>(static_cast<const char *>(nl) - buf_.data());
      line = std::string_view(buf_.data() + pos_, at - pos_);
      pos_ = scanned_ = at + 1;
      ++line_;
      return true;
    }
    scanned_ = end_;
    if (!fill()) break;
  }
  if (failed() || pos_ == end_) return false;
  // The last line, without a line end.
  line = std::string_view(buf_.data() + pos_, end_ - pos_);
  pos_ = scanned_ = end_;
  ++line_;
  return true;
}

}  // namespace frontier
