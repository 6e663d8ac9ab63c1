// Small helpers shared by the benchmark programs: timing, failing, file sizes, the load.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchutil {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The program's name in failure messages; each benchmark sets it first.
inline const char *program = "bench";

[[noreturn]] inline void die(const std::string &what) {
  std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  std::exit(1);
}

inline uint64_t file_bytes(const std::filesystem::path &p) {
  std::error_code ec;
  uint64_t n = std::filesystem::file_size(p, ec);
  if (ec) die(p.string() + ": " + ec.message());
  return n;
}

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them; "unknown"
// where it cannot be read. The machine may be shared: a figure means little without it.
inline std::string load_average() {
  FILE *fp = std::fopen("/proc/loadavg", "r");
  if (!fp) return "unknown";
  double a = 0, b = 0, c = 0;
  const int got = std::fscanf(fp, "%lf %lf %lf", &a, &b, &c);
  std::fclose(fp);
  if (got != 3) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", a, b, c);
  return text;
}

}  // namespace benchutil
