#include "blocks.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tableload {

BlockReader::BlockReader(int fd, size_t block)
    : fd_(fd), block_(block < 4096 ? 4096 : block), buf_(block_ + Block::kPadding) {}

// Reads until the buffer is full or the input ends. False on a read error.
bool BlockReader::fill() {
  const size_t room = buf_.size() - Block::kPadding;
  while (end_ < room && !eof_) {
    const ssize_t got = ::read(fd_, buf_.data() + end_, room - end_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error_ = errno ? errno : EIO;
      return false;
    }
    if (got == 0) eof_ = true;
    end_ += static_cast<size_t>(got);
  }
  return true;
}

bool BlockReader::next(Block &b) {
  if (error_) return false;
  // The rest after the last block moves to the front, its first bytes put back.
  std::memcpy(buf_.data() + given_, saved_, saved_n_);
  std::memmove(buf_.data(), buf_.data() + given_, end_ - given_);
  offset_ += given_;
  end_ -= given_;
  given_ = saved_n_ = 0;
  size_t len = 0;
  for (;;) {
    if (!fill()) return false;
    if (eof_) {
      len = end_;
      break;
    }
    const void *nl = memrchr(buf_.data(), '\n', end_);
    if (nl) {
      len = static_cast<size_t>(static_cast<const char *>(nl) - buf_.data()) + 1;
      break;
    }
    buf_.resize(2 * (buf_.size() - Block::kPadding) + Block::kPadding);  // a line longer than this
  }
  if (len == 0) return false;
  given_ = len;
  saved_n_ = end_ - len < Block::kPadding ? end_ - len : Block::kPadding;
  std::memcpy(saved_, buf_.data() + len, saved_n_);
  std::memset(buf_.data() + len, 0, Block::kPadding);
  b.data = buf_.data();
  b.size = len;
  b.start = offset_;
  b.in_order = true;
  return true;
}

}  // namespace tableload
