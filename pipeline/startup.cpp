#include "pipeline/startup.h"

#include <csignal>
#include <cstdio>
#include <cstring>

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

}  // namespace pipeline
