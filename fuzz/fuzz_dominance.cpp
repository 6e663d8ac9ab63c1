// The fast dominance count against the m^2 definition. The first byte chooses raw doubles
// (eight bytes each) or values from a small set with ties, zeros of both signs, infinities and
// NaN (one byte each).
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dominance.hpp"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const bool raw = data[0] & 1;
  const uint8_t *p = data + 1;
  const size_t n = size - 1;
  static const double kSmall[16] = {0.0,
                                    -0.0,
                                    1.0,
                                    2.0,
                                    3.0,
                                    -1.0,
                                    0.5,
                                    1e300,
                                    -1e300,
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::denorm_min(),
                                    4.0,
                                    5.0,
                                    2.0};
  const size_t width = raw ? 16 : 1;
  const int32_t m = static_cast<int32_t>(std::min<size_t>(n / width, 200));
  std::vector<double> x(m), y(m), fast(m, -1), slow(m, -1);
  for (int32_t i = 0; i < m; ++i) {
    if (raw) {
      memcpy(&x[i], p + 16 * i, 8);
      memcpy(&y[i], p + 16 * i + 8, 8);
    } else {
      x[i] = kSmall[p[i] & 15];
      y[i] = kSmall[p[i] >> 4];
    }
  }
  dominance::count_fast(x.data(), y.data(), m, fast.data());
  dominance::count_quadratic(x.data(), y.data(), m, slow.data());
  for (int32_t i = 0; i < m; ++i)
    if (fast[i] != slow[i]) fuzz::fail("row %d: %g, expected %g", i, fast[i], slow[i]);
  return 0;
}
