// Benchmark of scorecomplexity on a generated world (see run.sh):
//   - loading: the one-thread load against the fscanf baseline and against a bare pass that
//     only parses the same integers, in seconds and MB/s of table text;
//   - the load at 1, 2, 4, 8 threads and all cores, each in a fresh process, against the bare
//     single-thread pass, with the core count;
//   - peak memory of the loads against the payload of the arrays;
//   - the search on the world's partition lines at the default nsearch, driven as the driver
//     drives it: partitions and complete derivations per second.
//
//   bench_scorer --world DIR [--repeat R]
//
// DIR holds the files that genworld writes. Loads are timed R times (default 3) and the best
// time is reported; every load runs in a fresh process.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "baseline_loader.h"
#include "benchutil.h"
#include "heap.h"
#include "partline.h"
#include "search.h"
#include "tables.h"
#include "threads.h"

namespace fs = std::filesystem;

namespace {

using benchutil::Clock;
using benchutil::die;
using benchutil::seconds_since;

struct World {
  fs::path dir;
  BaselineFiles files;
  // The files in the order every loader reads them; the cxc file is read twice.
  std::vector<std::string> reads;
  uint64_t bytes = 0;  // table text per load

  explicit World(const fs::path &d) : dir(d) {
    files = {(d / "enumind.txt").string(), (d / "cxc.txt").string(), (d / "dep.txt").string(),
             (d / "cx.txt").string(), (d / "rmat.txt").string()};
    reads = {files.enumind, files.cxc, files.dep, files.cx, files.cxc, files.rmat};
    for (const auto &f : reads) {
      bytes += benchutil::file_bytes(f);
    }
  }

  void set_params() const {
    auto set = [](char *field, const std::string &v) {
      if (v.size() >= static_cast<size_t>(MAXLINE)) die("path too long: " + v);
      std::snprintf(field, MAXLINE, "%s", v.c_str());
    };
    set(ps.enumindfile, files.enumind);
    set(ps.cxcfile, files.cxc);
    set(ps.depfile, files.dep);
    set(ps.cxfile, files.cx);
    set(ps.rmatfile, files.rmat);
    set(ps.partfile, (dir / "partitions.txt").string());
  }
};

// The practical limit of loading: read every file in large blocks and parse its integers
// (C white space between them, an optional sign), storing nothing. Returns a checksum.
int64_t bare_pass(const World &w) {
  std::vector<char> buf(size_t{1} << 20);
  int64_t sum = 0;
  for (const auto &name : w.reads) {
    FILE *fp = std::fopen(name.c_str(), "rb");
    if (!fp) die("cannot open " + name);
    int64_t v = 0;
    bool neg = false, in = false;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), fp)) > 0) {
      for (const char *p = buf.data(), *e = p + n; p < e; ++p) {
        unsigned d = static_cast<unsigned char>(*p) - '0';
        if (d < 10) {
          v = v * 10 + d;
          in = true;
        } else {
          if (in) sum += neg ? -v : v;
          v = 0;
          in = false;
          neg = *p == '-';
        }
      }
    }
    if (in) sum += neg ? -v : v;
    std::fclose(fp);
  }
  return sum;
}

// kB of a "Name:" line of /proc/self/status, 0 when it is not there.
long status_kb(const char *name) {
  FILE *fp = std::fopen("/proc/self/status", "r");
  if (!fp) return 0;
  char line[256];
  long kb = 0;
  size_t len = std::strlen(name);
  while (std::fgets(line, sizeof line, fp))
    if (std::strncmp(line, name, len) == 0) kb = std::atol(line + len);
  std::fclose(fp);
  return kb;
}

uint64_t count_derivations() {
  uint64_t d = 0;
  for (int c = 0; c < NCONCEPTS; ++c) d += static_cast<uint64_t>(std::max(cd.nder[c], 0));
  return d;
}

// The fresh process: one timed load on the given number of threads, with the peak resident size
// before and after.
int load_child(const fs::path &dir, int threads) {
  World w(dir);
  w.set_params();
  long rss_before = status_kb("VmRSS:"), hwm_before = status_kb("VmHWM:");
  auto t0 = Clock::now();
  loadtables(&cd, threads);
  double s = seconds_since(t0);
  long hwm_after = status_kb("VmHWM:");
  std::printf("%.6f %ld %ld %ld %llu\n", s, rss_before, hwm_before, hwm_after,
              static_cast<unsigned long long>(count_derivations()));
  my_free(&cd);
  return 0;
}

struct ChildResult {
  double seconds = 0;
  long rss_before = 0, hwm_before = 0, hwm_after = 0;
  unsigned long long derivations = 0;
};

ChildResult run_child(const fs::path &dir, int threads) {
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string cmd = "'" + self + "' --load-child '" + dir.string() + "' " + std::to_string(threads);
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) die("cannot run " + cmd);
  ChildResult r;
  int got = std::fscanf(p, "%lf %ld %ld %ld %llu", &r.seconds, &r.rss_before, &r.hwm_before,
                        &r.hwm_after, &r.derivations);
  int status = pclose(p);
  if (got != 5 || status != 0) die("the loading process failed: " + cmd);
  return r;
}

// Thread counts of the load timing: 1, 2, 4, 8 and all cores, those the cores allow.
std::vector<int> load_threads(int cores) {
  std::vector<int> t;
  for (int n : {1, 2, 4, 8, cores}) {
    if (n <= cores && (t.empty() || n > t.back())) t.push_back(n);
  }
  return t;
}

struct SearchResult {
  long lines = 0, concepts = 0, second_passes = 0, not_found = 0;
  uint64_t complete = 0;  // complete derivations counted over all passes
  int64_t best_sum = 0;   // of the lines with a complete derivation
  double seconds = 0;
};

// Scores every partition line as the driver does: fill the heap and the counters, first pass,
// second pass without derivations from the reciprocal when the first ran out of budget, then
// take the line's concepts off again.
SearchResult search_lines() {
  FILE *fp = std::fopen(ps.partfile, "r");
  if (!fp) die(std::string("cannot open ") + ps.partfile);
  std::vector<int> present(NCONCEPTS, 0), pending(NCONCEPTS, 0), concepts, sorted;
  BinHeap *heap = bh_alloc(NCONCEPTS);
  partline::PartitionReader reader(fp, "partitions");
  std::vector<int64_t> values;
  SearchResult r;
  auto t0 = Clock::now();
  while (reader.next(values)) {
    concepts.clear();
    for (int64_t v : values) {
      if (v < 1 || v >= NCONCEPTS) die("partition line " + std::to_string(reader.line()));
      concepts.push_back(cd.enumind[v]);
    }
    sorted = concepts;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end() ||
        (!sorted.empty() && (sorted.front() < 0 || sorted.back() >= NCONCEPTS)))
      die("partition line " + std::to_string(reader.line()) + " is not a set of concepts");
    for (int p : concepts) {
      bh_insert(heap, p, cd.nder[p]);
      ++present[p];
      ++pending[p];
    }
    const int count = static_cast<int>(concepts.size());
    int total = 0, best = BIGCOST;
    ps.nsofar = 0;
    scorepartition(count, heap, present.data(), pending.data(), &cd, &total, &best, 1);
    r.complete += static_cast<uint64_t>(ps.nsofar);
    if (ps.nsofar > ps.nsearch) {
      ++r.second_passes;
      ps.nsofar = 0;
      scorepartition(count, heap, present.data(), pending.data(), &cd, &total, &best, 0);
      r.complete += static_cast<uint64_t>(ps.nsofar);
    }
    if (best == BIGCOST)
      ++r.not_found;
    else
      r.best_sum += best;
    for (int i = count - 1; i >= 0; --i) {
      int p = concepts[static_cast<size_t>(i)];
      if (present[p]) {
        bh_delete(heap, p);
        --present[p];
        --pending[p];
      }
    }
    ++r.lines;
    r.concepts += count;
  }
  r.seconds = seconds_since(t0);
  bh_free(heap);
  std::fclose(fp);
  return r;
}

double mb(double bytes) {
  return bytes / 1e6;
}

const char *verdict(bool met) {
  return met ? "met" : "NOT met";
}

}  // namespace

int main(int argc, char **argv) {
  benchutil::program = "bench_scorer";
  fs::path dir;
  int repeat = 3;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--load-child" && i + 2 < argc) return load_child(argv[i + 1], std::atoi(argv[i + 2]));
    if (a == "--world" && i + 1 < argc)
      dir = argv[++i];
    else if (a == "--repeat" && i + 1 < argc)
      repeat = std::max(1, std::atoi(argv[++i]));
    else
      die("usage: bench_scorer --world DIR [--repeat R]");
  }
  if (dir.empty()) die("usage: bench_scorer --world DIR [--repeat R]");
  World w(dir);

  // Bring the files into the page cache, so that every loader reads from memory.
  int64_t checksum = bare_pass(w);

  double bare = 1e30, base = 1e30;
  for (int k = 0; k < repeat; ++k) {
    auto t0 = Clock::now();
    if (bare_pass(w) != checksum) die("bare pass: checksum changed");
    bare = std::min(bare, seconds_since(t0));
  }
  for (int k = 0; k < repeat; ++k) {
    BaselineTables t;
    auto t0 = Clock::now();
    if (!baseline_load(w.files, t)) die("baseline: cannot open a table");
    base = std::min(base, seconds_since(t0));
  }
  // Every load in a fresh process, best time and highest peak of each thread count.
  const int cores = pipeline::available_cpus();
  const std::vector<int> counts = load_threads(cores);
  std::vector<ChildResult> loads(counts.size());
  for (size_t t = 0; t < counts.size(); ++t) {
    for (int k = 0; k < repeat; ++k) {
      ChildResult c = run_child(dir, counts[t]);
      if (k == 0 || c.seconds < loads[t].seconds) {
        const long hwm = std::max(loads[t].hwm_after, c.hwm_after);
        loads[t] = c;
        loads[t].hwm_after = hwm;
      } else {
        loads[t].hwm_after = std::max(loads[t].hwm_after, c.hwm_after);
      }
    }
  }
  const ChildResult &mem = loads.front();  // the one-thread load
  const double real = mem.seconds, all = loads.back().seconds;

  // The search runs here, on tables loaded once more.
  w.set_params();
  readcomponentdata(&cd);
  const uint64_t nderiv = count_derivations();
  SearchResult s = search_lines();
  my_free(&cd);

  const double bytes = static_cast<double>(w.bytes);
  const double payload = (static_cast<double>(NCONCEPTS) * 4 + static_cast<double>(nderiv) * 5) * 4;
  const double peak = static_cast<double>(mem.hwm_after) * 1024;
  const double grown = static_cast<double>(mem.hwm_after - mem.rss_before) * 1024;

  std::printf("world %s: %d concept slots, %llu derivations, %ld partition lines\n",
              dir.string().c_str(), NCONCEPTS, static_cast<unsigned long long>(nderiv), s.lines);
  std::printf("table text per load: %.1f MB (the five files, cxcfile read twice)\n\n", mb(bytes));
  std::printf("loading, best of %d:\n", repeat);
  std::printf("  bare integer pass    %8.3f s  %8.1f MB/s\n", bare, mb(bytes) / bare);
  std::printf("  fscanf baseline      %8.3f s  %8.1f MB/s\n", base, mb(bytes) / base);
  std::printf("  one thread           %8.3f s  %8.1f MB/s\n", real, mb(bytes) / real);
  std::printf("  speedup over the baseline  %6.2fx  (target >= 5x: %s)\n", base / real,
              verdict(base / real >= 5));
  std::printf("  time / bare pass           %6.2fx  (target <= 2x: %s)\n\n", real / bare,
              verdict(real / bare <= 2));
  std::printf("loading by thread count (%d cores), each in a fresh process:\n", cores);
  std::printf("  threads   seconds      MB/s  / bare pass  speedup  peak MiB\n");
  for (size_t t = 0; t < counts.size(); ++t) {
    const ChildResult &c = loads[t];
    std::printf("  %7d  %8.3f  %8.1f  %10.2fx  %6.2fx  %8.1f\n", counts[t], c.seconds,
                mb(bytes) / c.seconds, c.seconds / bare, real / c.seconds,
                static_cast<double>(c.hwm_after) / 1024);
  }
  std::printf("  all cores / bare pass %.2fx (target <= 1x: %s)\n\n", all / bare,
              verdict(all <= bare));
  std::printf("peak memory of the one-thread load in a fresh process:\n");
  std::printf(
      "  resident before loading %.1f MiB, peak (VmHWM) after %.1f MiB, grown by %.1f MiB\n",
      static_cast<double>(mem.rss_before) / 1024, peak / 1048576, grown / 1048576);
  std::printf("  payload of the arrays %.1f MiB (%d x 4 + %llu x 5 ints of 4 bytes)\n",
              payload / 1048576, NCONCEPTS, static_cast<unsigned long long>(nderiv));
  std::printf("  peak / payload %.3f (target <= 1.3: %s); grown / payload %.3f\n", peak / payload,
              verdict(peak / payload <= 1.3), grown / payload);
  std::printf("  peak at all cores / payload %.3f\n\n",
              static_cast<double>(loads.back().hwm_after) * 1024 / payload);
  std::printf("search, %ld partition lines (%ld concepts), nsearch %d:\n", s.lines, s.concepts,
              ps.nsearch);
  std::printf("  time %.3f s: %.1f partitions/s, %.0f complete derivations/s (%llu in all)\n",
              s.seconds, static_cast<double>(s.lines) / s.seconds,
              static_cast<double>(s.complete) / s.seconds,
              static_cast<unsigned long long>(s.complete));
  std::printf("  second passes %ld, lines without a complete derivation %ld, sum of bests %lld\n",
              s.second_passes, s.not_found, static_cast<long long>(s.best_sum));
  return 0;
}
