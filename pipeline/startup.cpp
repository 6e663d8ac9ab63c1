/*
 * Prepares the process before input is read, and turns down file arguments that would clash. The
 * two refuse functions compare files rather than spellings of their names, stop at the first
 * clash, print one message to standard error and return true. The partition file is handled apart
 * from the table files because its "-" means standard input.
 */
#include "pipeline/startup.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pipeline/output.h"
#include "pipeline/threads.h"
#include "text/files.h"
#include "text/messages.h"

namespace pipeline {

bool start(const char *program) {
  install_malloc_handler();
  limit_thread_memory();
  std::signal(SIGXFSZ, SIG_IGN);
  return threads(program) > 0;
}

bool refuse_same_file(const char *program, const char *partfile, const char *outfile,
                      std::span<const FileOption> tables) {
  auto refuse = [&](const char *option, const char *name) {
    std::fputs(text::names_same_file(program, "outfile", option, name).c_str(), stderr);
    return true;
  };
  if (text::same_file(outfile, partfile)) return refuse("partfile", partfile);
  for (const FileOption &t : tables) {
    if (text::same_file(outfile, t.name, false)) return refuse(t.option, t.name);
  }
  return false;
}

bool refuse_shared_pipe(const char *program, const char *partfile,
                        std::span<const FileOption> tables) {
  struct Named {
    const char *option;
    const char *name;
    struct stat st;
  };
  std::vector<Named> pipes;
  auto check = [&](const char *option, const char *name, bool dash_is_stdin) {
    Named n{option, name, {}};
    const bool stdin_dash = dash_is_stdin && std::strcmp(name, "-") == 0;
    // An empty name or a file that cannot be examined counts as no clash. "-" is examined through
    // descriptor 0, so it matches a table given as /dev/stdin.
    if (!*name || (stdin_dash ? fstat(0, &n.st) : stat(name, &n.st)) != 0) return false;
    if (!S_ISFIFO(n.st.st_mode) && !S_ISSOCK(n.st.st_mode)) return false;
    for (const Named &p : pipes) {
      if (p.st.st_dev == n.st.st_dev && p.st.st_ino == n.st.st_ino) {
        std::fputs(text::shared_pipe(program, option, p.option, p.name).c_str(), stderr);
        return true;
      }
    }
    pipes.push_back(n);
    return false;
  };
  for (const FileOption &t : tables) {
    if (check(t.option, t.name, false)) return true;
  }
  // Goes last, so a clash is reported as partfile against the table file already in pipes.
  return check("partfile", partfile, true);
}

}  // namespace pipeline
