// The whole-line reader of text inputs: lines of any length, from a named file, standard input
// or an open descriptor, plain or gzip-compressed (recognised by its first two bytes, whatever
// the name, and read as the text it holds). Lines come one at a time (partition files, the
// compex file) or as blocks of whole lines (the tables parsed in bulk).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// Whether gzip data is read as the text it holds (partition files) or as it stands (tables).
enum class Gzip { kText, kAsIs };

class LineReader {
 public:
  // Readable zero bytes that follow a block of next_block, so that a parser can read it in
  // whole 64-byte words and find a zero byte at its end.
  static constexpr size_t kPadding = 64;

  // Opens the file of that name for reading; "-" is standard input. open_error() tells whether
  // that failed.
  explicit LineReader(const std::string &name, Gzip gzip = Gzip::kText);
  // Reads fd, which stays the caller's, from where it stands.
  explicit LineReader(int fd, Gzip gzip = Gzip::kText);
  ~LineReader();
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;

  // Bytes already taken from the descriptor through another buffer (a stdio stream's), which
  // come before what is still to be read from it. Only before the first next().
  void read_first(std::string_view bytes) { ahead_.assign(bytes); }

  // The errno of a failed open, 0 when the file is open.
  int open_error() const { return open_errno_; }

  // The descriptor read (-1 when the open failed).
  int fd() const { return fd_; }

  // The next line, without its line end ('\n'; a '\r' before it stays, as white space). The
  // last line of a file need not end with '\n'. The view stays valid until the next call.
  // Returns false at the end of the input, or when it cannot be read (see failed()).
  bool next(std::string_view &line);

  // The next run of whole lines: it ends right after a '\n', or at the end of the input. A
  // regular file gives blocks of about a read (1 MiB), a pipe or terminal what has arrived; a
  // line longer than that grows the block. kPadding zero bytes follow it. The block stays valid
  // until the next call; line() is then its last line. Returns false at the end of the input,
  // or when it cannot be read (see failed()).
  bool next_block(const char *&data, size_t &len);

  // From now on a line that fills the buffer (a table whose numbers stand on one line, or whose
  // lines end in '\r' only) is not held whole: next_block cuts it after its last white space,
  // or, inside a run of a buffer's length without white space, at the end of the buffer. For
  // tables of numbers separated by any white space, which a cut there cannot split (a run that
  // long holds no number), and whose reading stops at the first text that is not a number: a
  // tail of such text is then never held whole. lines_before_block() still counts the line
  // ends before the block.
  void cut_at_white_space() { cut_at_space_ = true; }

  // Where the last block begins: its offset in the text read (the file's bytes, unless gzip
  // data is read as its text), and the number of lines before it.
  uint64_t block_offset() const { return block_offset_; }
  long lines_before_block() const { return block_lines_; }

  // Number of the last line given, counted from 1.
  long line() const { return line_; }

  // Bytes of the file as stored taken up to the end of the last line given; for a compressed
  // file, the compressed bytes read so far.
  uint64_t consumed() const;

  // Whether the input is gzip-compressed.
  bool compressed() const { return z_ != nullptr; }

  // After next() returned false: whether the input could not be read to its end, and why (the
  // strerror text, or what is wrong with the compressed data).
  bool failed() const { return !error_.empty(); }
  const std::string &error() const { return error_; }

  // Reads on until the first character that is not white space: true when there is none, up to
  // the end of the input. Lines are not counted any further.
  bool rest_is_blank();

  // Called when the input is a pipe or terminal and the next read would wait for more input,
  // just before it waits: a caller holding finished work can hand it on first.
  void set_wait_hook(std::function<void()> hook) { wait_hook_ = std::move(hook); }

 private:
  struct Inflater;

  void start();
  bool fill();
  size_t limit() const { return buf_.size() - kPadding; }  // buf_ keeps room for the padding
  void unpad();
  size_t read_raw(char *to, size_t room);
  bool inflate_more(size_t room);

  int fd_ = -1;
  Gzip gzip_ = Gzip::kText;
  bool owned_ = false;
  int open_errno_ = 0;
  bool started_ = false, eof_ = false, stream_ = false;
  bool cut_at_space_ = false, partial_ = false;  // partial_: the last block ended inside a line
  std::vector<char> buf_;
  size_t pos_ = 0, end_ = 0, scanned_ = 0;  // scanned_: no line end in buf_[pos_, scanned_)
  long line_ = 0;
  // The padding of the last block stands at padded_, over the bytes kept in covered_.
  size_t padded_ = SIZE_MAX;
  std::array<char, kPadding> covered_{};
  uint64_t block_offset_ = 0;
  long block_lines_ = 0;
  uint64_t given_ = 0, raw_ = 0;  // bytes given in lines; bytes read from the descriptor
  std::string error_, ahead_;
  std::unique_ptr<Inflater> z_;
  std::function<void()> wait_hook_;
};

// Calls f(line, index) for every line of the len characters at p (a block of next_block, a
// chunk of the threaded table loader), without its line end; index counts from 0, and f returns
// false to stop. Returns the lines given.
template <class F>
long for_each_block_line(const char *p, size_t len, F &&f) {
  const char *const end = p + len;
  long n = 0;
  while (p < end) {
    const void *nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
    const char *stop = nl ? static_cast<const char *>(nl) : end;
    if (!f(std::string_view(p, static_cast<size_t>(stop - p)), n++)) break;
    p = nl ? stop + 1 : end;
  }
  return n;
}

}  // namespace text
