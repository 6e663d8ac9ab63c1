// The parts of the table loader (loader.h) below its plans: the messages of a loading step, the
// reading of a regular file in chunks of whole lines, and the engine that parses chunks on
// several threads and hands them over one after the other, in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace load {

// Thrown by a direct report once the message of a failure is written: the loader stops there and
// returns status 1 to its caller.
struct Failure {};

// Where the messages of a loading go, whole messages (each with its line end, but for
// text::kOutOfMemory), one or more at a time: standard error in the
// programs (to_stderr), a caller of its own elsewhere (the Python package turns them into
// warnings and exceptions).
using Sink = std::function<void(std::string_view)>;
void to_stderr(std::string_view message);

// n zero-filled elements of the given size. A failure takes the path of operator new: the
// program's new handler, or std::bad_alloc when there is none.
void *zeroed(size_t n, size_t size);

// While one is alive, a failed allocation throws std::bad_alloc instead of calling the
// program's new handler, so that the loader's threads report it in the order of the loading
// steps instead of ending the process from a worker thread. Only while no other thread runs.
class AllocationsThrow {
 public:
  AllocationsThrow() : saved_(std::set_new_handler(nullptr)) {}
  ~AllocationsThrow() { std::set_new_handler(saved_); }
  AllocationsThrow(const AllocationsThrow &) = delete;
  AllocationsThrow &operator=(const AllocationsThrow &) = delete;

 private:
  std::new_handler saved_;
};

// The messages of one loading step: warnings, and the message that ends the run when the step
// fails. A direct report writes them at once to its sink, and a failure throws Failure there;
// otherwise they are kept until print_reports.
class Report {
 public:
  Report() = default;
  explicit Report(const Sink &direct) : direct_(&direct) {}

  // "<file> line <line>: <what>\n".
  void warn(const std::string &file, long line, const std::string &what);
  // A warning about the whole file, as it is (with its line end).
  void warn(const std::string &message);
  // The message as it is (it carries its own line end, if any), and the step fails.
  void fail(const std::string &message);
  void fail(const std::string &file, long line, const std::string &what);
  // The step failed for want of memory: text::kOutOfMemory after the messages so far. A kept report
  // takes no memory for it.
  void out_of_memory();

  // Forgets the messages so far (of a step that is read again).
  void clear() {
    failed_ = oom_ = false;
    text_.clear();
  }

  bool failed() const { return failed_; }
  bool oom() const { return oom_; }
  const std::string &text() const { return text_; }

 private:
  const Sink *direct_ = nullptr;
  bool failed_ = false;
  bool oom_ = false;
  std::string text_;
};

// Writes the reports in order to sink, up to and including the first that failed. False when one
// failed.
bool print_reports(const std::vector<Report> &reports, const Sink &sink);

// Whether the first report that failed ran out of memory (the one-thread reading, which needs
// less, may still succeed).
bool out_of_memory_first(const std::vector<Report> &reports);

// A regular file read in chunks of about the given size, each cut right after a line end, so
// that no number and no line is split; a chunk may be empty. With any_space (tables of numbers
// separated by any white space, whose line ends do not matter), a chunk may also end right after
// any white space, so that a file whose numbers stand on one line (or whose lines end in '\r'
// only) is cut into chunks all the same, and inside a long run without white space (text that
// ends the reading) at a bounded distance, so that such a tail is never read whole.
class ChunkedFile {
 public:
  // Readable zero bytes that follow the text of a chunk in its buffer.
  static constexpr size_t kPadding = 64;

  ChunkedFile(int fd, uint64_t size, size_t chunk, bool any_space = false);

  size_t count() const { return count_; }
  uint64_t size() const { return size_; }

  // Reads chunk i into buf (its text, then kPadding zero bytes) and sets start (offset in the
  // file) and len. False when the file cannot be read.
  bool read(size_t i, std::vector<char> &buf, uint64_t &start, size_t &len) const;

 private:
  bool boundary(size_t i, uint64_t &at) const;
  bool line_boundary(uint64_t x, uint64_t &at) const;
  bool space_boundary(uint64_t x, uint64_t &at) const;

  int fd_;
  uint64_t size_;
  size_t chunk_;
  size_t count_;
  bool any_space_;
  // Line mode: where chunk i begins (bounds_[count_] is the end), found once; chunks from
  // failed_from_ on cannot be read.
  std::vector<uint64_t> bounds_;
  size_t failed_from_ = SIZE_MAX;
};

// Buffers handed back after use and given out again, so that the chunks of a run do not each
// take fresh memory from the system (and have it zeroed) again.
template <class T>
class Recycler {
 public:
  T get() {
    std::lock_guard<std::mutex> lk(m_);
    if (free_.empty()) return T();
    T t = std::move(free_.back());
    free_.pop_back();
    return t;
  }
  // Takes no new memory it cannot get: then t is simply released.
  void put(T &&t) noexcept {
    try {
      std::lock_guard<std::mutex> lk(m_);
      free_.push_back(std::move(t));
    } catch (...) {
    }
  }

 private:
  std::mutex m_;
  std::vector<T> free_;
};

// A chunk buffer lent from a pool for one parse, given back at the end of the lease. (Buffers
// kept per thread would need thread-local destructors, which glibc cannot register without
// memory and then aborts.)
class Lease {
 public:
  explicit Lease(Recycler<std::vector<char>> &pool) : pool_(pool), buf_(pool.get()) {}
  ~Lease() { pool_.put(std::move(buf_)); }
  Lease(const Lease &) = delete;
  Lease &operator=(const Lease &) = delete;
  std::vector<char> &buffer() { return buf_; }

 private:
  Recycler<std::vector<char>> &pool_;
  std::vector<char> buf_;
};

// Chunk i of a file, read into a buffer leased from a pool for as long as this lives.
class ChunkBytes {
 public:
  ChunkBytes(const ChunkedFile &file, size_t i, Recycler<std::vector<char>> &pool)
      : lease_(pool), ok_(file.read(i, lease_.buffer(), start_, len_)) {}
  bool ok() const { return ok_; }  // false when the file cannot be read
  const char *data() { return lease_.buffer().data(); }
  size_t size() const { return len_; }
  uint64_t start() const { return start_; }  // the chunk's offset in the file

 private:
  Lease lease_;
  uint64_t start_ = 0;
  size_t len_ = 0;
  bool ok_;
};

// One step of a loading run, in chunks.
struct Job {
  enum Outcome { kMore, kEnd, kFail };

  int step = 0;            // index of the step's report; a failed step cancels every later one
  size_t chunks = 0;       // parse(0) .. parse(chunks - 1)
  std::vector<int> after;  // jobs that must have finished before the first commit
  // Parses chunk i; any thread, several at once.
  std::function<void(size_t i)> parse;
  // Takes chunk i, one chunk at a time, in order: kMore, kEnd (the rest of the chunks is not
  // needed) or kFail (the step failed; its report says why).
  std::function<Outcome(size_t i)> commit;
  // After the last commit (or kEnd): false when the step failed.
  std::function<bool()> finish;
};

// Runs jobs on several threads. Chunks are parsed in the order of the jobs and of the chunks,
// at most window chunks ahead of a job's commits, so memory stays bounded; a failed allocation
// fails the step of the chunk that needed it, with text::kOutOfMemory.
class JobRunner {
 public:
  explicit JobRunner(std::vector<Report> &reports) : reports_(reports) {}
  // The job's index, for Job::after.
  int add(Job job);
  // threads: the calling thread and threads - 1 more.
  void run(int threads, size_t window);

 private:
  std::vector<Report> &reports_;
  std::vector<Job> jobs_;
};

}  // namespace load
