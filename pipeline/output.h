// What a run writes: result lines straight to the result file's descriptor, so that every whole
// line written is in the file at once, and the end of a run by a failed allocation from any
// thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string_view>

namespace pipeline {

// Installs the handler of failed allocations of the process (operator new, and the run's own
// buffers): it writes "ERROR: malloc failed" on standard error and ends the process with status
// 1, the result file cut back to its last whole line. It may be taken from any thread while
// others run.
void install_malloc_handler();

// The handler's path, for allocations made without operator new.
[[noreturn]] void malloc_failed();

// While one lives, a failed allocation of operator new on this thread throws std::bad_alloc
// instead of ending the process: for work the run can do without, such as one more worker.
class SoftAllocations {
 public:
  SoftAllocations();
  ~SoftAllocations();
  SoftAllocations(const SoftAllocations &) = delete;
  SoftAllocations &operator=(const SoftAllocations &) = delete;

 private:
  bool was_;
};

// Writes the whole text to the descriptor with write(2), again after an interruption. Returns
// false when the descriptor fails first.
bool write_all(int fd, std::string_view text);

// Tells the malloc handler that a progress line is on standard error (it clears it first).
void set_progress_shown(bool shown);

// The result file of a run: whole lines written with write(2). After a write that fails
// part-way the file is cut back to the end of its last whole line. Only one thread writes.
class ResultFile {
 public:
  // fd stays the caller's; the file is written from its current offset on.
  explicit ResultFile(int fd);
  ~ResultFile();
  ResultFile(const ResultFile &) = delete;
  ResultFile &operator=(const ResultFile &) = delete;

  // Writes text, whole lines. Returns false when it could not be written whole; the file then
  // ends with the last line that was written whole.
  bool write(std::string_view text);

  // Bytes written so far.
  uint64_t written() const { return written_; }

 private:
  int fd_;
  off_t base_ = 0;  // offset of the first byte written
  bool regular_ = false;
  uint64_t written_ = 0;
};

}  // namespace pipeline
