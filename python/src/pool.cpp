#include "python/src/pool.h"

#include <unistd.h>

#include <algorithm>
#include <new>

namespace python {

Pool::Pool(int threads) : nthreads_(std::max(1, threads)) {}

Pool::~Pool() {
  after_fork();
  {
    std::lock_guard<std::mutex> lk(m_);
    quitting_ = true;
    if (work_) work_->stopping.store(true);
  }
  work_cv_.notify_all();
  for (auto &t : threads_) t.join();
}

void Pool::start() {
  pid_ = getpid();
  threads_.reserve(static_cast<size_t>(nthreads_));
  for (int i = 0; i < nthreads_; ++i) threads_.emplace_back([this, i] { loop(i); });
}

// In a child of fork() the pool's threads do not exist, and one of them may have held the lock
// as the process was copied: the child starts again with no threads and a fresh lock. The
// parent's thread handles and lock are left as they are, never destroyed (their threads are
// not in this process).
void Pool::after_fork() {
  if (threads_.empty() || pid_ == getpid()) return;
  new std::vector<std::thread>(std::move(threads_));
  threads_.clear();
  new (&m_) std::mutex();
  new (&work_cv_) std::condition_variable();
  new (&done_cv_) std::condition_variable();
  work_.reset();
  generation_ = 0;
}

void Pool::loop(int thread) {
  uint64_t seen = 0;
  for (;;) {
    std::shared_ptr<Work> w;
    {
      std::unique_lock<std::mutex> lk(m_);
      work_cv_.wait(lk, [&] { return quitting_ || generation_ != seen; });
      if (quitting_) return;
      seen = generation_;
      w = work_;
    }
    try {
      if (!w->stopping.load(std::memory_order_relaxed)) w->job->begin(thread);
      for (;;) {
        if (w->stopping.load(std::memory_order_relaxed)) break;
        const size_t first = w->next.fetch_add(w->step, std::memory_order_relaxed);
        if (first >= w->n) break;
        const size_t last = std::min(w->n, first + w->step);
        for (size_t i = first; i < last; ++i) {
          if (w->stopping.load(std::memory_order_relaxed)) break;
          w->job->item(thread, i);
        }
      }
    } catch (...) {
      std::lock_guard<std::mutex> lk(m_);
      if (!w->error) w->error = std::current_exception();
      w->stopping.store(true);
    }
    {
      std::lock_guard<std::mutex> lk(m_);
      --w->left;
    }
    done_cv_.notify_all();
  }
}

// Waits until the threads have left the job in hand; false when stop() asked to stop first.
bool Pool::wait_idle(const std::function<bool()> &stop) {
  std::unique_lock<std::mutex> lk(m_);
  while (work_ && work_->left > 0) {
    if (done_cv_.wait_for(lk, kPoll, [this] { return work_->left == 0; })) break;
    lk.unlock();
    const bool stopped = stop();
    lk.lock();
    if (stopped) {
      if (work_) work_->stopping.store(true);
      return false;
    }
  }
  return true;
}

bool Pool::run(size_t n, std::shared_ptr<Job> job, const std::function<bool()> &stop) {
  after_fork();
  if (!wait_idle(stop)) return false;
  if (threads_.empty()) start();
  auto w = std::make_shared<Work>();
  w->job = std::move(job);
  w->n = n;
  // Runs of lines small enough that the threads end together, large enough that cheap lines
  // are not handed out one at a time.
  w->step = std::clamp<size_t>(n / (static_cast<size_t>(nthreads_) * 16), 1, 256);
  w->left = nthreads_;
  {
    std::lock_guard<std::mutex> lk(m_);
    work_ = w;
    ++generation_;
  }
  work_cv_.notify_all();
  if (!wait_idle(stop)) return false;
  std::exception_ptr error;
  {
    std::lock_guard<std::mutex> lk(m_);
    error = w->error;
    work_.reset();
  }
  if (error) std::rethrow_exception(error);
  return true;
}

}  // namespace python
