#include "partitions/ordered.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace partitions {

void ordered_batches(int threads, size_t nbatches, size_t window,
                     const std::function<void(size_t, size_t, int)> &work,
                     const std::function<bool(size_t, size_t)> &commit) {
  if (threads <= 1 || nbatches <= 1) {
    for (size_t b = 0; b < nbatches; ++b) {
      work(b, b % window, 0);
      if (!commit(b, b % window)) return;
    }
    return;
  }
  std::mutex m;
  std::condition_variable cv;
  size_t next = 0, committed = 0;
  bool stop = false;
  std::vector<char> done(window, 0);
  auto worker = [&](int id) {
    std::unique_lock<std::mutex> lk(m);
    for (;;) {
      cv.wait(lk, [&] { return stop || next >= nbatches || next < committed + window; });
      if (stop || next >= nbatches) return;
      const size_t b = next++;
      lk.unlock();
      work(b, b % window, id);
      lk.lock();
      done[b % window] = 1;
      cv.notify_all();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i) pool.emplace_back(worker, i);
  for (size_t b = 0; b < nbatches; ++b) {
    {
      std::unique_lock<std::mutex> lk(m);
      cv.wait(lk, [&] { return done[b % window] != 0; });
      done[b % window] = 0;
    }
    const bool go = commit(b, b % window);
    std::lock_guard<std::mutex> lk(m);
    committed = b + 1;
    if (!go) stop = true;
    cv.notify_all();
    if (!go) break;
  }
  for (std::thread &t : pool) t.join();
}

}  // namespace partitions
