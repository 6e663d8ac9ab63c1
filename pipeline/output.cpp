#include "pipeline/output.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>

#include "text/messages.h"

namespace pipeline {

namespace {

// What the malloc handler needs to end a run from any thread: the result file and the length of
// its whole lines, and whether a progress line is to be cleared. The writing thread announces
// each write; once the handler has begun, no new write starts, and the handler waits for one in
// progress (sequentially consistent flags: one of the two sides sees the other).
struct EndState {
  std::atomic<int> fd{-1};
  std::atomic<bool> regular{false};
  std::atomic<int64_t> whole{0};
  std::atomic<bool> writing{false};
  std::atomic<bool> ending{false};
  std::atomic<bool> progress{false};
};
EndState end_state;

thread_local bool soft_allocations = false;

void cut_back(int fd, int64_t length) {
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > length) {
    while (ftruncate(fd, length) != 0 && errno == EINTR) {
    }
  }
}

}  // namespace

namespace {

// Writes text to fd until it fails; returns the bytes written.
size_t write_some(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  return done;
}

}  // namespace

bool write_all(int fd, std::string_view text) {
  return write_some(fd, text) == text.size();
}

namespace {

void handler() {
  if (soft_allocations) throw std::bad_alloc();
  malloc_failed();
}

}  // namespace

void install_malloc_handler() {
  std::set_new_handler(handler);
}

void malloc_failed() {
  end_state.ending.store(true);
  while (end_state.writing.load()) sched_yield();
  const int fd = end_state.fd.load();
  if (fd >= 0 && end_state.regular.load()) cut_back(fd, end_state.whole.load());
  if (end_state.progress.load()) write_all(2, "\r\x1b[K");
  write_all(2, text::kOutOfMemory);
  _exit(1);
}

SoftAllocations::SoftAllocations() : was_(soft_allocations) {
  soft_allocations = true;
}
SoftAllocations::~SoftAllocations() {
  soft_allocations = was_;
}

void set_progress_shown(bool shown) {
  end_state.progress.store(shown);
}

ResultFile::ResultFile(int fd) : fd_(fd) {
  struct stat st;
  regular_ = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular_) {
    base_ = lseek(fd, 0, SEEK_CUR);
    if (base_ < 0) regular_ = false;
  }
  end_state.whole.store(base_);
  end_state.regular.store(regular_);
  end_state.fd.store(fd);
}

ResultFile::~ResultFile() {
  end_state.fd.store(-1);
}

bool ResultFile::write(std::string_view text) {
  end_state.writing.store(true);
  if (end_state.ending.load()) {
    end_state.writing.store(false);
    for (;;) pause();  // the malloc handler ends the process
  }
  const size_t done = write_some(fd_, text);
  const bool ok = done == text.size();
  // The whole lines among the bytes written stay; a line cut by the failure goes.
  const size_t keep = ok ? done : text.substr(0, done).rfind('\n') + 1;  // npos + 1 is 0
  written_ += keep;
  end_state.whole.store(base_ + static_cast<int64_t>(written_));
  if (!ok && regular_) cut_back(fd_, base_ + static_cast<int64_t>(written_));
  end_state.writing.store(false);
  return ok;
}

}  // namespace pipeline
