// Score columns for the dominancecount benchmarks: m random rows, drawn once per size.
#ifndef PARTSCORE_BENCH_MEX_DATA_HPP
#define PARTSCORE_BENCH_MEX_DATA_HPP

#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace benchdata {

struct Columns {
  std::vector<double> x, y;
};

// distinct == 0: continuous values (almost no ties); otherwise that many distinct values.
inline const Columns &columns(std::int64_t m, int distinct) {
  static std::map<std::pair<std::int64_t, int>, Columns> cache;
  auto it = cache.find({m, distinct});
  if (it != cache.end()) return it->second;
  Columns c;
  std::mt19937_64 rng(static_cast<std::uint64_t>(m) * 31 + static_cast<std::uint64_t>(distinct));
  std::uniform_real_distribution<double> real(0, 1);
  std::uniform_int_distribution<int> pick(0, distinct > 0 ? distinct - 1 : 0);
  c.x.resize(static_cast<std::size_t>(m));
  c.y.resize(static_cast<std::size_t>(m));
  for (std::size_t i = 0; i < c.x.size(); ++i) {
    c.x[i] = distinct > 0 ? pick(rng) : real(rng);
    c.y[i] = distinct > 0 ? pick(rng) : real(rng);
  }
  return cache.emplace(std::make_pair(m, distinct), std::move(c)).first->second;
}

}  // namespace benchdata

#endif
