/*
 * Opens table files and runs a loading plan on one thread or several. With more than one thread,
 * load tries the threaded run first; the sequential run is the fallback, on the same plan for
 * streams and on a fresh one after memory ran out. In the threaded run each step becomes a job
 * with its own report, and the reports are printed together at the end.
 */
#include "load/loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "text/messages.h"
#include "text/numbers.h"

namespace load {

namespace {

// A regular file that can be cut in chunks and read again: one whose size tells what it holds.
// A file of /proc or /sys reports size 0 whatever it holds, and what it holds may change from
// one reading to the next: it is read as a stream, as a pipe is.
bool regular_with_size(const struct stat &st) {
  return S_ISREG(st.st_mode) && st.st_size > 0;
}

}  // namespace

OpenedTable::OpenedTable(const std::string &name) {
  if (!name.empty()) fp_ = std::fopen(name.c_str(), "r");
  if (!fp_) {
    err_ = name.empty() ? ENOENT : errno;
    return;
  }
  struct stat st;
  if (fstat(fileno(fp_), &st) == 0 && regular_with_size(st)) {
    regular_ = true;
    size_ = static_cast<uint64_t>(st.st_size);
    unsigned char magic[2];
    // pread leaves the file position alone, so a later stream reading still starts at the first
    // byte.
    compressed_ = pread(fileno(fp_), magic, 2, 0) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
  }
}

OpenedTable::~OpenedTable() {
  if (fp_) std::fclose(fp_);
}

bool is_regular(FILE *fp) {
  struct stat st;
  return fstat(fileno(fp), &st) == 0 && regular_with_size(st);
}

StreamCopy::StreamCopy() {
  const char *dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/partscore-table.XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    err_ = errno;
    return;
  }
  // The open descriptor keeps the data reachable without a name, so the file vanishes once it is
  // closed.
  unlink(path.c_str());
  fp_ = fdopen(fd, "w+");
  if (!fp_) {
    err_ = errno;
    close(fd);
  }
}

StreamCopy::~StreamCopy() {
  if (fp_) std::fclose(fp_);
}

void StreamCopy::write(const char *data, size_t size) {
  // The first error sticks: later writes are skipped and reread gives null, so a partial copy is
  // never read.
  if (fp_ && !err_ && std::fwrite(data, 1, size, fp_) != size) err_ = errno ? errno : EIO;
}

FILE *StreamCopy::reread() {
  // The flush matters because read_stream reads the descriptor, past the FILE buffer.
  if (fp_ && !err_ && (std::fflush(fp_) != 0 || std::fseek(fp_, 0, SEEK_SET) != 0)) {
    err_ = errno ? errno : EIO;
  }
  return err_ ? nullptr : fp_;
}

long Step::line_of_offset(uint64_t offset) const {
  if (seekable) return text::line_of_offset(fp, offset);
  if (!block || offset < block->start) return lines_before + 1;
  const size_t n = std::min<uint64_t>(offset - block->start, block->size);
  return lines_before + 1 + std::count(block->data, block->data + n, '\n');
}

struct Plan::ActionStep : StepBase {
  explicit ActionStep(std::function<bool(Report &)> f) : run_(std::move(f)) {}
  std::function<bool(Report &)> run_;
  bool run(Report &report) override { return run_(report); }
  bool open() override { return true; }
  Job job(Report &report, size_t, Recycler<std::vector<char>> &) override {
    Job j;
    j.finish = [this, &report] { return run_(report); };
    return j;
  }
};

void Plan::action(std::function<bool(Report &)> run) {
  steps_.push_back(std::make_unique<ActionStep>(std::move(run)));
}

void Plan::run_sequential(const Sink &sink) {
  for (const auto &s : steps_) {
    // Asked just before the step runs, so the answer can depend on what earlier steps loaded.
    if (s->wanted && !s->wanted()) continue;
    Report report(sink);
    if (!s->run(report)) throw Failure();
  }
  if (then_) then_(1);
}

Plan::Threaded Plan::run_threaded(int threads, size_t chunk, const Sink &sink) {
  for (const auto &s : steps_) {
    // Files opened so far stay with their steps, and the sequential run reads them from there.
    if (!s->open()) return kStreams;
  }
  AllocationsThrow throws;
  // Sized once, since the jobs keep references to its elements.
  std::vector<Report> reports(steps_.size());
  JobRunner engine(reports);
  Recycler<std::vector<char>> buffers;
  // Steps that others wait for go to the engine first, so that their chunks are parsed first.
  std::vector<bool> awaited(steps_.size(), false);
  for (const auto &s : steps_) {
    for (int a : s->after) awaited[static_cast<size_t>(a)] = true;
  }
  std::vector<size_t> order;
  for (size_t i = 0; i < steps_.size(); ++i) {
    // Listing order holds within each group: if only step 2 waits, for step 1, the order is 1, 0,
    // 2.
    if (awaited[i]) order.push_back(i);
  }
  for (size_t i = 0; i < steps_.size(); ++i) {
    if (!awaited[i]) order.push_back(i);
  }
  std::vector<int> id(steps_.size(), -1);
  for (size_t i : order) {
    Job j = steps_[i]->job(reports[i], chunk, buffers);
    j.step = static_cast<int>(i);
    // An awaited step must have been added already, otherwise its id here is still -1.
    for (int a : steps_[i]->after) j.after.push_back(id[static_cast<size_t>(a)]);
    id[i] = engine.add(std::move(j));
  }
  engine.run(threads, std::max<size_t>(4, static_cast<size_t>(threads)));
  // Tested before print_reports, so a run that will be repeated does not print its messages first.
  if (out_of_memory_first(reports)) return kOutOfMemory;
  const bool failed =
      std::any_of(reports.begin(), reports.end(), [](const Report &r) { return r.failed(); });
  if (!failed && then_) {
    try {
      then_(threads);
    } catch (const std::bad_alloc &) {
      return kOutOfMemory;
    }
  }
  return print_reports(reports, sink) ? kDone : kFailed;
}

int load(int threads, size_t chunk, const std::function<void(Plan &)> &define,
         const std::function<void()> &reset, const Sink &sink) {
  try {
    std::unique_ptr<Plan> plan = std::make_unique<Plan>();
    define(*plan);
    if (threads > 1) {
      // Stays at this value when run_threaded throws bad_alloc, which leads to the same retry.
      Plan::Threaded r = Plan::kOutOfMemory;
      try {
        r = plan->run_threaded(threads, chunk, sink);
      } catch (const std::bad_alloc &) {
      }
      if (r == Plan::kDone) return 0;
      if (r == Plan::kFailed) return 1;
      if (r == Plan::kOutOfMemory) {
        // Frees the old plan's rules and buffers before the new plan needs memory.
        plan.reset();
        reset();
        plan = std::make_unique<Plan>();
        define(*plan);
      }
    }
    plan->run_sequential(sink);
  } catch (const std::bad_alloc &) {
    sink(text::kOutOfMemory);
    return 1;
  } catch (const Failure &) {
    return 1;
  }
  return 0;
}

}  // namespace load
