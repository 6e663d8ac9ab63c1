// The counting core without a host: the m^2 definition on fixed cases, and the O(m log m)
// form against it on fixed and random inputs with heavy ties, duplicates, signed zeros,
// infinities and NaNs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dominance.hpp"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using Counter = void (*)(const double *, const double *, std::int32_t, double *);

std::vector<double> counts(Counter counter, const std::vector<double> &x,
                           const std::vector<double> &y) {
  std::vector<double> out(x.size(), -1.0);
  counter(x.data(), y.data(), static_cast<std::int32_t>(x.size()), out.data());
  return out;
}

struct Case {
  const char *name;
  std::vector<double> x, y, want;
};

const Case kCases[] = {
    {"increasing", {1, 2, 3}, {1, 2, 3}, {0, 1, 2}},
    {"crossing", {1, 2}, {2, 1}, {0, 0}},
    {"identical rows", {5, 5}, {7, 7}, {0, 0}},
    {"equal x, greater y", {2, 2}, {1, 3}, {0, 1}},
    {"equal y, greater x", {1, 3}, {4, 4}, {0, 1}},
    {"empty", {}, {}, {}},
    {"one row", {4}, {4}, {0}},
    {"duplicates above a row", {2, 2, 2, 1}, {2, 2, 2, 1}, {1, 1, 1, 0}},
    {"duplicates beside rows", {1, 2, 2, 3}, {3, 2, 2, 1}, {0, 0, 0, 0}},
    {"staircase", {1, 2, 3}, {3, 2, 1}, {0, 0, 0}},
    {"grid", {0, 0, 1, 1}, {0, 1, 0, 1}, {0, 1, 1, 3}},
    {"signed zeros are equal", {-0.0, 0.0}, {-0.0, 0.0}, {0, 0}},
    {"signed zero x, greater y", {0.0, -0.0}, {1, 2}, {0, 1}},
    {"signed zero y, greater x", {1, 2}, {-0.0, 0.0}, {0, 1}},
    {"infinities are ordinary", {-kInf, kInf, 0}, {0, 0, 0}, {0, 2, 1}},
    {"infinite duplicates", {kInf, kInf, -kInf}, {kInf, kInf, -kInf}, {1, 1, 0}},
    {"NaN x", {kNaN, 1, 2, 3}, {9, 1, 2, 3}, {0, 0, 1, 2}},
    {"NaN y", {9, 1, 2, 3}, {kNaN, 1, 2, 3}, {0, 0, 1, 2}},
    {"NaN row among lower ones", {kNaN, 1, 1}, {kNaN, 0, 0}, {0, 0, 0}},
    {"all NaN", {kNaN, kNaN}, {kNaN, kNaN}, {0, 0}},
    {"NaN beside infinities", {kNaN, kInf, -kInf}, {-kInf, kInf, kNaN}, {0, 0, 0}},
};

TEST(Counts, FixedCases) {
  for (const Case &c : kCases) {
    EXPECT_EQ(counts(dominance::count_quadratic, c.x, c.y), c.want) << "m^2: " << c.name;
    EXPECT_EQ(counts(dominance::count_fast, c.x, c.y), c.want) << "fast: " << c.name;
  }
}

// Draws values from a small pool, so that equal coordinates and exact duplicate rows are
// common; the pool decides which special values occur.
struct Pool {
  const char *name;
  std::vector<double> values;  // empty: continuous values in [-1, 1)
  std::int32_t max_rows;
};

const Pool kPools[] = {
    {"two values", {0, 1}, 60},
    {"three values", {-1, 0, 1}, 200},
    {"signed zeros", {-0.0, 0.0, 1, -1}, 200},
    {"infinities", {-kInf, 0, kInf, 2}, 200},
    {"NaNs", {kNaN, 0, 1, 2}, 200},
    {"everything", {kNaN, -kInf, -2.5, -0.0, 0.0, 1, 1e300, kInf}, 400},
    {"many values", {}, 400},
    {"large, few values", {0, 1, 2, 3, 4, 5, 6, 7}, 3000},
};

TEST(Counts, FastMatchesDefinitionOnRandomInputs) {
  for (const Pool &pool : kPools) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
      std::mt19937_64 rng(seed * 7919 + pool.values.size());
      std::uniform_int_distribution<std::int32_t> size(0, pool.max_rows);
      std::uniform_int_distribution<std::size_t> pick(
          0, pool.values.empty() ? 0 : pool.values.size() - 1);
      std::uniform_real_distribution<double> real(-1, 1);
      const std::int32_t m = size(rng);
      std::vector<double> x(static_cast<std::size_t>(m)), y(static_cast<std::size_t>(m));
      for (std::int32_t i = 0; i < m; ++i) {
        x[i] = pool.values.empty() ? real(rng) : pool.values[pick(rng)];
        y[i] = pool.values.empty() ? real(rng) : pool.values[pick(rng)];
      }
      ASSERT_EQ(counts(dominance::count_fast, x, y), counts(dominance::count_quadratic, x, y))
          << pool.name << ", seed " << seed << ", " << m << " rows";
    }
  }
}

// Every row equal: the worst case for runs of duplicates, each row dominating nothing.
TEST(Counts, AllRowsEqual) {
  const std::vector<double> x(5000, 3.0), y(5000, -0.0);
  EXPECT_EQ(counts(dominance::count_fast, x, y), std::vector<double>(5000, 0.0));
}

// A chain: row i dominates exactly the i rows before it, whatever the row order.
TEST(Counts, ShuffledChain) {
  const std::size_t m = 20000;
  std::vector<std::size_t> order(m);
  for (std::size_t i = 0; i < m; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937_64(3));
  std::vector<double> x(m), y(m), want(m);
  for (std::size_t i = 0; i < m; ++i) {
    x[i] = static_cast<double>(order[i]);
    y[i] = std::ldexp(static_cast<double>(order[i]), -10);
    want[i] = static_cast<double>(order[i]);
  }
  EXPECT_EQ(counts(dominance::count_fast, x, y), want);
}

}  // namespace
