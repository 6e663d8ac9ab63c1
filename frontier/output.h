// Where partscore-frontier's outputs go. A regular file, or a name not yet taken, is written
// under a temporary name beside it and renamed into place only once every output of the run
// has succeeded, so that a failure leaves an older file byte for byte as it was. Standard
// output, a FIFO, a device or a socket is written through, never replaced. A symbolic link is
// followed: the file it leads to is written or replaced, and the link stays.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>

namespace frontier {

// The name of the file that name leads to once its symbolic links are followed (a link to a
// missing file leads to that file's name); "-" stays "-".
std::string followed(const std::string &name);

// Whether a and b lead to one file: the same existing file (through links, hard links or
// another path), or, where one of them does not exist yet, the same name in the same folder.
bool same_target(const std::string &a, const std::string &b);

class Output {
 public:
  // name "-" is standard output.
  explicit Output(const std::string &name);
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;
  // Removes a temporary file that was not committed.
  ~Output();

  const std::string &name() const { return name_; }
  // The file written through or replaced (name with its links followed).
  const std::string &path() const { return path_; }
  bool through() const { return through_; }

  // Only for an output that is not written through: creates the temporary file beside path(),
  // with the older file's permissions (or a new file's), and returns its descriptor; -1 with
  // errno set on a failure (an older file that may not be written gives EACCES, as opening
  // it would).
  int create();
  // Renames the temporary file into place. Returns 0, or the errno of the failure (the
  // temporary file is then removed).
  int commit();
  // Removes the temporary file.
  void discard();

 private:
  std::string name_, path_, temp_;
  bool through_ = false;
  int slot_ = -1;
};

// From now on the signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGPIPE) first end a
// running gnuplot and remove every temporary file not yet committed, then end the process as
// they would have; a signal that was ignored stays ignored. SIGXFSZ is ignored, so that a
// write beyond the file size limit fails and is reported instead of ending the process.
void install_signal_cleanup();

// The process group of the gnuplot that is drawing, for the cleanup to end; 0 when none.
void set_running_child(pid_t group);

// posix_spawnp(&pid, program, actions, attr, argv, environ) for a child that leads a process
// group of its own, recorded for the cleanup before an ending signal can be taken: a signal
// that comes between the start and the record would otherwise leave the child running. The
// child starts with the caller's signal mask. Returns posix_spawnp's result.
int spawn_recorded_child(pid_t &pid, const char *program, const posix_spawn_file_actions_t *actions,
                         posix_spawnattr_t *attr, char *const argv[]);

// Removes every temporary file not yet committed (before the process exits on a failure).
void remove_temporaries();

}  // namespace frontier
