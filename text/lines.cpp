#include "text/lines.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/tokens.h"

namespace text {

namespace {
// A read of a regular file; the buffer grows beyond it for a longer line.
constexpr size_t kBlock = size_t{1} << 20;
// A read of a pipe or terminal, which gives what has arrived without waiting for more.
constexpr size_t kStreamBlock = size_t{1} << 16;
constexpr size_t kCompressedBlock = size_t{1} << 18;

// The line ends among the n bytes at p.
size_t count_newlines(const char *p, size_t n) {
  size_t count = 0, i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  // 16 bytes at a time into byte counters, summed before they can overflow.
  const __m128i nl = _mm_set1_epi8('\n');
  while (n - i >= 16) {
    __m128i acc = _mm_setzero_si128();
    const size_t words = std::min<size_t>((n - i) / 16, 255);
    for (size_t w = 0; w < words; ++w, i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
      acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(x, nl));
    }
    const __m128i sums = _mm_sad_epu8(acc, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; i < n; ++i) count += p[i] == '\n';
  return count;
}
}  // namespace

// The state of a gzip input: zlib's stream and the compressed bytes read ahead.
struct LineReader::Inflater {
  z_stream zs{};
  std::vector<unsigned char> in;
  bool member_ended = false;  // a gzip member ended; another may follow

  Inflater() {
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&zs); }
  Inflater(const Inflater &) = delete;
  Inflater &operator=(const Inflater &) = delete;
};

LineReader::LineReader(const std::string &name, Gzip gzip) : gzip_(gzip) {
  if (name == "-") {
    fd_ = 0;
    return;
  }
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    open_errno_ = errno;
    eof_ = true;
    return;
  }
  owned_ = true;
}

LineReader::LineReader(int fd, Gzip gzip) : fd_(fd), gzip_(gzip) {}

LineReader::~LineReader() {
  if (owned_) ::close(fd_);
}

uint64_t LineReader::consumed() const {
  return z_ ? raw_ : given_;
}

size_t LineReader::read_raw(char *to, size_t room) {
  for (;;) {
    if (stream_ && wait_hook_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 0) == 0) wait_hook_();
    }
    const ssize_t n = ::read(fd_, to, room);
    if (n >= 0) {
      raw_ += static_cast<uint64_t>(n);
      return static_cast<size_t>(n);
    }
    if (errno != EINTR) {
      error_ = std::strerror(errno);
      return 0;
    }
  }
}

void LineReader::start() {
  started_ = true;
  struct stat st;
  stream_ = fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode);
  buf_.resize(std::max(stream_ ? kStreamBlock : kBlock, 2 * ahead_.size()) + kPadding);
  std::copy(ahead_.begin(), ahead_.end(), buf_.begin());
  end_ = ahead_.size();
  raw_ += ahead_.size();
  ahead_.clear();
  // The first two bytes tell a gzip file: a pipe may give them one at a time.
  while (end_ < 2) {
    const size_t n = read_raw(buf_.data() + end_, limit() - end_);
    if (n == 0) break;
    end_ += n;
  }
  if (gzip_ == Gzip::kText && end_ >= 2 && static_cast<unsigned char>(buf_[0]) == 0x1f &&
      static_cast<unsigned char>(buf_[1]) == 0x8b) {
    z_ = std::make_unique<Inflater>();
    z_->in.assign(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(end_));
    if (z_->in.size() < kCompressedBlock) z_->in.resize(kCompressedBlock);
    z_->zs.next_in = z_->in.data();
    z_->zs.avail_in = static_cast<uInt>(end_);
    end_ = 0;
  } else if (end_ == 0) {
    eof_ = true;
  }
}

// Inflates into buf_[end_, end_ + room); false when nothing more comes.
bool LineReader::inflate_more(size_t room) {
  z_stream &zs = z_->zs;
  for (;;) {
    if (zs.avail_in == 0) {
      const size_t n = read_raw(reinterpret_cast<char *>(z_->in.data()), z_->in.size());
      if (n == 0) {
        if (error_.empty() && !z_->member_ended) error_ = "the gzip data is cut short";
        eof_ = true;
        return false;
      }
      zs.next_in = z_->in.data();
      zs.avail_in = static_cast<uInt>(n);
    }
    if (z_->member_ended) {
      // Concatenated gzip files read as one text, as gzip itself reads them.
      inflateReset(&zs);
      z_->member_ended = false;
    }
    zs.next_out = reinterpret_cast<unsigned char *>(buf_.data() + end_);
    zs.avail_out = static_cast<uInt>(room);
    const int r = inflate(&zs, Z_NO_FLUSH);
    const size_t got = room - zs.avail_out;
    end_ += got;
    if (r == Z_STREAM_END) {
      z_->member_ended = true;
    } else if (r != Z_OK && r != Z_BUF_ERROR) {
      error_ = r == Z_MEM_ERROR ? std::strerror(ENOMEM) : "the gzip data is corrupt";
      eof_ = true;
      return false;
    }
    if (got > 0) return true;
  }
}

bool LineReader::fill() {
  if (!started_) {
    start();
    if (end_ > 0) return true;
  }
  if (eof_) return false;
  if (pos_ > 0 && (pos_ >= limit() / 2 || end_ == limit())) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    scanned_ -= pos_;
    pos_ = 0;
  }
  if (end_ == limit()) buf_.resize(2 * limit() + kPadding);  // one line fills the buffer
  const size_t room = limit() - end_;
  if (z_) return inflate_more(room);
  const size_t n = read_raw(buf_.data() + end_, room);
  end_ += n;
  if (n == 0) eof_ = true;
  return n > 0;
}

void LineReader::unpad() {
  if (padded_ == SIZE_MAX) return;
  std::memcpy(buf_.data() + padded_, covered_.data(), kPadding);
  padded_ = SIZE_MAX;
}

bool LineReader::next_block(const char *&data, size_t &len) {
  if (fd_ < 0) return false;
  unpad();
  for (;;) {
    const size_t from = std::max(pos_, scanned_);
    const void *nl = from < end_ ? memrchr(buf_.data() + from, '\n', end_ - from) : nullptr;
    size_t cut;
    if (nl) {
      cut = static_cast<size_t>(static_cast<const char *>(nl) - buf_.data()) + 1;
    } else if (cut_at_space_ && pos_ == 0 && end_ == limit()) {
      // A line that fills the buffer: cut after its last white space, or, in a run without
      // any, at the end of the buffer; the buffer does not grow.
      scanned_ = end_;
      cut = end_;
      while (cut > pos_ && !is_space(buf_[cut - 1])) --cut;
      if (cut == pos_) cut = end_;
    } else {
      scanned_ = end_;
      if (fill()) continue;
      // The end, as for next(): the rest is a last line without a line end, unless the input
      // failed.
      if (pos_ == end_ || failed()) return false;
      cut = end_;
    }
    char *const start = buf_.data() + pos_;
    len = cut - pos_;
    data = start;
    block_offset_ = given_;
    // A block that follows one cut inside a line begins on that line.
    block_lines_ = line_ - (partial_ ? 1 : 0);
    partial_ = start[len - 1] != '\n';
    line_ = block_lines_ + static_cast<long>(count_newlines(start, len)) + (partial_ ? 1 : 0);
    given_ += len;
    pos_ = scanned_ = cut;
    // The padding covers what follows the block (the start of the next one) until the next call.
    std::memcpy(covered_.data(), buf_.data() + cut, kPadding);
    std::memset(buf_.data() + cut, 0, kPadding);
    padded_ = cut;
    return true;
  }
}

bool LineReader::next(std::string_view &line) {
  if (fd_ < 0) return false;
  unpad();
  for (;;) {
    const void *nl =
        scanned_ < end_ ? std::memchr(buf_.data() + scanned_, '\n', end_ - scanned_) : nullptr;
    if (nl) {
      const size_t at = static_cast<size_t>(static_cast<const char *>(nl) - buf_.data());
      line = std::string_view(buf_.data() + pos_, at - pos_);
      given_ += at + 1 - pos_;
      pos_ = scanned_ = at + 1;
      ++line_;
      return true;
    }
    scanned_ = end_;
    if (fill()) continue;
    // The end: the rest is a last line without a line end, unless the input failed, when a
    // line cut short must not pass for a whole one.
    if (pos_ == end_ || failed()) return false;
    line = std::string_view(buf_.data() + pos_, end_ - pos_);
    given_ += end_ - pos_;
    pos_ = scanned_ = end_;
    ++line_;
    return true;
  }
}

bool LineReader::rest_is_blank() {
  if (fd_ < 0) return true;
  unpad();
  for (;;) {
    for (size_t i = pos_; i < end_; ++i) {
      if (!is_space(buf_[i])) return false;
    }
    pos_ = scanned_ = end_;
    if (!fill()) return true;
  }
}

}  // namespace text
