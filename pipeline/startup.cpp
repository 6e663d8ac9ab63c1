#include "pipeline/startup.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pipeline/output.h"
#include "pipeline/threads.h"
#include "text/messages.h"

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

bool refuse_shared_pipe(const char *program, const char *partfile,
                        std::span<const FileOption *const> tables) {
  struct Named {
    const char *option;
    const char *name;
    struct stat st;
  };
  std::vector<Named> pipes;
  auto check = [&](const char *option, const char *name, bool dash_is_stdin) {
    Named n{option, name, {}};
    if (!*name || !stat_of(name, dash_is_stdin, 0, n.st)) return false;
    if (!S_ISFIFO(n.st.st_mode) && !S_ISSOCK(n.st.st_mode)) return false;
    for (const Named &p : pipes) {
      if (same_file(p.st, n.st)) {
        std::fputs(text::shared_pipe(program, option, p.option, p.name).c_str(), stderr);
        return true;
      }
    }
    pipes.push_back(n);
    return false;
  };
  for (const FileOption *t : tables) {
    if (check(t->option, t->name, false)) return true;
  }
  return check("partfile", partfile, true);
}

}  // namespace pipeline
