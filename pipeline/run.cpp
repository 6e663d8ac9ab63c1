#include "pipeline/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "pipeline/partitions.h"
#include "pipeline/threads.h"
#include "text/lines.h"
#include "text/messages.h"

namespace pipeline {

namespace {

using Clock = std::chrono::steady_clock;

// A batch is handed from the reader to a worker once it holds this much partition text, this
// many lines, or lines whose estimated scoring time reaches kBatchNanos: few hand-offs per line
// when lines are cheap, and work spread over every worker when they are not.
constexpr uint64_t kBatchBytes = uint64_t{64} << 10;
constexpr size_t kBatchLines = 4096;
constexpr int64_t kBatchNanos = 2'000'000;
constexpr size_t kBatchesInFlight = 1024;
// Lines in flight at the most: cheap lines fill batches of hundreds, and every line holds its
// record and values until it is written, so they are bounded too (some 25 MB at this count).
// Costly lines, a few to a batch, reach the bound of batches first.
constexpr size_t kLinesInFlight = size_t{1} << 16;
// The estimate before any batch has been scored: the first batches are small.
constexpr int64_t kFirstLineNanos = 1'000'000;
// A line that took longer than this is announced to the writer at once; the writer also looks for
// the finished lines of a batch in progress this often.
constexpr auto kSlowLine = std::chrono::milliseconds(2);
constexpr auto kPoll = std::chrono::milliseconds(10);

// One partition line: where its values are in the batch, and what came of it.
struct Record {
  size_t first = 0, count = 0;
  long line = 0, size = 0;
  uint64_t bytes = 0;        // of the partition file
  std::string bad, written;  // as PartitionLine has them
  std::string out, err;
  bool refused = false;

  PartitionLine view(const std::vector<int64_t> &values) const {
    PartitionLine p;
    p.values = std::span<const int64_t>(values.data() + first, count);
    p.line = line;
    p.size = size;
    p.bad = bad;
    p.written = written;
    return p;
  }
};

// Consecutive partition lines, filled by the reader, scored by one worker, written by the writer.
struct Batch {
  std::vector<int64_t> values;
  std::vector<Record> records;  // the first n are the batch's; the rest keep their buffers
  size_t n = 0;
  uint64_t bytes = 0;
  std::string tail;  // the reader's warning about the "A" line that ended the input
  bool last = false, read_failed = false;
  std::atomic<size_t> done{0};  // records scored, in order

  Record &add(const PartitionLine &p) {
    if (n == records.size()) records.emplace_back();
    Record &r = records[n++];
    r.first = values.size();
    r.count = p.values.size();
    values.insert(values.end(), p.values.begin(), p.values.end());
    r.line = p.line;
    r.size = p.size;
    r.bad.assign(p.bad);
    r.written.assign(p.written);
    r.out.clear();
    r.err.clear();
    r.refused = false;
    return r;
  }
  void reset() {
    values.clear();
    n = 0;
    bytes = 0;
    tail.clear();
    last = read_failed = false;
    done.store(0, std::memory_order_relaxed);
  }
};

// Result lines and messages in input order. A message goes to standard error only once every
// result line before it is in the result file, so a failed write leaves standard error as the
// line-by-line loop leaves it.
class Output {
 public:
  Output(ResultFile &file, Progress &progress) : file_(file), progress_(progress) {}

  bool message(std::string_view text) {
    if (text.empty()) return true;
    if (!flush()) return false;
    progress_.message(text);
    return true;
  }
  bool record(const Record &r) {
    if (!message(r.err)) return false;
    pending_ += r.out;
    ++lines_;
    refused_ += r.refused ? 1 : 0;
    bytes_ += r.bytes;
    return true;
  }
  bool flush() {
    if (pending_.empty()) return true;
    const bool ok = file_.write(pending_);
    pending_.clear();
    if (ok) progress_.update(lines_, bytes_);
    return ok;
  }

 private:
  ResultFile &file_;
  Progress &progress_;
  std::string pending_;
  uint64_t lines_ = 0, refused_ = 0, bytes_ = 0;

 public:
  uint64_t lines() const { return lines_; }
  uint64_t refused() const { return refused_; }
  // Result text gathered and not yet written.
  bool empty() const { return pending_.empty(); }
  size_t size() const { return pending_.size(); }
};

// What the stream has read ahead of its descriptor (standard input after the Options library's
// menu read its lines through it): the partition reader takes it first. Knowing the stream's
// buffer needs the C library's layout of FILE (glibc's is public).
std::string read_ahead(FILE *fp) {
#ifdef __GLIBC__
  if (fp->_IO_read_ptr < fp->_IO_read_end) {
    return std::string(fp->_IO_read_ptr, static_cast<size_t>(fp->_IO_read_end - fp->_IO_read_ptr));
  }
#else
  (void)fp;
#endif
  return {};
}

// On one thread the result lines are gathered and written together, whole lines in input order:
// once they make kFlushBytes, once the first of them has waited kFlushAfter, after a line that
// took kSlowLine or longer (a slow line's result shows when it is done), before any message and
// before the reader waits for more input from a pipe, and at the end. One write(2) per line
// would cost more than scoring a cheap line.
constexpr size_t kFlushBytes = size_t{64} << 10;
constexpr auto kFlushAfter = std::chrono::milliseconds(100);

Ending score_here(PartitionReader &reader, Output &output, LineScorer &scorer) {
  PartitionLine p;
  Record r;
  uint64_t before = 0;
  bool failed = false;
  reader.lines().set_wait_hook([&] { failed = failed || !output.flush(); });
  auto first = Clock::now();  // when the first of the gathered results was done
  auto last = first;
  while (!failed && reader.next(p)) {
    r.line = p.line;
    r.bytes = reader.lines().consumed() - before;
    before += r.bytes;
    r.out.clear();
    r.err.clear();
    r.refused = scorer.scoreline(p, r.out, r.err);
    const auto now = Clock::now();
    if (output.empty()) first = now;
    if (!output.record(r)) {
      failed = true;
      break;
    }
    if (output.size() >= kFlushBytes || now - first >= kFlushAfter || now - last >= kSlowLine) {
      failed = !output.flush();
    }
    last = now;
  }
  reader.lines().set_wait_hook(nullptr);
  if (failed || !output.flush() || !output.message(reader.ending())) return Ending::kWriteFailed;
  return reader.lines().failed() ? Ending::kReadFailed : Ending::kComplete;
}

// The threaded loop: one reader thread, worker threads, and the writer on the calling thread.
class ThreadedLoop {
 public:
  ThreadedLoop(FILE *partfp, const std::string &label, int threads, const ScorerFactory &make)
      : lines_(fileno(partfp)),
        reader_(lines_, label),
        label_(label),
        make_(make),
        scorers_(threads) {
    lines_.read_first(read_ahead(partfp));
    // Batches in flight: enough that the workers can go on far past a slow line while the
    // writer waits for it (batches of costly lines hold a line or two each), and at most
    // 32 MiB of partition text in them.
    nbatches_ = std::max<size_t>(kBatchesInFlight, 2 * static_cast<size_t>(threads) + 2);
    batch_bytes_ = std::min<uint64_t>(kBatchBytes, (uint64_t{32} << 20) / nbatches_);
  }

  // Starts the threads: as many workers as there is memory for, each with its worker object,
  // made here. False when not even one worker and the reader could be started.
  bool start(std::unique_ptr<LineScorer> first) {
    scorers_[0] = std::move(first);
    // One more worker is welcome, not needed: without the memory for it the run goes on with
    // the others.
    SoftAllocations soft;
    size_t made = 1;
    try {
      for (size_t i = 0; i < nbatches_; ++i) batches_.push_back(std::make_unique<Batch>());
      for (auto &b : batches_) free_.push_back(b.get());
      workers_.reserve(scorers_.size());
      for (; made < scorers_.size(); ++made) scorers_[made] = make_(label_);
    } catch (const std::bad_alloc &) {
    }
    try {
      for (size_t i = 0; i < made; ++i) workers_.emplace_back([this, i] { work(i); });
    } catch (const std::system_error &) {
    } catch (const std::bad_alloc &) {
    }
    // Each has its worker object already: the progress line counts them from the start.
    active_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
    if (!workers_.empty() && !free_.empty()) {
      try {
        reader_thread_ = std::thread([this] { read(); });
        return true;
      } catch (const std::system_error &) {
      } catch (const std::bad_alloc &) {
      }
    }
    stop();
    return false;
  }

  // The first worker object, back after a failed start.
  std::unique_ptr<LineScorer> first() { return std::move(scorers_[0]); }

  // Worker threads running.
  int workers() const { return static_cast<int>(workers_.size()); }

  Ending write(Output &output, Progress &progress);

  const std::string &read_error() const { return lines_.error(); }

  // Ends the threads after the whole input has been written (or when it could not be started).
  void stop() {
    {
      std::lock_guard<std::mutex> lk(m_);
      stopping_ = true;
    }
    work_cv_.notify_all();
    for (auto &t : workers_) t.join();
    workers_.clear();
    if (reader_thread_.joinable()) reader_thread_.join();
  }

  // Leaves the threads running, for a process that ends at once.
  void abandon() {
    for (auto &t : workers_) t.detach();
    if (reader_thread_.joinable()) reader_thread_.detach();
  }

 private:
  void read();
  void work(size_t i);
  Batch *take_free();
  void submit(Batch *b);
  void wake_writer() {
    { std::lock_guard<std::mutex> lk(m_); }
    write_cv_.notify_one();
  }

  text::LineReader lines_;
  PartitionReader reader_;
  std::string label_;
  const ScorerFactory &make_;
  std::vector<std::unique_ptr<LineScorer>> scorers_;
  size_t nbatches_;
  uint64_t batch_bytes_;
  std::vector<std::unique_ptr<Batch>> batches_;
  std::vector<std::thread> workers_;
  std::thread reader_thread_;
  std::atomic<int64_t> line_nanos_{kFirstLineNanos};  // estimated scoring time of a line
  std::atomic<int> active_{0};                        // worker threads started

  std::mutex m_;
  std::condition_variable work_cv_, read_cv_, write_cv_;
  std::vector<Batch *> free_;     // for the reader to fill
  std::deque<Batch *> ready_;     // filled, for a worker to take
  std::deque<Batch *> inflight_;  // filled and not yet written, in input order
  size_t lines_inflight_ = 0;     // the lines of the batches in inflight_
  bool stopping_ = false;
};

Batch *ThreadedLoop::take_free() {
  std::unique_lock<std::mutex> lk(m_);
  read_cv_.wait(lk, [this] { return !free_.empty() && lines_inflight_ < kLinesInFlight; });
  Batch *b = free_.back();
  free_.pop_back();
  return b;
}

void ThreadedLoop::submit(Batch *b) {
  {
    std::lock_guard<std::mutex> lk(m_);
    inflight_.push_back(b);
    lines_inflight_ += b->n;
    if (b->n > 0) ready_.push_back(b);
  }
  work_cv_.notify_one();
  write_cv_.notify_one();
}

void ThreadedLoop::read() {
  Batch *b = take_free();
  // A pipe that has nothing more for now: the lines read so far go to the workers first.
  reader_.lines().set_wait_hook([&] {
    if (b->n == 0) return;
    submit(b);
    b = take_free();
  });
  PartitionLine p;
  uint64_t before = 0;
  while (reader_.next(p)) {
    Record &r = b->add(p);
    r.bytes = reader_.lines().consumed() - before;
    before += r.bytes;
    b->bytes += r.bytes;
    const auto estimate = static_cast<uint64_t>(line_nanos_.load(std::memory_order_relaxed));
    if (b->bytes >= batch_bytes_ || b->n >= kBatchLines ||
        b->n * estimate >= static_cast<uint64_t>(kBatchNanos)) {
      submit(b);
      b = take_free();
    }
  }
  reader_.lines().set_wait_hook(nullptr);
  b->tail = reader_.ending();
  b->last = true;
  b->read_failed = reader_.lines().failed();
  submit(b);
}

void ThreadedLoop::work(size_t i) {
  LineScorer *scorer = scorers_[i].get();
  for (;;) {
    Batch *b;
    {
      std::unique_lock<std::mutex> lk(m_);
      work_cv_.wait(lk, [this] { return stopping_ || !ready_.empty(); });
      if (ready_.empty()) return;
      b = ready_.front();
      ready_.pop_front();
    }
    // Once its last line is marked done the batch is the writer's: nothing here touches it
    // after that.
    const size_t n = b->n;
    const auto start = Clock::now();
    auto last = start;
    try {
      for (size_t k = 0; k < n; ++k) {
        Record &r = b->records[k];
        r.refused = scorer->scoreline(r.view(b->values), r.out, r.err);
        b->done.store(k + 1, std::memory_order_release);
        const auto now = Clock::now();
        if (now - last >= kSlowLine) wake_writer();
        last = now;
      }
    } catch (const std::bad_alloc &) {
      malloc_failed();
    }
    const int64_t per_line =
        std::chrono::duration_cast<std::chrono::nanoseconds>(last - start).count() /
        static_cast<int64_t>(n);
    const int64_t old = line_nanos_.load(std::memory_order_relaxed);
    line_nanos_.store((3 * old + per_line) / 4 + 1, std::memory_order_relaxed);
    wake_writer();
  }
}

Ending ThreadedLoop::write(Output &output, Progress &progress) {
  size_t written = 0;  // records of the first batch in flight already written
  for (;;) {
    Batch *b = nullptr;
    size_t upto = 0;
    {
      std::unique_lock<std::mutex> lk(m_);
      for (;;) {
        if (!inflight_.empty()) {
          b = inflight_.front();
          upto = b->done.load(std::memory_order_acquire);
          if (upto > written || upto == b->n) break;
        }
        auto wait = progress.until_due();
        if (!inflight_.empty()) wait = std::min<Clock::duration>(wait, kPoll);
        write_cv_.wait_for(lk, wait);
        lk.unlock();
        progress.tick();
        lk.lock();
      }
    }
    progress.set_threads(active_.load(std::memory_order_relaxed));
    for (size_t k = written; k < upto; ++k) {
      if (!output.record(b->records[k])) return Ending::kWriteFailed;
    }
    if (!output.flush()) return Ending::kWriteFailed;
    written = upto;
    if (upto < b->n) continue;
    if (!output.message(b->tail)) return Ending::kWriteFailed;
    if (b->last) return b->read_failed ? Ending::kReadFailed : Ending::kComplete;
    {
      std::lock_guard<std::mutex> lk(m_);
      inflight_.pop_front();
      lines_inflight_ -= b->n;
      b->reset();
      free_.push_back(b);
    }
    read_cv_.notify_one();
    written = 0;
  }
}

// The summary of refused lines after the messages of a run that refused any.
Ending with_summary(Ending ending, Output &output, const Progress &progress,
                    std::string_view refused_result) {
  if (ending == Ending::kWriteFailed || output.refused() == 0) return ending;
  if (!output.message(text::refused_summary(progress.program(), output.refused(), output.lines(),
                                            refused_result))) {
    return Ending::kWriteFailed;
  }
  return ending;
}

}  // namespace

Ending score_lines(FILE *partfp, const std::string &label, ResultFile &out, Progress &progress,
                   int threads, const ScorerFactory &make, std::string *read_error) {
  Output output(out, progress);
  std::unique_ptr<LineScorer> first;
  try {
    first = make(label);
  } catch (const std::bad_alloc &) {
    malloc_failed();
  }
  const std::string refused(first->refused_result());
  if (threads > 1) {
    auto engine = std::make_unique<ThreadedLoop>(partfp, label, threads, make);
    const bool started = engine->start(std::move(first));
    const int running = started ? engine->workers() : 1;
    if (running < threads) {
      // Said once, before any result: the run goes on with the threads it has.
      // Nothing is pending in the result file yet.
      (void)output.message(text::fewer_threads(progress.program(), threads, running));
    }
    if (started) {
      const Ending ending = engine->write(output, progress);
      if (ending == Ending::kWriteFailed) {
        // Threads that still wait or score keep the engine: the process ends soon.
        engine->abandon();
        (void)engine.release();
        return ending;
      }
      engine->stop();
      if (read_error) *read_error = engine->read_error();
      return with_summary(ending, output, progress, refused);
    }
    first = engine->first();
  }
  progress.set_threads(1);
  text::LineReader lines(fileno(partfp));
  lines.read_first(read_ahead(partfp));
  PartitionReader reader(lines, label);
  try {
    const Ending ending = score_here(reader, output, *first);
    if (read_error) *read_error = lines.error();
    return with_summary(ending, output, progress, refused);
  } catch (const std::bad_alloc &) {
    malloc_failed();
  }
}

int run(const char *program, const char *partfile, const char *outfile, const ScorerFactory &make) {
  const int nthreads = threads(program);
  if (!*partfile) {
    std::fputs(text::not_given("partitions", "partfile", program).c_str(), stderr);
    return 1;
  }
  if (!*outfile) {
    std::fputs(text::not_given("output file", "outfile", program).c_str(), stderr);
    return 1;
  }
  const bool from_stdin = std::strcmp(partfile, "-") == 0;
  FILE *partfp = from_stdin ? stdin : std::fopen(partfile, "r");
  struct stat st;
  const bool opened = partfp && fstat(fileno(partfp), &st) == 0;
  if (!opened || S_ISDIR(st.st_mode)) {
    const int err = !opened ? errno : EISDIR;
    if (partfp && !from_stdin) std::fclose(partfp);
    std::fputs(text::cannot_read("partitions", partfile, err).c_str(), stderr);
    return 1;
  }
  const bool to_stdout = std::strcmp(outfile, "-") == 0;
  std::fflush(stdout);
  const int outfd = to_stdout ? 1 : open(outfile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (outfd < 0) {
    std::fputs(text::cannot_read("output file", outfile, errno).c_str(), stderr);
    return 1;
  }
  Ending ending;
  std::string read_error;
  {
    ResultFile out(outfd);
    Progress progress(program, S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0);
    ending = score_lines(partfp, std::string("partfile ") + partfile, out, progress, nthreads, make,
                         &read_error);
    progress.finish(ending == Ending::kComplete);
  }
  if (!to_stdout && close(outfd) != 0 && ending == Ending::kComplete) {
    ending = Ending::kWriteFailed;
  }
  if (ending == Ending::kWriteFailed) {
    std::fputs(text::kCannotWriteOutput, stderr);
    // Worker threads may be inside a long line; the process ends without waiting for them.
    if (nthreads > 1) std::_Exit(1);
  }
  if (!from_stdin) std::fclose(partfp);
  if (ending == Ending::kWriteFailed) return 1;
  if (ending == Ending::kReadFailed) {
    std::fputs(text::cannot_read("partitions", partfile, read_error).c_str(), stderr);
    return 1;
  }
  return 0;
}

}  // namespace pipeline
