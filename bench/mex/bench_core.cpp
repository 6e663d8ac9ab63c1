// The counting core alone: rows per second of the O(m log m) form against the m^2 form.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_data.hpp"
#include "dominance.hpp"

namespace {

// The form to time is a template argument, so both forms go through the same loop and differ only
// in the function called.
template <void (*Count)(const double *, const double *, std::int32_t, double *)>
void count_rows(benchmark::State &state, int distinct) {
  const std::int64_t m = state.range(0);
  // Drawn before the timed loop and cached per size and tie setting, so both forms count the same
  // rows at equal m.
  const benchdata::Columns &c = benchdata::columns(m, distinct);
  std::vector<double> out(static_cast<std::size_t>(m));
  for (auto _ : state) {
    Count(c.x.data(), c.y.data(), static_cast<std::int32_t>(m), out.data());
    // Together these two calls keep the compiler from dropping the writes to out, which nothing
    // reads.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(m), benchmark::Counter::kIsIterationInvariantRate);
}

void Core_Fast(benchmark::State &state) {
  count_rows<dominance::count_fast>(state, 0);
}
void Core_FastTies(benchmark::State &state) {
  // With 16 values a column there are at most 256 different rows, so even m = 1000 is full of
  // ties.
  count_rows<dominance::count_fast>(state, 16);
}
void Core_Quadratic(benchmark::State &state) {
  count_rows<dominance::count_quadratic>(state, 0);
}

BENCHMARK(Core_Fast)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Core_FastTies)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond);
// Stops at 10^5 rows, where m^2 is already 10^10.
BENCHMARK(Core_Quadratic)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

}  // namespace
