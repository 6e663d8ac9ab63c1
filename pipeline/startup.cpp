#include "pipeline/startup.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "pipeline/output.h"
#include "pipeline/threads.h"

namespace pipeline {

namespace {

bool same_file(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool stat_of(const char *name, bool dash_is_fd, int fd, struct stat &st) {
  if (dash_is_fd && std::strcmp(name, "-") == 0) return fstat(fd, &st) == 0;
  return stat(name, &st) == 0;
}

}  // namespace

bool start(const char *program) {
  install_malloc_handler();
  limit_thread_memory();
  std::signal(SIGXFSZ, SIG_IGN);
  return threads(program) > 0;
}

bool refuse_same_file(const char *program, const char *partfile, const char *outfile,
                      std::span<const FileOption *const> tables) {
  struct stat out, in;
  if (!stat_of(outfile, true, 1, out) || !S_ISREG(out.st_mode)) return false;
  auto refuse = [&](const char *option, const char *name) {
    std::fprintf(stderr, "%s: --outfile names the same file as --%s (%s)\n", program, option, name);
    return true;
  };
  if (stat_of(partfile, true, 0, in) && same_file(in, out)) return refuse("partfile", partfile);
  for (const FileOption *t : tables) {
    if (stat_of(t->name, false, 0, in) && same_file(in, out)) return refuse(t->option, t->name);
  }
  return false;
}

}  // namespace pipeline
