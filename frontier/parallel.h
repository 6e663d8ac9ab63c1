// Runs independent tasks on a few threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace frontier {

// Calls task(i) for every i from 0 to tasks - 1, on at most threads threads (this one among
// them), each taking the next task left; returns once all have run. The first exception a task
// throws is thrown again here, after every thread has joined.
template <class Task>
void run_tasks(std::size_t tasks, int threads, const Task &task) {
  const std::size_t workers =
      std::min<std::size_t>(tasks, static_cast<std::size_t>(std::max(1, threads)));
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (std::size_t i; !failed.load() && (i = next.fetch_add(1)) < tasks;) {
      try {
        task(i);
      } catch (...) {
        if (!failed.exchange(true)) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> started;
  for (std::size_t t = 1; t < workers; ++t) {
    try {
      started.emplace_back(work);
    } catch (const std::system_error &) {
      break;  // fewer threads then
    }
  }
  work();
  for (std::thread &t : started) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace frontier
