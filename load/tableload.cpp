#include "load/tableload.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "text/messages.h"
#include "text/tokens.h"

namespace load {

void *zeroed(size_t n, size_t size) {
  for (;;) {
    // A count of 0 asks for one element, because calloc may answer an empty request with null,
    // which would read as a failure here.
    if (void *p = std::calloc(n ? n : 1, size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void to_stderr(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
}

void Report::warn(const std::string &file, long line, const std::string &what) {
  warn(text::at_line(file, line) + what + "\n");
}

void Report::warn(const std::string &message) {
  if (direct_) {
    (*direct_)(message);
  } else {
    text_ += message;
  }
}

void Report::fail(const std::string &message) {
  failed_ = true;
  if (direct_) {
    (*direct_)(message);
    throw Failure();
  }
  text_ += message;
}

void Report::fail(const std::string &file, long line, const std::string &what) {
  fail(text::at_line(file, line) + what + "\n");
}

void Report::out_of_memory() {
  failed_ = oom_ = true;
  if (direct_) {
    (*direct_)(text::kOutOfMemory);
    throw Failure();
  }
}

bool print_reports(const std::vector<Report> &reports, const Sink &sink) {
  for (const Report &r : reports) {
    if (!r.text().empty()) sink(r.text());
    if (r.oom()) sink(text::kOutOfMemory);
    if (r.failed()) return false;
  }
  return true;
}

// A later step's lack of memory does not count when an earlier step failed for another reason: if
// step 1 met a bad number and step 2 ran out, the answer is false.
bool out_of_memory_first(const std::vector<Report> &reports) {
  for (const Report &r : reports) {
    if (r.failed()) return r.oom();
  }
  return false;
}

ChunkedFile::ChunkedFile(int fd, uint64_t size, size_t chunk, bool any_space)
    : fd_(fd),
      size_(size),
      chunk_(chunk ? chunk : 1),
      count_(static_cast<size_t>((size + chunk_ - 1) / chunk_)),
      any_space_(any_space) {
  if (any_space_) return;
  // Line ends are found in one pass over the file: a boundary that lies beyond the next chunk's
  // nominal start is that chunk's boundary too, so a file with long lines (or one line) is
  // scanned once, not once per chunk.
  bounds_.assign(count_ + 1, size_);
  bounds_[0] = 0;
  for (size_t i = 1; i < count_; ++i) {
    const uint64_t x = static_cast<uint64_t>(i) * chunk_;
    if (bounds_[i - 1] >= x) {
      bounds_[i] = bounds_[i - 1];
    } else if (!line_boundary(x, bounds_[i])) {
      failed_from_ = i;
      break;
    }
  }
}

// The first offset at or after x that begins a line: the start, the end, or the offset right
// after a line end.
bool ChunkedFile::line_boundary(uint64_t x, uint64_t &at) const {
  if (x == 0 || x >= size_) {
    at = x == 0 ? 0 : size_;
    return true;
  }
  char buf[4096];
  uint64_t from = x - 1;
  for (;;) {
    const ssize_t got = pread(fd_, buf, sizeof buf, static_cast<off_t>(from));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (const void *nl = std::memchr(buf, '\n', static_cast<size_t>(got))) {
      at = from + static_cast<uint64_t>(static_cast<const char *>(nl) - buf) + 1;
      return true;
    }
    from += static_cast<uint64_t>(got);
    if (from >= size_) {
      at = size_;
      return true;
    }
  }
}

// For numbers separated by any white space: the offset right after the first white space at or
// after x - 1, looked for in a bounded stretch. Inside a longer run without white space (no
// number is that long: text the reading stops at), the cut falls at x, unless the run began
// less than kTokenBack bytes before x: then right before the run, so that the start of a token,
// which the numbers are read from, is never cut off.
bool ChunkedFile::space_boundary(uint64_t x, uint64_t &at) const {
  if (x == 0 || x >= size_) {
    at = x == 0 ? 0 : size_;
    return true;
  }
  constexpr size_t kTokenBack = 64, kStep = 4096, kAhead = size_t{1} << 16;
  const uint64_t from = x > kTokenBack ? x - kTokenBack : 0;
  const size_t back = static_cast<size_t>(x - from);  // buf[back] is the byte at x
  char buf[kTokenBack + kStep];
  // Forward from x - 1, a step at a time: white space is almost always found in the first.
  for (uint64_t pos = from; pos < x + kAhead;) {
    const ssize_t got = pread(fd_, buf, sizeof buf, static_cast<off_t>(pos));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    const size_t first = pos == from ? back - 1 : 0;
    for (size_t i = first; i < static_cast<size_t>(got); ++i) {
      if (text::is_space(buf[i])) {
        at = pos + i + 1;
        return true;
      }
    }
    pos += static_cast<uint64_t>(got);
    if (pos >= size_) {
      at = size_;
      return true;
    }
  }
  // A long run without white space: cut at x, or right before the run when it began less than
  // kTokenBack bytes before x.
  ssize_t got;
  while ((got = pread(fd_, buf, back, static_cast<off_t>(from))) < 0 && errno == EINTR) {
  }
  if (got != static_cast<ssize_t>(back)) return false;
  at = x;
  for (size_t i = back - 1; i-- > 0;) {
    if (text::is_space(buf[i])) {
      at = from + i + 1;
      break;
    }
  }
  return true;
}

bool ChunkedFile::boundary(size_t i, uint64_t &at) const {
  if (!any_space_) {
    if (i >= failed_from_) return false;
    at = bounds_[i];
    return true;
  }
  return space_boundary(static_cast<uint64_t>(i) * chunk_, at);
}

bool ChunkedFile::read(size_t i, std::vector<char> &buf, uint64_t &start, size_t &len) const {
  uint64_t end;
  if (!boundary(i, start) || !boundary(i + 1, end)) {
    return false;
  }
  if (end < start) end = start;
  len = static_cast<size_t>(end - start);
  if (buf.size() < len + kPadding) buf.resize(len + kPadding);
  for (size_t done = 0; done < len;) {
    const ssize_t got = pread(fd_, buf.data() + done, len - done, static_cast<off_t>(start + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  std::memset(buf.data() + len, 0, kPadding);
  return true;
}

int JobRunner::add(Job job) {
  jobs_.push_back(std::move(job));
  return static_cast<int>(jobs_.size()) - 1;
}

namespace {

// Guarded by the mutex of run. While busy is set, no other thread commits or finishes the job,
// though its chunks may still be parsed.
struct JobState {
  size_t next_parse = 0, next_commit = 0;
  std::vector<char> ready;  // per chunk: 0 not yet parsed, 1 parsed, 2 out of memory
  bool busy = false;        // a thread commits or finishes it
  bool done = false;        // finished, failed or cancelled
  bool ok = false;          // finished without failing
};

}  // namespace

void JobRunner::run(int threads, size_t window) {
  const size_t n = jobs_.size();
  std::vector<JobState> st(n);
  for (size_t j = 0; j < n; ++j) st[j].ready.assign(jobs_[j].chunks, 0);
  std::mutex m;
  std::condition_variable cv;
  window = std::max<size_t>(window, 1);

  // With m held: the step of job j failed; every job of a later step is dropped.
  auto fail = [&](size_t j) {
    st[j].done = true;
    for (size_t k = 0; k < n; ++k) {
      if (jobs_[k].step > jobs_[j].step) st[k].done = true;
    }
    cv.notify_all();
  };
  auto out_of_memory = [&](size_t j) {
    reports_[static_cast<size_t>(jobs_[j].step)].out_of_memory();
  };
  auto prerequisites = [&](size_t j) {
    for (int a : jobs_[j].after) {
      if (!st[static_cast<size_t>(a)].ok) return false;
    }
    return true;
  };

  auto work = [&] {
    std::unique_lock<std::mutex> lk(m);
    for (;;) {
      bool worked = false;
      // Commits and finishes first: they free memory and open the windows.
      for (size_t j = 0; j < n && !worked; ++j) {
        JobState &s = st[j];
        Job &job = jobs_[j];
        if (s.done || s.busy || !prerequisites(j)) continue;
        if (s.next_commit < job.chunks && s.ready[s.next_commit]) {
          const size_t i = s.next_commit;
          const bool oom = s.ready[i] == 2;
          s.busy = worked = true;
          lk.unlock();
          Job::Outcome r = Job::kFail;
          if (oom) {
            out_of_memory(j);
          } else {
            try {
              r = job.commit(i);
            } catch (const std::bad_alloc &) {
              out_of_memory(j);
            }
          }
          lk.lock();
          s.busy = false;
          s.next_commit = r == Job::kEnd ? job.chunks : i + 1;
          if (r == Job::kEnd) s.next_parse = job.chunks;
          if (r == Job::kFail) fail(j);
          cv.notify_all();
        } else if (s.next_commit >= job.chunks) {
          s.busy = worked = true;
          lk.unlock();
          bool ok = false;
          try {
            ok = job.finish ? job.finish() : true;
          } catch (const std::bad_alloc &) {
            out_of_memory(j);
          }
          lk.lock();
          s.busy = false;
          if (!s.done) {
            s.done = true;
            s.ok = ok;
            if (!ok) fail(j);
          }
          cv.notify_all();
        }
      }
      if (worked) continue;
      for (size_t j = 0; j < n && !worked; ++j) {
        JobState &s = st[j];
        if (s.done || s.next_parse >= jobs_[j].chunks || s.next_parse >= s.next_commit + window) {
          continue;
        }
        const size_t i = s.next_parse++;
        worked = true;
        lk.unlock();
        char r = 1;
        try {
          jobs_[j].parse(i);
        } catch (const std::bad_alloc &) {
          r = 2;
        }
        lk.lock();
        s.ready[i] = r;
      }
      if (worked) continue;
      bool all = true;
      for (size_t j = 0; j < n; ++j) all = all && st[j].done;
      if (all) break;
      cv.wait(lk);
    }
    cv.notify_all();
  };

  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error &) {
      break;  // fewer threads
    } catch (const std::bad_alloc &) {
      break;
    }
  }
  work();
  for (std::thread &t : pool) t.join();
}

}  // namespace load
