// The worker threads of the Python package: started once per scorer object and kept, each with
// its own scoring state, so that a call scores its lines without starting threads or allocating
// search state. A call hands out its lines in small runs to every thread and waits; while it
// waits it asks the caller, a few times a second, whether to stop (Ctrl-C in Python).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace python {

// The work of one call: item(thread, i) for every line i, after begin(thread) on each thread
// that takes part. A job may outlive the call that was stopped: it must own what it reads and
// writes.
class Job {
 public:
  virtual ~Job() = default;
  virtual void begin(int thread) = 0;
  virtual void item(int thread, size_t i) = 0;
};

class Pool {
 public:
  // threads: at least 1.
  explicit Pool(int threads);
  ~Pool();
  Pool(const Pool &) = delete;
  Pool &operator=(const Pool &) = delete;

  int threads() const { return nthreads_; }

  // Runs job over n lines on the pool's threads (started on the first run) and waits until
  // every line is done: true then. Every kPoll of waiting it calls stop(); when that returns
  // true, the threads leave the job after the line each is in, and run returns false at once
  // (a later run waits for them first). The first exception a line threw is rethrown once every
  // thread has left the job. In a child of fork() (which copies only the forking thread) the
  // first run starts threads of its own.
  bool run(size_t n, std::shared_ptr<Job> job, const std::function<bool()> &stop);

  static constexpr auto kPoll = std::chrono::milliseconds(50);

 private:
  struct Work {
    std::shared_ptr<Job> job;
    size_t n = 0;
    size_t step = 1;
    std::atomic<size_t> next{0};
    std::atomic<bool> stopping{false};
    int left = 0;  // threads still in the job (under m_)
    std::exception_ptr error;
  };

  void start();
  void after_fork();
  void loop(int thread);
  bool wait_idle(const std::function<bool()> &stop);

  int nthreads_;
  pid_t pid_ = 0;  // the process that started the threads
  std::vector<std::thread> threads_;
  std::mutex m_;
  std::condition_variable work_cv_, done_cv_;
  std::shared_ptr<Work> work_;  // the job in hand, or null
  uint64_t generation_ = 0;     // counts the jobs handed out
  bool quitting_ = false;
};

}  // namespace python
