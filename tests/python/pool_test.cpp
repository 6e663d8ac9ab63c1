// The worker threads of the Python package's scorer objects, without Python: every line done
// once per run, a run stopped while its lines are in progress, a failing line, and a pool ended
// while a stopped run still finishes its lines.
#include "python/src/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using python::Job;
using python::Pool;

struct Counting final : Job {
  explicit Counting(size_t n, std::chrono::microseconds pause = {}, size_t fail_at = SIZE_MAX)
      : done(n), pause(pause), fail_at(fail_at) {}
  void begin(int thread) override { begun[static_cast<size_t>(thread)].fetch_add(1); }
  void item(int, size_t i) override {
    if (i == fail_at) throw std::runtime_error("line failed");
    if (pause.count()) std::this_thread::sleep_for(pause);
    done[i].fetch_add(1);
  }
  size_t total() const {
    size_t t = 0;
    for (const auto &d : done) t += d.load();
    return t;
  }
  std::vector<std::atomic<int>> done;
  std::atomic<int> begun[8] = {};
  std::chrono::microseconds pause;
  size_t fail_at;
};

const auto never = [] { return false; };

TEST(Pool, EveryLineOnceInEveryRun) {
  for (int threads : {1, 3, 8}) {
    Pool pool(threads);
    for (size_t n : {0, 1, 7, 1000, 100000}) {
      auto job = std::make_shared<Counting>(n);
      ASSERT_TRUE(pool.run(n, job, never));
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(job->done[i].load(), 1) << threads << " " << i;
      for (int t = 0; t < threads; ++t) EXPECT_LE(job->begun[t].load(), 1);
    }
  }
}

TEST(Pool, AStoppedRunReturnsAtOnceAndTheNextWaitsForIt) {
  Pool pool(4);
  auto slow = std::make_shared<Counting>(400, std::chrono::milliseconds(5));
  int polls = 0;
  EXPECT_FALSE(pool.run(slow->done.size(), slow, [&] { return ++polls == 2; }));
  EXPECT_EQ(polls, 2);
  // The lines in progress finish; none is started after the stop.
  auto next = std::make_shared<Counting>(50);
  ASSERT_TRUE(pool.run(50, next, never));
  EXPECT_EQ(next->total(), 50u);
  const size_t stopped_at = slow->total();
  EXPECT_LT(stopped_at, 400u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(slow->total(), stopped_at);
}

TEST(Pool, AFailingLineIsRethrownAndThePoolGoesOn) {
  Pool pool(3);
  auto failing = std::make_shared<Counting>(1000, std::chrono::microseconds(0), 500);
  EXPECT_THROW(pool.run(1000, failing, never), std::runtime_error);
  auto next = std::make_shared<Counting>(10);
  ASSERT_TRUE(pool.run(10, next, never));
  EXPECT_EQ(next->total(), 10u);
}

TEST(Pool, EndedWhileAStoppedRunFinishes) {
  auto slow = std::make_shared<Counting>(100, std::chrono::milliseconds(10));
  {
    Pool pool(4);
    EXPECT_FALSE(pool.run(100, slow, [] { return true; }));
  }
  // The pool's threads have left the job: nothing touches it any more.
  const size_t total = slow->total();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(slow->total(), total);
}

}  // namespace
