#include "frontier/output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "text/files.h"

extern char **environ;

namespace frontier {
namespace {

// The state the signal cleanup reads. A signal handler can reach nothing else, so these are
// the process's own: the temporary files not yet committed (at most one per output) and the
// process group of a drawing gnuplot. Atomic pointers and integers are lock-free, so the
// handler reads them safely at any moment.
constexpr int kSlots = 4;
std::atomic<const char *> g_temporaries[kSlots];
std::atomic<pid_t> g_child{0};

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void on_ending_signal(int sig) {
  const pid_t child = g_child.load();
  if (child > 0) kill(-child, SIGKILL);
  for (std::atomic<const char *> &t : g_temporaries) {
    const char *name = t.load();
    if (name != nullptr) unlink(name);
  }
  // The handler was installed with SA_RESETHAND and the signal is blocked while it runs: it
  // is delivered again, now with its default action, once the handler returns.
  raise(sig);
}

// Blocks the ending signals while a temporary file and its slot are set up together.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kEndingSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  const sigset_t &before() const { return old_; }
  SignalsHeld(const SignalsHeld &) = delete;
  SignalsHeld &operator=(const SignalsHeld &) = delete;

 private:
  sigset_t old_;
};

std::string folder_of(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The target of the link at path, or "" when it cannot be read.
std::string link_target(const std::string &path) {
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) return "";
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), buf.data() + n);
    buf.resize(buf.size() * 2);
  }
}

// The folder of path made absolute with its links resolved, and the last part of the name
// beside it; path itself when the folder cannot be resolved.
std::string canonical_name(const std::string &path) {
  const std::string folder = folder_of(path);
  char *real = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string name(real);
  std::free(real);
  return name + "/" + path.substr(folder.size());
}

}  // namespace

std::string followed(const std::string &name) {
  if (name == "-") return name;
  std::string path = name;
  // As many links as the system itself follows; a longer chain makes the open fail (ELOOP).
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    const std::string target = link_target(path);
    if (target.empty()) return path;
    path = target[0] == '/' ? target : folder_of(path) + target;
  }
  return path;
}

bool same_target(const std::string &a, const std::string &b) {
  if (a == "-" || b == "-") return false;
  struct stat sa, sb;
  const bool has_a = stat(a.c_str(), &sa) == 0, has_b = stat(b.c_str(), &sb) == 0;
  if (has_a && has_b) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (has_a || has_b) return false;
  return canonical_name(followed(a)) == canonical_name(followed(b));
}

Output::Output(const std::string &name) : name_(name), path_(followed(name)) {
  struct stat st;
  through_ = name == "-" ||
             (stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode));
}

Output::~Output() {
  discard();
}

int Output::create() {
  discard();
  struct stat st;
  const bool older = stat(path_.c_str(), &st) == 0;
  if (older && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  if (older && access(path_.c_str(), W_OK) != 0) return -1;
  const SignalsHeld held;
  int slot = 0;
  while (slot < kSlots && g_temporaries[slot].load() != nullptr) ++slot;
  if (slot == kSlots) {
    errno = EMFILE;
    return -1;
  }
  std::string pattern = folder_of(path_) + ".partscore-frontier.XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return -1;
  temp_ = std::move(pattern);
  slot_ = slot;
  g_temporaries[slot_].store(temp_.c_str());
  fchmod(fd, text::replacement_mode(path_));
  return fd;
}

int Output::commit() {
  if (slot_ < 0) return 0;
  const int err = rename(temp_.c_str(), path_.c_str()) == 0 ? 0 : errno;
  if (err == 0) {
    const SignalsHeld held;
    g_temporaries[slot_].store(nullptr);
    slot_ = -1;
    temp_.clear();
  } else {
    discard();
  }
  return err;
}

void Output::discard() {
  if (slot_ < 0) return;
  const SignalsHeld held;
  unlink(temp_.c_str());
  g_temporaries[slot_].store(nullptr);
  slot_ = -1;
  temp_.clear();
}

void install_signal_cleanup() {
  for (const int sig : kEndingSignals) {
    struct sigaction old = {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction act = {};
    act.sa_handler = on_ending_signal;
    act.sa_flags = SA_RESETHAND;
    sigemptyset(&act.sa_mask);
    for (const int other : kEndingSignals) sigaddset(&act.sa_mask, other);
    sigaction(sig, &act, nullptr);
  }
  signal(SIGXFSZ, SIG_IGN);
}

void set_running_child(pid_t group) {
  g_child.store(group);
}

int spawn_recorded_child(pid_t &pid, const char *program, const posix_spawn_file_actions_t *actions,
                         posix_spawnattr_t *attr, char *const argv[]) {
  const SignalsHeld held;
  short flags = 0;
  posix_spawnattr_getflags(attr, &flags);
  posix_spawnattr_setsigmask(attr, &held.before());
  posix_spawnattr_setflags(attr, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK));
  const int spawned = posix_spawnp(&pid, program, actions, attr, argv, environ);
  if (spawned == 0) g_child.store(pid);
  return spawned;
}

void remove_temporaries() {
  for (std::atomic<const char *> &t : g_temporaries) {
    const char *name = t.exchange(nullptr);
    if (name != nullptr) unlink(name);
  }
}

}  // namespace frontier
