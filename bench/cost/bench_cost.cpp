// Benchmark of scorecost on a generated world (see run.sh):
//   - loading: readcomponentdata (need file and compex file), best of R loads, in seconds and
//     MB/s of table text;
//   - the main loop as the program runs it (read a partition line, score it, write "%f\n" and
//     flush), in partitions per second, on a partition file of L lines of 4 to 30 categories
//     drawn at random from all the compex lines, and on the world's own partition file;
//   - the partition file read alone, as the programs read it, beside a bare digit loop over
//     the same bytes;
//   - the cost formula alone on the same partitions held in memory.
//
//   bench_cost --world DIR [--lines L] [--repeat R] [--nhalf H]
//
// DIR holds the files that genworld writes; the partition file of L lines (default 1,000,000)
// and the result files are written into DIR as well.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "benchutil.h"
#include "cost/driver.h"
#include "cost/params.h"
#include "cost/tables.h"
#include "pipeline/partitions.h"
#include "reference/drivers.h"
#include "text/lines.h"

using namespace cost;

namespace fs = std::filesystem;

namespace {

using benchutil::Clock;
using benchutil::die;
using benchutil::seconds_since;

void set_name(char *field, const fs::path &p) {
  std::snprintf(field, kNameField, "%s", p.string().c_str());
}

// splitmix64: a fixed sequence for a fixed seed.
struct Rng {
  uint64_t s;
  uint64_t next() {
    uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  int64_t range(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
};

// Writes lines of 4 to 30 category numbers drawn from 1..ncategories.
void write_partitions(const fs::path &p, long lines, long ncategories) {
  FILE *fp = std::fopen(p.string().c_str(), "w");
  if (!fp) die("cannot write " + p.string());
  Rng rng{1};
  for (long i = 0; i < lines; ++i) {
    int64_t k = rng.range(4, 30);
    for (int64_t j = 0; j < k; ++j)
      std::fprintf(fp, j ? " %lld" : "%lld", static_cast<long long>(rng.range(1, ncategories)));
    std::fputc('\n', fp);
  }
  if (std::fclose(fp) != 0) die("cannot write " + p.string());
}

struct LoopResult {
  double seconds;
  long lines;
};

// The program's main loop over a partition file, results into out.
LoopResult main_loop(const fs::path &part, const fs::path &out, const CostData &data) {
  FILE *partfp = std::fopen(part.string().c_str(), "r");
  FILE *outfp = std::fopen(out.string().c_str(), "w");
  if (!partfp || !outfp) die("cannot open " + part.string() + " or " + out.string());
  auto t0 = Clock::now();
  bool ok = reference::scorepartitionfile(partfp, "partitions", outfp, data);
  ok = std::fclose(outfp) == 0 && ok;
  double s = seconds_since(t0);
  std::fclose(partfp);
  if (!ok) die("cannot write " + out.string());
  long lines = 0;
  FILE *fp = std::fopen(out.string().c_str(), "r");
  for (int c; (c = std::fgetc(fp)) != EOF;) lines += c == '\n';
  std::fclose(fp);
  return {s, lines};
}

// The partition file read as the programs read it (whole lines, tokens at any white space, whole
// numbers), the values summed so that nothing is left out; seconds of the best of repeat.
struct ReadResult {
  double seconds = 1e30;
  int64_t sum = 0;
};

ReadResult read_partitions(const fs::path &part, int repeat) {
  ReadResult r;
  for (int k = 0; k < repeat; ++k) {
    text::LineReader in(part.string());
    pipeline::PartitionReader reader(in, "partitions");
    pipeline::PartitionLine p;
    int64_t sum = 0;
    const auto t0 = Clock::now();
    while (reader.next(p)) {
      for (int64_t v : p.values) sum += v;
    }
    r.seconds = std::min(r.seconds, seconds_since(t0));
    r.sum = sum;
  }
  return r;
}

// The yardstick: the file's bytes read in large blocks and their digits made numbers by a bare
// loop (a number ends at any byte that is not a digit), nothing else looked at.
ReadResult digit_loop(const fs::path &part, int repeat) {
  ReadResult r;
  std::vector<char> buf(size_t{1} << 20);
  for (int k = 0; k < repeat; ++k) {
    FILE *fp = std::fopen(part.string().c_str(), "rb");
    if (!fp) die("cannot open " + part.string());
    int64_t sum = 0, v = 0;
    const auto t0 = Clock::now();
    for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), fp)) > 0;) {
      for (size_t i = 0; i < n; ++i) {
        const auto d = static_cast<unsigned>(buf[i] - '0');
        if (d <= 9) {
          v = v * 10 + d;
        } else {
          sum += v;
          v = 0;
        }
      }
    }
    r.seconds = std::min(r.seconds, seconds_since(t0));
    r.sum = sum + v;
    std::fclose(fp);
  }
  return r;
}

}  // namespace

int main(int argc, char **argv) {
  benchutil::program = "bench_cost";
  fs::path dir;
  long lines = 1000000;
  int repeat = 3;
  int32_t nhalf = 40;
  const char *usage = "usage: bench_cost --world DIR [--lines L] [--repeat R] [--nhalf H]";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) die(usage);
    if (a == "--world")
      dir = argv[++i];
    else if (a == "--lines")
      lines = std::max(1L, std::atol(argv[++i]));
    else if (a == "--repeat")
      repeat = std::max(1, std::atoi(argv[++i]));
    else if (a == "--nhalf")
      nhalf = std::atoi(argv[++i]);
    else
      die(usage);
  }
  if (dir.empty()) die(usage);

  CostParams ps;
  set_name(ps.needfile, dir / "need.txt");
  set_name(ps.compexfile, dir / "compex.txt");
  ps.nhalf = nhalf;
  const double table_mb = static_cast<double>(benchutil::file_bytes(dir / "need.txt") +
                                              benchutil::file_bytes(dir / "compex.txt")) /
                          1e6;

  // Loading; the first load also brings the files into the page cache.
  double load = 1e30;
  CostData data;
  for (int k = 0; k <= repeat; ++k) {
    CostData fresh;
    auto t0 = Clock::now();
    if (readcomponentdata(&fresh, ps) != 0) std::exit(1);
    double s = seconds_since(t0);
    if (k > 0) load = std::min(load, s);
    if (k == repeat) data = std::move(fresh);
  }

  const fs::path part = dir / "bench-partitions.txt";
  write_partitions(part, lines, data.ncategories());
  const fs::path world_part = dir / "partitions.txt";

  // Warm the page cache for the partition files, then run the loop on each.
  main_loop(part, dir / "bench-cost.out", data);
  LoopResult loop = main_loop(part, dir / "bench-cost.out", data);
  LoopResult world_loop{0, 0};
  if (fs::exists(world_part))
    world_loop = main_loop(world_part, dir / "bench-world-cost.out", data);

  // Reading alone, beside the bare digit loop over the same bytes.
  const ReadResult reading = read_partitions(part, repeat);
  const ReadResult digits = digit_loop(part, repeat);
  if (reading.sum != digits.sum) die("the partition reader and the digit loop disagree");

  // The formula alone, on the partitions read into memory.
  std::vector<std::vector<int64_t>> parts;
  uint64_t categories = 0, members = 0;
  {
    text::LineReader in(part.string());
    pipeline::PartitionReader reader(in, "partitions");
    pipeline::PartitionLine p;
    while (reader.next(p)) {
      for (int64_t c : p.values) {
        members += static_cast<uint64_t>(data.nmembers(static_cast<long>(c)));
      }
      categories += p.values.size();
      parts.emplace_back(p.values.begin(), p.values.end());
    }
  }
  double formula = 1e30, checksum = 0;
  for (int k = 0; k < repeat; ++k) {
    double sum = 0;
    auto t0 = Clock::now();
    for (const auto &p : parts) sum += scorepartitioncost(p, data);
    formula = std::min(formula, seconds_since(t0));
    checksum = sum;
  }

  std::printf("world %s: %zu need values, %ld compex lines, %zu members, nhalf %d\n",
              dir.string().c_str(), data.need.size() - 1, data.ncategories(), data.items.size(),
              nhalf);
  std::printf("loading (need file and compex file, %.1f MB), best of %d:\n", table_mb, repeat);
  std::printf("  readcomponentdata   %8.3f s  %8.1f MB/s  %10.0f compex lines/s\n", load,
              table_mb / load, static_cast<double>(data.ncategories()) / load);
  std::printf("main loop (read, score, write \"%%f\\n\", flush per line):\n");
  std::printf("  %ld random lines of 4-30 categories (%.1f MB): %8.3f s  %10.0f partitions/s\n",
              loop.lines, static_cast<double>(benchutil::file_bytes(part)) / 1e6, loop.seconds,
              static_cast<double>(loop.lines) / loop.seconds);
  if (world_loop.lines)
    std::printf("  %ld lines of the world's partition file:     %8.3f s  %10.0f partitions/s\n",
                world_loop.lines, world_loop.seconds,
                static_cast<double>(world_loop.lines) / world_loop.seconds);
  const double part_mb = static_cast<double>(benchutil::file_bytes(part)) / 1e6;
  std::printf("partition reading alone (%.1f MB), best of %d:\n", part_mb, repeat);
  std::printf("  partition reader    %8.3f s  %8.1f MB/s  %10.0f lines/s\n", reading.seconds,
              part_mb / reading.seconds, static_cast<double>(loop.lines) / reading.seconds);
  std::printf("  bare digit loop     %8.3f s  %8.1f MB/s  (reader at %.2f times its time)\n",
              digits.seconds, part_mb / digits.seconds, reading.seconds / digits.seconds);
  std::printf("cost formula alone on the %zu random partitions in memory, best of %d:\n",
              parts.size(), repeat);
  std::printf(
      "  %8.3f s  %10.0f partitions/s  %10.0f members/s  (%.1f categories, %.1f members"
      " per partition; checksum %.6f)\n",
      formula, static_cast<double>(parts.size()) / formula, static_cast<double>(members) / formula,
      static_cast<double>(categories) / static_cast<double>(parts.size()),
      static_cast<double>(members) / static_cast<double>(parts.size()), checksum);
  return 0;
}
