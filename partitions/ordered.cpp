/*
 * Spreads independent batches over threads while the calling thread takes their results strictly
 * in sequence. Both functions keep results in a ring of window slots, so window must be above
 * zero. One mutex guards the counters and the done flags, and it is released while work, fill and
 * commit run. A slot goes from filled or claimed to worked to committed, and only the advance of
 * committed lets a later batch reuse it.
 */
#include "partitions/ordered.h"

#include <condition_variable>
#include <deque>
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
      // With window 4 and nothing committed, batches 0 to 3 may start; batch 4 shares slot 0 and
      // waits until committed is 1.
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
      // Cleared before the slot is reused, or batch b + window would seem finished before its work
      // began.
      done[b % window] = 0;
    }
    const bool go = commit(b, b % window);
    std::lock_guard<std::mutex> lk(m);
    // Advanced only after commit returns, so no worker overwrites the slot while it is being read.
    committed = b + 1;
    if (!go) stop = true;
    cv.notify_all();
    if (!go) break;
  }
  // The workers hold references to this function's locals, so they must end before it returns.
  for (std::thread &t : pool) t.join();
}

void ordered_stream(int threads, size_t window, const std::function<bool(size_t)> &fill,
                    const std::function<void(size_t, int)> &work,
                    const std::function<bool(size_t)> &commit) {
  if (threads <= 1) {
    while (fill(0)) {
      work(0, 0);
      if (!commit(0)) return;
    }
    return;
  }
  std::mutex m;
  // Each waits on its own: the workers for a batch, the committer for the oldest batch worked,
  // the filler for a free slot.
  std::condition_variable to_work, worked, room;
  std::deque<size_t> todo;
  std::vector<char> done(window, 0);
  size_t filled = 0, committed = 0;
  bool ended = false, stop = false;
  // The batches are filled on a thread of their own, so that filling and committing, both in
  // order, go on side by side.
  std::thread filler([&] {
    for (size_t b = 0;; ++b) {
      {
        std::unique_lock<std::mutex> lk(m);
        room.wait(lk, [&] { return stop || b < committed + window; });
        if (stop) break;
      }
      const bool more = fill(b % window);
      std::lock_guard<std::mutex> lk(m);
      // filled stays at the number of batches really filled, which is how the committer recognises
      // the end.
      if (!more) {
        ended = true;
        to_work.notify_all();
        worked.notify_one();
        break;
      }
      todo.push_back(b % window);
      filled = b + 1;
      to_work.notify_one();
    }
  });
  auto worker = [&](int id) {
    std::unique_lock<std::mutex> lk(m);
    for (;;) {
      to_work.wait(lk, [&] { return stop || ended || !todo.empty(); });
      // After the end of input the queue is still emptied first; a worker leaves only when nothing
      // is queued.
      if (todo.empty()) return;
      const size_t slot = todo.front();
      todo.pop_front();
      lk.unlock();
      work(slot, id);
      lk.lock();
      done[slot] = 1;
      worked.notify_one();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i) pool.emplace_back(worker, i);
  for (size_t b = 0;; ++b) {
    const size_t slot = b % window;
    {
      std::unique_lock<std::mutex> lk(m);
      // If three batches were filled, b = 3 matches filled once ended is set, and the loop
      // finishes.
      worked.wait(lk, [&] { return (b < filled && done[slot] != 0) || (ended && b == filled); });
      if (b == filled) break;  // ended, every batch committed
      done[slot] = 0;
    }
    const bool go = commit(slot);
    std::lock_guard<std::mutex> lk(m);
    committed = b + 1;
    room.notify_one();
    if (!go) break;
  }
  {
    std::lock_guard<std::mutex> lk(m);
    stop = true;
    // After an early stop, queued batches are dropped so that the workers leave without working
    // them.
    todo.clear();
  }
  to_work.notify_all();
  room.notify_all();
  filler.join();
  for (std::thread &t : pool) t.join();
}

}  // namespace partitions
