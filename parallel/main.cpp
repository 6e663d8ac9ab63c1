// partscore-parallel: scores one partition file with scorecomplexity or scorecost on one or many
// hosts through GNU parallel and writes one result file, byte-identical to a single run.
//
// The partition file is cut where the programs stop reading and split at line ends into chunk
// files in a work folder (beside the job log). GNU parallel runs one job per chunk on the hosts,
// the chunk on the job's standard input; the job there pipes it straight into the program
// (--partfile=-), whose results (--outfile=-) come back on standard output; nothing is kept on
// the host. GNU parallel tags every line of a job's output with the job's number and hands it
// on through pipes to this program, which writes the results of each chunk into the work folder
// itself, keeps the chunk's messages in memory and its job log entry as it arrives, and joins
// the chunks in order into a temporary file beside the result file, which is renamed at the
// end; a result file that is not a regular file (a FIFO, a device, "-") is written through
// instead.
//
// GNU parallel runs in a process group of its own with the parent-death signal set (so it ends
// its jobs when this program ends, however it ends), and it and its jobs hold a lock in the work
// folder that a later run waits for.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "parallel/chunks.h"
#include "parallel/work.h"
#include "text/files.h"
#include "text/messages.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char *kProg = "partscore-parallel";

constexpr const char *kUsage =
    R"(usage: partscore-parallel [-S SSHLOGINS | --sshloginfile F] [--jobs-per-host N]
                          [--chunk SIZE] [--joblog F] [--resume]
                          --partfile IN --outfile OUT -- PROGRAM [OPTIONS...]

Scores the partition file IN with PROGRAM (scorecomplexity or scorecost) and its OPTIONS on one
or many hosts through GNU parallel and writes OUT, byte for byte as a single run would.

  -S, --sshlogin SSHLOGINS  hosts as GNU parallel takes them, e.g. "host1,host2,:" or
                            "ssh -p 2222 -i key host,:" (":" is the local host); may be
                            repeated; default: the local host alone
  --sshloginfile F          hosts from the file F, one per line, as GNU parallel reads them
  --jobs-per-host N         processes at a time on each host (default 1: each program uses
                            all CPUs of its host itself)
  --chunk SIZE              bytes of the partition file per chunk, with GNU parallel's
                            suffixes k, M, G (default 1M); chunks hold whole lines
  --joblog F                GNU parallel's job log; the results of the chunks are kept in
                            F.chunks until they are joined
  --resume                  run again after a run with the same arguments was killed or failed:
                            only the chunks that did not finish are scored (needs --joblog)
  --partfile IN             the partition file ("-": standard input; gzip-compressed or plain)
  --outfile OUT             the result file ("-": standard output)
  --help                    this text
  --version                 the version

PROGRAM must be on the PATH of every host (or be given by a path valid on every host); the
tables it reads must be under the same path on every host. partscore-parallel adds
--partfile and --outfile of each chunk after OPTIONS.
)";

// Chunks handed to one run of GNU parallel, so that its command line stays short.
constexpr size_t kBatch = 2000;
// How long a run waits for the jobs of an earlier one (ended by their parent-death signal) to
// go before it refuses.
constexpr auto kJobsWait = std::chrono::seconds(5);

// The signal that stops the run, and the pipe that wakes the loop reading GNU parallel; set by
// the signal handler, which can reach nothing else.
volatile sig_atomic_t g_signal = 0;
int g_wake = -1;

extern "C" void on_signal(int s) {
  if (!g_signal) g_signal = s;
  const int saved = errno;
  if (g_wake >= 0) [[maybe_unused]]
    ssize_t n = write(g_wake, "x", 1);
  errno = saved;
}

// Ends the run with a status; its message is written before.
struct Exit {
  int status;
};

bool starts_with(const std::string &s, const char *prefix) {
  return s.rfind(prefix, 0) == 0;
}

// Quotes a word for a POSIX shell.
std::string shell_quote(const std::string &w) {
  std::string out = "'";
  for (char c : w) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// A word as one would type it: quoted only where the shell needs it.
std::string typed(const std::string &w) {
  const bool plain = !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_@%+=:,./-", c);
  });
  return plain ? w : shell_quote(w);
}

bool all_digits(const std::string &s, bool first_nonzero) {
  if (s.empty() || (first_nonzero && s[0] == '0')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool same_inode(const std::string &a, const std::string &b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The path with every symbolic link followed, also a dangling one and missing parts (as
// realpath -m gives it).
std::string resolved(const std::string &path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  for (int i = 0; i < 40 && fs::is_symlink(p, ec); ++i) {
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) break;
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  const fs::path out = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal().string() : out.string();
}

std::string dirname_of(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string basename_of(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> on_path(const std::string &name) {
  const char *path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  for (;;) {
    const size_t colon = dirs.find(':', at);
    // An empty entry is the current folder.
    const std::string dir =
        dirs.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    std::string candidate = dir.empty() ? std::string(1, '.') : dir;
    candidate.append("/").append(name);
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string::npos) return std::nullopt;
    at = colon + 1;
  }
}

// An exclusive lock on the file path (made if missing), held on a descriptor kept open: 0 when
// taken, 1 when another holds it, 2 when the file cannot be opened. A lock file that its run
// removed on the way out is not taken: the one now under that name is tried. inherit: the
// descriptor is handed on to GNU parallel and its jobs.
int take_lock(const std::string &path, int &fd, bool inherit = false) {
  for (;;) {
    fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | (inherit ? 0 : O_CLOEXEC), 0666);
    if (fd < 0) return 2;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      fd = -1;
      return 1;
    }
    struct stat held, now;
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
        held.st_ino == now.st_ino)
      return 0;
    close(fd);
  }
}

// Reads what is there on a non-blocking descriptor into buf; false at its end.
bool read_some(int fd, std::string &buf) {
  char block[65536];
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n > 0) {
      buf.append(block, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

std::string clock_text(long s) {
  char buf[32];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

// A job of the current batch: its chunk, its results file while they arrive, its messages.
struct Running {
  long chunk = 0;
  std::string out_path;
  std::unique_ptr<FILE, int (*)(FILE *)> out{nullptr, std::fclose};
  std::string err;
  bool ended = false;
};

// One failed job, reported when GNU parallel has ended.
struct Failure {
  long chunk;
  parallel::Job job;
  long long bytes;
  std::string messages;
};

class Runner {
 public:
  int run(int argc, char **argv);
  void cleanup();

 private:
  [[noreturn]] void die(int status, const std::string &message);
  [[noreturn]] void usage_error(const std::string &message);
  void parse(int argc, char **argv);
  void check_output();
  void take_locks();
  void remove_left_work(const std::string &lock);
  void make_work();
  int jobs_lock(const std::string &dir, bool wait);
  void prepare_chunks();
  std::string job_string() const;
  void run_batch(const std::vector<long> &list);
  void spawn(const std::vector<std::string> &args);
  void on_stdout_line(const std::string &line);
  void on_stderr_line(const std::string &line);
  void on_joblog_line(const std::string &line);
  void drain();
  void finish_job(long seq, const parallel::Job &entry);
  void write_failed(const std::string &path, int err);
  void append_joblog(const std::string &entry);
  void stop_parallel();
  void show_progress(bool force);
  void clear_progress();
  std::string resume_command() const;
  [[noreturn]] void failed(bool reported);
  [[noreturn]] void stopped();
  void write_out();

  std::vector<std::string> invoked_;
  // The command line.
  std::vector<std::string> sshargs_;
  long hosts_ = 0, jobs_ = 1;
  std::string chunk_ = "1M";
  uint64_t chunk_size_ = 0;
  std::string joblog_, partfile_, outfile_;
  bool resume_ = false, have_partfile_ = false, have_outfile_ = false;
  std::vector<std::string> program_;
  std::string parallel_;
  // How OUT is written.
  enum class OutMode { kRename, kThrough, kStdout } outmode_ = OutMode::kRename;
  std::string target_, outdir_;
  // What this run made or holds.
  bool own_joblog_ = false;
  int joblog_fd_ = -1, out_fd_ = -1, jobs_fd_ = -1;
  std::string outlock_, work_, tmp_;
  std::vector<parallel::Chunk> manifest_;
  uint64_t largest_ = 0;
  long lines_total_ = 0, lines_done_ = 0, chunks_done_ = 0;
  // The batch in progress.
  pid_t parallel_pid_ = -1;
  int out_pipe_ = -1, err_pipe_ = -1, log_pipe_ = -1;
  std::string out_buf_, err_buf_, log_buf_;
  std::vector<long> list_;
  std::map<long, Running> batch_;
  size_t ended_ = 0;
  std::string joblog_header_;
  std::unique_ptr<FILE, int (*)(FILE *)> run_log_{nullptr, std::fclose};
  std::string parallel_messages_;
  std::vector<Failure> failures_;
  std::string write_error_;
  bool terminated_ = false;
  // The progress line.
  bool progress_ = false, progress_shown_ = false, progress_started_ = false;
  Clock::time_point progress_start_, progress_last_;
  long progress_first_ = 0;
  int columns_ = 80;
  int wake_[2] = {-1, -1};
};

void Runner::die(int status, const std::string &message) {
  clear_progress();
  std::fprintf(stderr, "%s: %s\n", kProg, message.c_str());
  throw Exit{status};
}

void Runner::usage_error(const std::string &message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProg, message.c_str(), kProg);
  throw Exit{2};
}

void Runner::parse(int argc, char **argv) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string opt = argv[i];
    std::string name = opt, value;
    bool inline_value = false;
    if (starts_with(opt, "--") && opt.find('=') != std::string::npos) {
      name = opt.substr(0, opt.find('='));
      value = opt.substr(opt.find('=') + 1);
      inline_value = true;
    } else if (starts_with(opt, "-S") && opt.size() > 2) {
      name = "-S";
      value = opt.substr(2);
      inline_value = true;
    }
    static const char *const kValued[] = {"-S",       "--sshlogin",      "--sshloginfile",
                                          "--slf",    "--jobs-per-host", "--chunk",
                                          "--joblog", "--partfile",      "--outfile"};
    static const char *const kFlags[] = {"--resume", "--help", "--version", "--"};
    const auto is = [&](const auto &names) {
      return std::any_of(std::begin(names), std::end(names),
                         [&](const char *n) { return name == n; });
    };
    if (is(kValued)) {
      if (!inline_value) {
        if (i + 1 >= argc) usage_error("option " + name + " needs a value");
        value = argv[++i];
      }
    } else if (is(kFlags)) {
      if (inline_value) usage_error("option " + name + " takes no value");
    } else {
      usage_error("unknown option " + opt);
    }
    if (name == "-S" || name == "--sshlogin") {
      sshargs_.insert(sshargs_.end(), {"-S", value});
      size_t at = 0;
      for (;;) {
        const size_t comma = value.find(',', at);
        const std::string part = value.substr(at, comma - at);
        if (part.find_first_not_of(" \t\n\v\f\r") != std::string::npos) ++hosts_;
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
    } else if (name == "--sshloginfile" || name == "--slf") {
      // ".." is GNU parallel's name for the sshloginfile in its own folder.
      if (value == "..") {
        const char *home = std::getenv("PARALLEL_HOME");
        value = home ? std::string(home)
                     : std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.parallel";
        value += "/sshloginfile";
      }
      std::FILE *f = std::fopen(value.c_str(), "r");
      if (!f) die(2, "cannot read the sshloginfile " + value);
      char *line = nullptr;
      size_t cap = 0;
      while (getline(&line, &cap, f) > 0) {
        const char *p = line;
        while (*p && std::strchr(" \t\v\f\r", *p)) ++p;
        if (*p && *p != '#' && *p != '\n') ++hosts_;
      }
      std::free(line);
      std::fclose(f);
      sshargs_.insert(sshargs_.end(), {"--sshloginfile", resolved(value)});
    } else if (name == "--jobs-per-host") {
      if (!all_digits(value, true) || value.size() > 9)
        usage_error("--jobs-per-host needs a positive number, not '" + value + "'");
      jobs_ = std::atol(value.c_str());
    } else if (name == "--chunk") {
      const std::string digits = !value.empty() && std::strchr("kKmMgG", value.back())
                                     ? value.substr(0, value.size() - 1)
                                     : value;
      const auto size = all_digits(digits, true) ? parallel::parse_size(value) : std::nullopt;
      if (!size) usage_error("--chunk needs a size such as 64k, 1M or 2G, not '" + value + "'");
      chunk_ = value;
      chunk_size_ = *size;
    } else if (name == "--joblog") {
      joblog_ = value;
    } else if (name == "--resume") {
      resume_ = true;
    } else if (name == "--partfile") {
      partfile_ = value;
      have_partfile_ = true;
    } else if (name == "--outfile") {
      outfile_ = value;
      have_outfile_ = true;
    } else if (name == "--help") {
      std::fputs(kUsage, stdout);
      throw Exit{0};
    } else if (name == "--version") {
      std::printf("%s: Version %s\n", kProg, PARTSCORE_VERSION);
      throw Exit{0};
    } else if (name == "--") {
      ++i;
      break;
    }
  }
  program_.assign(argv + std::min(i, argc), argv + argc);
  if (!have_partfile_ || partfile_.empty()) usage_error("--partfile IN is required");
  if (!have_outfile_ || outfile_.empty()) usage_error("--outfile OUT is required");
  if (program_.empty() || program_[0].empty())
    usage_error("no program: give it after --, e.g. -- scorecost --needfile=...");
  if (resume_ && joblog_.empty()) usage_error("--resume needs the --joblog of the run to resume");
  if (resume_ && partfile_ == "-")
    usage_error(
        "--resume cannot take --partfile -: standard input is read once; save it in a file to "
        "resume");
  if (hosts_ == 0) hosts_ = 1;
  if (chunk_size_ == 0) chunk_size_ = *parallel::parse_size(chunk_);
}

void Runner::check_output() {
  if (partfile_ != "-") {
    struct stat st;
    if (stat(partfile_.c_str(), &st) != 0)
      die(1, "couldn't read partitions " + partfile_ + ": no such file");
    if (!S_ISREG(st.st_mode))
      die(1, "couldn't read partitions " + partfile_ + ": not a regular file");
    if (access(partfile_.c_str(), R_OK) != 0)
      die(1, "couldn't read partitions " + partfile_ + ": not readable");
  }
  // A regular file, or one that does not exist yet, is written as a temporary file beside it
  // that is renamed at the end (through a symbolic link: beside the file it leads to, which is
  // renamed over; the link stays). Anything else (a FIFO, a device, "-") is opened for writing
  // at the end and the results copied into it, as the programs write it: it is never unlinked,
  // renamed over or changed in mode.
  target_ = outfile_;
  const auto device = [](const std::string &p) {
    return starts_with(p, "/dev/") || starts_with(p, "/proc/");
  };
  struct stat st;
  if (outfile_ == "-") {
    outmode_ = OutMode::kStdout;
  } else if (device(outfile_)) {
    outmode_ = OutMode::kThrough;
  } else {
    if (lstat(outfile_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) target_ = resolved(outfile_);
    if (device(target_)) {
      outmode_ = OutMode::kThrough;
    } else if (stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      die(1, "couldn't write " + outfile_ + ": a folder");
    } else if (stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      outmode_ = OutMode::kThrough;
    }
  }
  if (outmode_ != OutMode::kRename) return;
  // As the programs do: OUT must not be the partition file or a table, which it would replace.
  const auto refuse = [&](const std::string &option, const std::string &name) {
    if (!text::same_file(target_, name)) return;
    std::fputs(text::names_same_file(kProg, "outfile", option, name).c_str(), stderr);
    throw Exit{1};
  };
  refuse("partfile", partfile_);
  const std::vector<std::string> options(program_.begin() + 1, program_.end());
  for (const auto &[option, name] : parallel::read_program_options(program_[0], options).tables())
    refuse(option, name);
  outdir_ = dirname_of(target_);
  if (stat(outdir_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(outdir_.c_str(), W_OK) != 0)
    die(1, "couldn't write " + outfile_ + ": its folder is not writable");
}

// One run per job log and per OUT: a second one refuses at once and touches nothing.
void Runner::take_locks() {
  if (!joblog_.empty()) {
    joblog_ = resolved(joblog_);
    switch (take_lock(joblog_, joblog_fd_)) {
      case 0:
        own_joblog_ = true;
        work_ = joblog_ + ".chunks";
        break;
      case 1:
        die(1, "another run is using the job log " + joblog_ + " (its work folder " + joblog_ +
                   ".chunks); wait for it to end or stop it");
      default:
        die(1, "couldn't open the job log " + joblog_);
    }
  }
  if (outmode_ == OutMode::kRename) {
    const std::string path = target_ + ".partscore-parallel.lock";
    switch (take_lock(path, out_fd_)) {
      case 0:
        outlock_ = path;
        remove_left_work(path);
        break;
      case 1: {
        std::string other;
        parallel::read_file(path, other);
        while (!other.empty() && other.back() == '\n') other.pop_back();
        die(1, "another run is writing " + outfile_ +
                   (other.empty() ? "" : " (its work folder " + other + ")") +
                   "; wait for it to end or stop it");
      }
      default:
        die(1, "couldn't write beside " + outfile_);
    }
  }
}

// The lock in the work folder that GNU parallel and its jobs hold: taken when no job of an
// earlier run holds it any more (waiting a moment for jobs that are ending), kept for this run.
int Runner::jobs_lock(const std::string &dir, bool wait) {
  if (jobs_fd_ >= 0) close(jobs_fd_);
  jobs_fd_ = -1;
  const auto until = Clock::now() + kJobsWait;
  for (;;) {
    const int got = take_lock(dir + "/jobs.lock", jobs_fd_, true);
    if (got != 1 || !wait || Clock::now() >= until || g_signal) return got;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// A lock file of OUT that is there when its lock is taken was left by a run that was killed; it
// names that run's work folder. A temporary one beside OUT (a run without a job log) is of no
// use to anyone and goes, once no job of that run holds it.
void Runner::remove_left_work(const std::string &lock) {
  std::string left;
  if (!parallel::read_file(lock, left) || left.empty() || left.back() != '\n') return;
  left.pop_back();
  const std::string stem = basename_of(target_) + ".chunks.";
  const std::string name = basename_of(left);
  if (name.size() != stem.size() + 6 || name.compare(0, stem.size(), stem) != 0 ||
      !same_inode(dirname_of(left), outdir_))
    return;
  int fd = -1;
  if (take_lock(left + "/jobs.lock", fd) != 0) return;
  std::error_code ec;
  fs::remove_all(left, ec);
  close(fd);
}

void Runner::make_work() {
  // The work folder: the chunks and their results, beside the job log or, without one, in a
  // temporary folder beside the result file (in the temporary folder when OUT is not a file).
  if (!own_joblog_) {
    const char *tmpdir = std::getenv("TMPDIR");
    std::string pattern =
        outmode_ == OutMode::kRename
            ? outdir_ + "/" + basename_of(target_) + ".chunks.XXXXXX"
            : std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/partscore-parallel.XXXXXX";
    if (!mkdtemp(pattern.data())) {
      die(1, outmode_ == OutMode::kRename ? "couldn't make a folder beside " + outfile_
                                          : "couldn't make a folder in " + dirname_of(pattern) +
                                                ": " + std::strerror(errno));
    }
    work_ = resolved(pattern);
  }
  // The lock of OUT names the work folder for the message of a second run; a failed write
  // loses only that.
  if (out_fd_ >= 0 && ftruncate(out_fd_, 0) == 0) {
    const std::string line = work_ + "\n";
    [[maybe_unused]] const ssize_t n = write(out_fd_, line.data(), line.size());
  }
}

void Runner::prepare_chunks() {
  // What the chunks were made from; --resume refuses the work folder of another run, and a
  // partition file whose content changed since it was cut.
  std::string signature = "partfile ";
  signature.append(partfile_ == "-" ? "-" : resolved(partfile_)).append("\nchunk ").append(chunk_);
  signature.append("\nprogram");
  for (const std::string &w : program_) signature.append(" ").append(shell_quote(w));
  signature += "\n";
  std::string had;
  const auto busy = [&] {
    die(1, "jobs of an earlier run are still running in " + work_ +
               "; wait for them to end or stop them");
  };
  if (resume_ && parallel::read_file(work_ + "/run", had)) {
    if (had != signature) {
      die(1, work_ +
                 " was made for another run (other partition file, chunk size or program); run "
                 "without --resume to start afresh");
    }
    if (jobs_lock(work_, true) == 1) busy();
    const std::string changed = partfile_ + " has changed since its chunks in " + work_ +
                                " were cut; run without --resume to start afresh";
    // The size first, which costs nothing; then the content.
    struct stat st;
    std::string size;
    parallel::read_file(work_ + "/size", size);
    if (stat(partfile_.c_str(), &st) != 0 || std::to_string(st.st_size) + "\n" != size)
      die(1, changed);
    const auto sum = parallel::checksum_file(partfile_);
    if (!sum) throw Exit{1};
    parallel::Input input;
    if (!parallel::read_input(work_, input) || input.checksum != *sum) die(1, changed);
    manifest_ = parallel::read_manifest(work_);
    if (!parallel::verify(work_, manifest_))
      die(1, "the work folder " + work_ + " is damaged; run without --resume");
    // What a run that was killed left of the chunks it had not finished.
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(work_, ec)) {
      const std::string name = entry.path().filename().string();
      if (starts_with(name, "out.") || name == "joblog.run") fs::remove(entry.path(), ec);
    }
  } else {
    if (own_joblog_) {
      std::error_code ec;
      if (fs::is_directory(work_, ec) && jobs_lock(work_, true) == 1) busy();
      fs::remove_all(work_, ec);
      if (!fs::create_directories(work_, ec) && ec)
        die(1, "couldn't make the folder " + work_ + ": " + ec.message());
      if (ftruncate(joblog_fd_, 0) != 0) die(1, "couldn't write the job log " + joblog_);
    }
    if (jobs_lock(work_, false) != 0) die(1, "couldn't write " + work_ + "/jobs.lock");
    const auto split =
        parallel::split_file(partfile_, work_, chunk_size_, [] { return g_signal != 0; });
    if (g_signal) stopped();
    if (!split) throw Exit{1};
    if (partfile_ != "-") {
      struct stat st;
      stat(partfile_.c_str(), &st);
      const std::string size = std::to_string(st.st_size) + "\n";
      std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen((work_ + "/size").c_str(), "wb"),
                                               std::fclose);
      if (!f || std::fputs(size.c_str(), f.get()) < 0 || std::fclose(f.release()) != 0)
        die(1, "couldn't write " + work_ + "/size: " + std::strerror(errno));
    }
    // Written last: a folder without it is started afresh.
    std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen((work_ + "/run").c_str(), "wb"),
                                             std::fclose);
    if (!f || std::fputs(signature.c_str(), f.get()) < 0 || std::fclose(f.release()) != 0)
      die(1, "couldn't write " + work_ + "/run: " + std::strerror(errno));
    manifest_ = parallel::read_manifest(work_);
  }
  if (jobs_fd_ < 0 && jobs_lock(work_, false) != 0)
    die(1, "couldn't write " + work_ + "/jobs.lock");
  for (size_t k = 1; k <= manifest_.size(); ++k) {
    largest_ = std::max(largest_, manifest_[k - 1].length);
    lines_total_ += manifest_[k - 1].lines;
    if (access(parallel::file(work_, "done", static_cast<long>(k)).c_str(), F_OK) == 0) {
      ++chunks_done_;
      lines_done_ += manifest_[k - 1].lines;
    }
  }
}

// The job on each host (POSIX sh on one line, without '!' for csh users): pipes its standard
// input, the chunk, into the program through tee, which gives a copy to wc to count; writes the
// results to standard output, and on standard error a marker line first (what a shell start-up
// writes before it is not the program's), then the program's messages, then the bytes that
// reached the program (a launcher that lost the chunk on its way is found out so).
std::string Runner::job_string() const {
  std::string cwd;
  const char *pwd = std::getenv("PWD");
  if (pwd && *pwd == '/' && same_inode(pwd, ".")) {
    cwd = pwd;
  } else {
    std::error_code ec;
    cwd = fs::current_path(ec).string();
  }
  std::string job = "w=";
  job.append(shell_quote(cwd)).append("; m=").append(manifest_.empty() ? "empty" : "stdin");
  job.append("; set --");
  for (const std::string &w : program_) job.append(" ").append(shell_quote(w));
  job += "; ";
  job += R"(h=$(uname -n); cd "$w" 2>/dev/null; )";
  job +=
      R"(command -v "$1" >/dev/null 2>&1 || { printf "%s\n" "partscore-parallel: $1: no such program on $h" >&2; exit 127; }; )";
  job += R"(printf "partscore-parallel-chunk\n" >&2; )";
  job += R"(if [ "$m" = empty ]; then exec "$@" --partfile=- --outfile=- </dev/null; fi; )";
  job += R"(exec 3>&1; )";
  job +=
      R"(r=$( { { tee /dev/fd/5 | { "$@" --partfile=- --outfile=- >&3 3>&- 5>&- 6>&-; echo "status $?" >&6; }; } 5>&1 | { n=$(wc -c); echo "bytes $n" >&6; }; } 6>&1 ); )";
  job +=
      R"(s=1; n=-1; p=; for x in $r; do case $p in status) s=$x ;; bytes) n=$x ;; esac; p=$x; done; )";
  job += R"(printf "partscore-parallel-bytes %s\n" "$n" >&2; exit $s)";
  return job;
}

void Runner::spawn(const std::vector<std::string> &args) {
  int out[2], err[2], log[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(log, O_CLOEXEC) != 0)
    die(1, std::string("couldn't start GNU parallel: ") + std::strerror(errno));
  // GNU parallel without the user's profiles, with its caches in the work folder, and the job.
  const std::string home = work_ + "/parallel-home";
  std::error_code ec;
  fs::create_directories(home, ec);
  std::vector<std::string> env;
  for (char **e = environ; *e; ++e) {
    const std::string var = *e;
    if (starts_with(var, "PARALLEL=") || starts_with(var, "PARALLEL_HOME=") ||
        starts_with(var, "PARTSCORE_PARALLEL_JOB="))
      continue;
    env.push_back(var);
  }
  env.push_back("PARALLEL_HOME=" + home);
  env.push_back("PARTSCORE_PARALLEL_JOB=" + job_string());
  std::vector<char *> envp;
  for (std::string &v : env) envp.push_back(v.data());
  envp.push_back(nullptr);

  // setpriv (util-linux) sets the parent-death signal, which an exec keeps: GNU parallel ends
  // its jobs and itself when this program ends, also by SIGKILL.
  std::vector<std::string> command;
  if (const auto setpriv = on_path("setpriv")) command = {*setpriv, "--pdeathsig", "TERM"};
  command.push_back(parallel_);
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &a : command) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_adddup2(&actions, log[1], 3);
  posix_spawn_file_actions_addchdir_np(&actions, work_.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int failed =
      posix_spawn(&parallel_pid_, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  for (int fd : {out[1], err[1], log[1]}) close(fd);
  if (failed) {
    parallel_pid_ = -1;
    for (int fd : {out[0], err[0], log[0]}) close(fd);
    die(1, "couldn't start GNU parallel (" + parallel_ + "): " + std::strerror(failed));
  }
  out_pipe_ = out[0];
  err_pipe_ = err[0];
  log_pipe_ = log[0];
  for (int fd : {out_pipe_, err_pipe_, log_pipe_})
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// "<seq>\t": the tag of GNU parallel on every line of a job's output; 0 for a line without it.
long tag_of(const std::string &line, size_t &rest) {
  const size_t tab = line.find('\t');
  if (tab == std::string::npos || tab == 0 || tab > 18) return 0;
  long seq = 0;
  for (size_t i = 0; i < tab; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    seq = seq * 10 + (line[i] - '0');
  }
  rest = tab + 1;
  return seq;
}

void Runner::on_stdout_line(const std::string &line) {
  size_t rest = 0;
  const long seq = tag_of(line, rest);
  auto it = batch_.find(seq);
  if (it == batch_.end() || it->second.ended || it->second.chunk == 0) return;
  Running &job = it->second;
  if (!write_error_.empty()) return;
  if (!job.out) {
    job.out_path = parallel::file(work_, "out", job.chunk);
    job.out.reset(std::fopen(job.out_path.c_str(), "wb"));
    if (!job.out) return write_failed(job.out_path, errno);
  }
  const size_t n = line.size() - rest;
  if (std::fwrite(line.data() + rest, 1, n, job.out.get()) != n) write_failed(job.out_path, errno);
}

void Runner::on_stderr_line(const std::string &line) {
  size_t rest = 0;
  const long seq = tag_of(line, rest);
  auto it = batch_.find(seq);
  if (seq == 0 || it == batch_.end()) {
    parallel_messages_ += line;
    return;
  }
  it->second.err.append(line, rest, std::string::npos);
}

void Runner::on_joblog_line(const std::string &line) {
  if (joblog_header_.empty()) {
    joblog_header_ = line;
  } else {
    // GNU parallel writes a job's output before its entry: all of it is in the pipes now.
    drain();
    for (const auto &[seq, entry] : parallel::parse_joblog(line)) finish_job(seq, entry);
  }
  if (!write_error_.empty()) return;
  const std::string path = work_ + "/joblog.run";
  if (!run_log_) {
    run_log_.reset(std::fopen(path.c_str(), "wb"));
    if (!run_log_) return write_failed(path, errno);
  }
  if (std::fwrite(line.data(), 1, line.size(), run_log_.get()) != line.size() ||
      std::fflush(run_log_.get()) != 0)
    write_failed(path, errno);
}

void Runner::write_failed(const std::string &path, int err) {
  if (write_error_.empty()) {
    write_error_ = "couldn't write " + path + ": " + std::strerror(err);
    stop_parallel();
  }
}

void Runner::append_joblog(const std::string &entry) {
  if (!own_joblog_) return;
  struct stat st;
  std::string text;
  if (fstat(joblog_fd_, &st) == 0 && st.st_size == 0) text = joblog_header_;
  text += entry;
  if (write(joblog_fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    write_failed(joblog_, errno);
}

void Runner::finish_job(long seq, const parallel::Job &entry) {
  auto it = batch_.find(seq);
  if (it == batch_.end() || it->second.ended) return;
  Running &job = it->second;
  job.ended = true;
  ++ended_;
  const long k = job.chunk;
  // The entry with the chunk's number instead of the job's, and the chunk and its lines
  // instead of the command, which is the same for every job.
  std::string line = std::to_string(k) + entry.line.substr(entry.line.find('\t'));
  size_t command = 0;
  for (int i = 0; i < 8 && command != std::string::npos; ++i)
    command = line.find('\t', command + 1);
  if (command != std::string::npos) {
    line.resize(command + 1);
    line += k == 0
                ? std::string("the run of an empty file")
                : "chunk " + std::to_string(k) + ": " + parallel::lines_of(manifest_, k, partfile_);
  }
  std::replace(line.begin(), line.end(), '\n', ' ');  // a name with a line end stays on one line
  append_joblog(line + "\n");

  long long bytes;
  std::optional<parallel::Refused> refused;
  std::string text =
      parallel::messages(job.err, partfile_, parallel::lines_before(manifest_, k), bytes, refused);
  const bool known = k >= 1 && static_cast<size_t>(k) <= manifest_.size();
  const long long want = known ? static_cast<long long>(manifest_[k - 1].length) : 0;
  const bool whole = k == 0 || (known && bytes == want);
  if (!entry.ok() || !whole) {
    if (job.out) job.out.reset();
    if (!job.out_path.empty()) std::remove(job.out_path.c_str());
    if (refused) text += parallel::refused_text(*refused);
    failures_.push_back({k, entry, bytes, std::move(text)});
    return;
  }
  if (!write_error_.empty()) return;
  // The results are kept as done.<k> once they and the messages are whole on disk.
  const std::string out = job.out_path.empty() ? parallel::file(work_, "out", k) : job.out_path;
  if (k > 0) {
    if (!job.out) job.out.reset(std::fopen(out.c_str(), "wb"));
    if (!job.out) return write_failed(out, errno);
    if (std::fclose(job.out.release()) != 0) return write_failed(out, errno);
  }
  const std::string err = parallel::file(work_, "done", k, ".err");
  {
    std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(err.c_str(), "wb"), std::fclose);
    if (!f || std::fwrite(job.err.data(), 1, job.err.size(), f.get()) != job.err.size() ||
        std::fclose(f.release()) != 0)
      return write_failed(err, errno);
  }
  if (k == 0) return;
  const std::string done = parallel::file(work_, "done", k);
  if (std::rename(out.c_str(), done.c_str()) != 0) return write_failed(done, errno);
  std::remove(parallel::file(work_, "part", k).c_str());
  ++chunks_done_;
  lines_done_ += manifest_[k - 1].lines;
}

// Takes in what the pipes hold, line by line.
void Runner::drain() {
  const auto lines = [](std::string &buf, auto &&each) {
    size_t at = 0;
    for (;;) {
      const size_t nl = buf.find('\n', at);
      if (nl == std::string::npos) break;
      each(buf.substr(at, nl + 1 - at));
      at = nl + 1;
    }
    buf.erase(0, at);
  };
  if (out_pipe_ >= 0) {
    if (!read_some(out_pipe_, out_buf_)) {
      close(out_pipe_);
      out_pipe_ = -1;
      if (!out_buf_.empty()) out_buf_ += '\n';
    }
    lines(out_buf_, [&](const std::string &l) { on_stdout_line(l); });
  }
  if (err_pipe_ >= 0) {
    if (!read_some(err_pipe_, err_buf_)) {
      close(err_pipe_);
      err_pipe_ = -1;
      if (!err_buf_.empty()) err_buf_ += '\n';
    }
    lines(err_buf_, [&](const std::string &l) { on_stderr_line(l); });
  }
}

void Runner::stop_parallel() {
  if (parallel_pid_ > 0 && !terminated_) {
    kill(parallel_pid_, SIGTERM);
    terminated_ = true;
  }
}

void Runner::run_batch(const std::vector<long> &list) {
  list_ = list;
  batch_.clear();
  ended_ = 0;
  for (size_t i = 0; i < list.size(); ++i) batch_[static_cast<long>(i) + 1].chunk = list[i];
  joblog_header_.clear();
  parallel_messages_.clear();
  std::vector<std::string> args = {
      "--plain",  "--will-cite", "--halt",      "now,fail=1", "-j", std::to_string(jobs_),
      "--joblog", "/dev/fd/3",   "--tagstring", "{#}"};
  const char *tmpdir = std::getenv("TMPDIR");
  args.insert(args.end(),
              {"--tmpdir", tmpdir && *tmpdir ? tmpdir : "/tmp", "--env", "PARTSCORE_PARALLEL_JOB"});
  for (const char *var : {"PARTSCORE_THREADS", "PARTSCORE_PROGRESS"}) {
    if (std::getenv(var)) args.insert(args.end(), {"--env", var});
  }
  args.insert(args.end(), sshargs_.begin(), sshargs_.end());
  const std::string command = R"(sh -c "$PARTSCORE_PARALLEL_JOB")";
  if (list.size() == 1 && list[0] == 0) {
    // Nothing to score: the program runs once all the same, so that a run that fails fails here.
    args.insert(args.end(), {command, ":::", "1"});
  } else {
    // One job per chunk file, in the order of the list: GNU parallel pipes each file whole
    // (--pipe-part with a block larger than the largest chunk) to the job's standard input.
    args.insert(args.end(), {"--pipe-part", "--block", std::to_string(largest_ + 1)});
    for (long k : list) args.insert(args.end(), {"-a", "part." + std::to_string(k)});
    args.push_back(command);
  }
  spawn(args);
  show_progress(true);
  bool signalled = false;
  int status = 0;
  bool exited = false;
  while (out_pipe_ >= 0 || err_pipe_ >= 0 || log_pipe_ >= 0) {
    std::vector<pollfd> fds;
    for (int fd : {out_pipe_, err_pipe_, log_pipe_, wake_[0]}) {
      if (fd >= 0) fds.push_back({fd, POLLIN, 0});
    }
    const int n = poll(fds.data(), fds.size(), 500);
    if (n < 0 && errno != EINTR) break;
    if (g_signal && !signalled) {
      signalled = true;
      stop_parallel();
    }
    char sink[64];
    while (read(wake_[0], sink, sizeof sink) > 0) {
    }
    // Once GNU parallel has ended, all it wrote is in the pipes: they are read to the end of what
    // they hold, also when a job it left behind still holds one of them open.
    exited = waitpid(parallel_pid_, &status, WNOHANG) == parallel_pid_;
    drain();
    if (log_pipe_ >= 0) {
      const bool open = read_some(log_pipe_, log_buf_);
      size_t at = 0;
      for (;;) {
        const size_t nl = log_buf_.find('\n', at);
        if (nl == std::string::npos) break;
        on_joblog_line(log_buf_.substr(at, nl + 1 - at));
        at = nl + 1;
      }
      log_buf_.erase(0, at);
      if (!open) {
        close(log_pipe_);
        log_pipe_ = -1;
      }
    }
    show_progress(false);
    if (exited) {
      for (int *fd : {&out_pipe_, &err_pipe_, &log_pipe_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
      }
    }
  }
  while (!exited && waitpid(parallel_pid_, &status, 0) < 0 && errno == EINTR) {
  }
  parallel_pid_ = -1;
  terminated_ = false;
  run_log_.reset();
  // What this batch left unfinished goes; the job log of the batch too.
  for (auto &[seq, job] : batch_) {
    job.out.reset();
    if (!job.out_path.empty() && !job.ended) std::remove(job.out_path.c_str());
  }
  std::remove((work_ + "/joblog.run").c_str());
  if (g_signal) stopped();
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!failures_.empty() || !write_error_.empty() || !ok || ended_ < list.size()) {
    failed(!failures_.empty());
  }
}

void Runner::show_progress(bool force) {
  if (!progress_) return;
  const auto now = Clock::now();
  if (!force && now - progress_last_ < std::chrono::milliseconds(500)) return;
  progress_last_ = now;
  if (!progress_started_) {
    progress_started_ = true;
    progress_start_ = now;
    progress_first_ = lines_done_;
  }
  const long long ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now - progress_start_).count();
  const long rate = static_cast<long>(static_cast<long double>(lines_done_ - progress_first_) *
                                      1e9L / static_cast<long double>(ns > 0 ? ns : 1));
  const std::string left =
      rate > 0 ? clock_text((lines_total_ - lines_done_ + rate - 1) / rate) : "--:--";
  // Jobs running: GNU parallel keeps every slot busy while the batch has jobs left.
  const long slots = hosts_ * jobs_;
  const long running =
      parallel_pid_ > 0 ? std::min(static_cast<long>(list_.size() - ended_), slots) : 0;
  const std::string busy =
      jobs_ == 1
          ? std::to_string(std::min(running, hosts_)) + "/" + std::to_string(hosts_) + " hosts busy"
          : std::to_string(running) + "/" + std::to_string(slots) + " jobs running";
  std::string line = std::string(kProg) + ": " + std::to_string(chunks_done_) + "/" +
                     std::to_string(manifest_.size()) + " chunks, " + std::to_string(lines_done_) +
                     "/" + std::to_string(lines_total_) + " lines, " + std::to_string(rate) +
                     " lines/s, " + left + " left, " + busy;
  if (columns_ > 1 && line.size() > static_cast<size_t>(columns_ - 1)) line.resize(columns_ - 1);
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  progress_shown_ = true;
}

void Runner::clear_progress() {
  if (!progress_shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progress_shown_ = false;
}

// The command that resumes this run.
std::string Runner::resume_command() const {
  std::string out;
  bool seen = false, past = false;
  for (const std::string &a : invoked_) {
    if (!past && a == "--") {
      if (!seen) out += " --resume";
      past = true;
    }
    if (!past && a == "--resume") seen = true;
    out.append(" ").append(typed(a));
  }
  return out.substr(1);
}

void Runner::failed(bool reported) {
  clear_progress();
  for (const Failure &f : failures_) {
    const std::string host = f.job.host == ":" ? "the local host" : "host \"" + f.job.host + "\"";
    std::string status = f.job.signal != 0 ? "signal " + std::to_string(f.job.signal)
                                           : "exit status " + std::to_string(f.job.exitval);
    const bool known = f.chunk >= 1 && static_cast<size_t>(f.chunk) <= manifest_.size();
    if (f.job.ok()) {
      // The program ran and succeeded, but not on the whole chunk: the launcher on the host lost
      // (part of) its standard input.
      status = f.bytes < 0 || !known
                   ? std::string("exit status 0, but the job did not report its chunk")
                   : "a chunk of " + std::to_string(f.bytes) + " bytes instead of " +
                         std::to_string(manifest_[f.chunk - 1].length);
    }
    const std::string chunk = f.chunk == 0 ? "the run" : "chunk " + std::to_string(f.chunk);
    const std::string lines =
        known ? " (" + parallel::lines_of(manifest_, f.chunk, partfile_) + ")" : "";
    std::fprintf(stderr, "%s: %s%s failed on %s with %s:\n", kProg, chunk.c_str(), lines.c_str(),
                 host.c_str(), status.c_str());
    std::fwrite(f.messages.data(), 1, f.messages.size(), stderr);
    if (!f.messages.empty() && f.messages.back() != '\n') std::fputc('\n', stderr);
  }
  if (!write_error_.empty()) {
    std::fprintf(stderr, "%s: %s\n", kProg, write_error_.c_str());
  } else if (!reported) {
    std::fwrite(parallel_messages_.data(), 1, parallel_messages_.size(), stderr);
  }
  if (own_joblog_) {
    die(1, "failed; " + outfile_ +
               " is left as it was. To score only the chunks that did not finish:\n  " +
               resume_command());
  }
  die(1, "failed; " + outfile_ + " is left as it was");
}

// On a signal: GNU parallel was stopped (it ends its jobs), the temporary files go, and the
// command that resumes the run is shown; the work folder of a job log stays for --resume.
void Runner::stopped() {
  clear_progress();
  std::error_code ec;
  if (own_joblog_ && !fs::exists(work_ + "/run", ec)) {
    std::fprintf(stderr, "%s: stopped before the partition file was cut; nothing to resume\n",
                 kProg);
  } else if (own_joblog_) {
    std::fprintf(stderr,
                 "%s: stopped; the finished chunks are kept in %s. To score the rest:\n  %s\n",
                 kProg, work_.c_str(), resume_command().c_str());
  } else {
    std::fprintf(stderr,
                 "%s: stopped; nothing is kept without a job log: run with --joblog F to be able "
                 "to resume a stopped run with --resume\n",
                 kProg);
  }
  throw Exit{128 + g_signal};
}

void Runner::write_out() {
  if (outmode_ == OutMode::kStdout) {
    if (!parallel::join(work_, partfile_, stdout, "standard output")) throw Exit{1};
    return;
  }
  if (outmode_ == OutMode::kThrough) {
    std::unique_ptr<FILE, int (*)(FILE *)> out(std::fopen(outfile_.c_str(), "wb"), std::fclose);
    if (!out) die(1, "couldn't write " + outfile_ + ": " + std::strerror(errno));
    if (!parallel::join(work_, partfile_, out.get(), outfile_)) throw Exit{1};
    if (std::fclose(out.release()) != 0)
      die(1, "couldn't write " + outfile_ + ": " + std::strerror(errno));
    return;
  }
  std::string pattern = outdir_ + "/" + basename_of(target_) + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) die(1, "couldn't write beside " + outfile_);
  tmp_ = pattern;
  fchmod(fd, text::replacement_mode(target_));
  std::unique_ptr<FILE, int (*)(FILE *)> out(fdopen(fd, "wb"), std::fclose);
  if (!out) die(1, "couldn't write " + outfile_ + ": " + std::strerror(errno));
  if (!parallel::join(work_, partfile_, out.get(), outfile_)) throw Exit{1};
  if (std::fclose(out.release()) != 0)
    die(1, "couldn't write " + outfile_ + ": " + std::strerror(errno));
  if (std::rename(tmp_.c_str(), target_.c_str()) != 0) die(1, "couldn't write " + outfile_);
  tmp_.clear();
}

int Runner::run(int argc, char **argv) {
  invoked_.assign(argv, argv + argc);
  parse(argc, argv);
  const auto parallel = on_path("parallel");
  if (!parallel)
    die(1,
        "GNU parallel is not installed (Debian's package parallel; tools/install-deps installs "
        "it)");
  parallel_ = *parallel;
  // Options that stop the program (an options file written, the usage text, the menu) would fail
  // every chunk or put their text among the results: refused before anything runs.
  const std::vector<std::string> options(program_.begin() + 1, program_.end());
  // Neither program names an environment variable or a default options file for its options.
  if (const auto stop = parallel::read_program_options(program_[0], options).stopper) {
    std::fprintf(stderr, "%s: OPTIONS must score: '%s'%s %s\n", kProg, stop->word.c_str(),
                 stop->where.c_str(), stop->what.c_str());
    return 2;
  }
  check_output();

  const char *show = std::getenv("PARTSCORE_PROGRESS");
  const std::string setting = show ? show : "1";
  progress_ =
      isatty(2) && setting != "0" && setting != "no" && setting != "off" && setting != "false";
  winsize ws{};
  if (progress_ && ioctl(2, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) columns_ = ws.ws_col;

  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) die(1, "couldn't make a pipe");
  g_wake = wake_[1];
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  take_locks();
  make_work();
  prepare_chunks();
  if (g_signal) stopped();

  if (manifest_.empty()) {
    run_batch({0});
  } else {
    for (;;) {
      std::vector<long> list;
      for (size_t k = 1; k <= manifest_.size() && list.size() < kBatch; ++k) {
        if (access(parallel::file(work_, "done", static_cast<long>(k)).c_str(), F_OK) == 0)
          continue;
        if (access(parallel::file(work_, "part", static_cast<long>(k)).c_str(), F_OK) != 0)
          die(1, "the work folder " + work_ + " is damaged; run without --resume");
        list.push_back(static_cast<long>(k));
      }
      if (list.empty()) break;
      run_batch(list);
    }
  }
  clear_progress();
  if (g_signal) stopped();
  write_out();
  std::error_code ec;
  fs::remove_all(work_, ec);
  work_.clear();
  return 0;
}

// Everything this run made is removed on its way out, but for the work folder of a job log,
// which --resume takes up; the locks go with the process.
void Runner::cleanup() {
  clear_progress();
  if (parallel_pid_ > 0) {
    for (int fd : {out_pipe_, err_pipe_, log_pipe_}) {
      if (fd >= 0) close(fd);
    }
    kill(parallel_pid_, SIGTERM);
    while (waitpid(parallel_pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    parallel_pid_ = -1;
  }
  if (!tmp_.empty()) std::remove(tmp_.c_str());
  std::error_code ec;
  if (!work_.empty() && !own_joblog_) fs::remove_all(work_, ec);
  if (!outlock_.empty()) std::remove(outlock_.c_str());
}

}  // namespace

int main(int argc, char **argv) {
  Runner runner;
  int status;
  try {
    status = runner.run(argc, argv);
  } catch (const Exit &e) {
    status = e.status;
  }
  runner.cleanup();
  std::fflush(stdout);
  return status;
}
