#include "harness.h"

#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

// The library's exits become fuzz::LibraryExit, caught by the target.
extern "C" [[noreturn]] void __wrap_opt_exit() {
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

namespace {
// The empty input, opened once (fmemopen of an empty buffer is refused by some C libraries).
FILE *empty_input() {
  static FILE *null = fopen("/dev/null", "r");
  if (!null) fail("cannot open /dev/null");
  clearerr(null);
  return null;
}
}  // namespace

StdinFrom::StdinFrom(std::string_view bytes) : bytes_(bytes), saved_(stdin) {
  FILE *in = bytes_.empty() ? empty_input() : fmemopen(bytes_.data(), bytes_.size(), "r");
  if (!in) fail("cannot open the input stream");
  stdin = in;
}

StdinFrom::~StdinFrom() {
  if (stdin != empty_input()) fclose(stdin);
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
    // In memory when /dev/shm is there: inputs that write files stay cheap.
    char shm[] = "/dev/shm/partscore-fuzz-XXXXXX";
    if (mkdtemp(shm) && chdir(shm) == 0) return true;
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
