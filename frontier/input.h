// Whole lines of a result file: a named file or standard input ("-"), plain or
// gzip-compressed (recognised by its first bytes, whatever the name).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frontier {

class LineInput {
 public:
  // Opens the file of that name; "-" is standard input. open_error() tells whether that failed.
  explicit LineInput(const std::string &name);
  ~LineInput();
  LineInput(const LineInput &) = delete;
  LineInput &operator=(const LineInput &) = delete;

  // The errno of a failed open, 0 when the file is open.
  int open_error() const { return open_errno_; }

  // The next line without its '\n' (a '\r' before it stays). The last line need not end with
  // '\n'. The view stays valid until the next call. False at the end of the input or when it
  // cannot be read (see failed()).
  bool next(std::string_view &line);

  // Number of the last line given, from 1.
  long line() const { return line_; }

  // After next() returned false: whether the input could not be read to its end, and why.
  bool failed() const { return !error_.empty(); }
  const std::string &error() const { return error_; }

 private:
  bool fill();

  void *gz_ = nullptr;  // the zlib stream (gzFile)
  int open_errno_ = 0;
  bool eof_ = false;
  std::vector<char> buf_;
  size_t pos_ = 0, end_ = 0, scanned_ = 0;  // no '\n' in buf_[pos_, scanned_)
  long line_ = 0;
  std::string error_;
};

}  // namespace frontier
