#include "harness.h"

#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

// The library's exits become fuzz::LibraryExit, caught by the target.
extern "C" [[noreturn]] void __wrap__Z8opt_exitv() {
  fflush(stdout);
  throw fuzz::LibraryExit{};
}

namespace fuzz {

void fail(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vfprintf(stderr, fmt, ap);
  va_end(ap);
  fputc('\n', stderr);
  abort();
}

StdinFrom::StdinFrom(std::string_view bytes) : bytes_(bytes), saved_(stdin) {
  // fmemopen of an empty buffer is refused by some C libraries: /dev/null stands in.
  FILE *in = bytes_.empty() ? fopen("/dev/null", "r") : fmemopen(bytes_.data(), bytes_.size(), "r");
  if (!in) fail("cannot open the input stream");
  stdin = in;
}

StdinFrom::~StdinFrom() {
  fclose(stdin);
  stdin = saved_;
}

MemFile::MemFile(std::string_view bytes) {
  const int fd = memfd_create("fuzz", 0);
  if (fd < 0) fail("memfd_create failed");
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) fail("write to memfd failed");
    done += static_cast<size_t>(n);
  }
  lseek(fd, 0, SEEK_SET);
  path_ = "/proc/self/fd/" + std::to_string(fd);
  fp_ = fdopen(fd, "r");
  if (!fp_) fail("fdopen failed");
}

MemFile::~MemFile() {
  fclose(fp_);
}

bool in_private_folder() {
  static const bool done = [] {
    char dir[] = "/tmp/partscore-fuzz-XXXXXX";
    return mkdtemp(dir) && chdir(dir) == 0;
  }();
  return done;
}

}  // namespace fuzz

namespace fuzz {

void clear_private_folder() {
  DIR *d = opendir(".");
  if (!d) return;
  while (dirent *e = readdir(d))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) unlink(e->d_name);
  closedir(d);
}

}  // namespace fuzz
