// A whole call of the plug-in in the test host: checks, output, progress lines and the count.
// Built twice: with the plug-in's O(m log m) form, and with DOMINANCECOUNT_QUADRATIC defined
// (the m^2 form, up to 10^5 rows).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "bench_data.hpp"
#include "mexhost.hpp"

namespace {

void plugin_call(benchmark::State &state) {
  const std::int64_t m = state.range(0);
  const benchdata::Columns &c = benchdata::columns(m, 0);
  mexhost::Session s;
  const mxArray *x = s.matrix(c.x.size(), 1, c.x);
  const mxArray *y = s.matrix(c.y.size(), 1, c.y);
  for (auto _ : state) {
    const mexhost::CallResult r = s.call(1, {x, y});
    if (r.error || !r.faults.empty()) {
      state.SkipWithError("the call failed");
      break;
    }
    s.release(r.outputs[0]);
  }
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(m), benchmark::Counter::kIsIterationInvariantRate);
}

#ifdef DOMINANCECOUNT_QUADRATIC
void Plugin_Quadratic(benchmark::State &state) {
  plugin_call(state);
}
BENCHMARK(Plugin_Quadratic)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);
#else
void Plugin_Fast(benchmark::State &state) {
  plugin_call(state);
}
BENCHMARK(Plugin_Fast)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
