/*
 * Answers from stat results alone; a name that cannot be looked up makes same_file false and gives
 * replacement_mode its new-file default.
 */
#include "text/files.h"

#include <sys/stat.h>

namespace text {

namespace {

bool stat_of(const std::string &name, bool dash_is_fd, int fd, struct stat &st) {
  if (dash_is_fd && name == "-") return fstat(fd, &st) == 0;
  return stat(name.c_str(), &st) == 0;
}

}  // namespace

bool same_file(const std::string &output, const std::string &input, bool input_dash) {
  struct stat out, in;
  if (!stat_of(output, true, 1, out) || !S_ISREG(out.st_mode)) return false;
  return stat_of(input, input_dash, 0, in) && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

mode_t replacement_mode(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  // umask can only be read by setting it, so the old value goes back at once; 022 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace text
