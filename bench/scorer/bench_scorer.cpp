// Benchmark of scorecomplexity on generated worlds (see run.sh):
//   - loading: the one-thread load against the fscanf baseline and against a bare pass that
//     only parses the same integers, in seconds and MB/s of table text;
//   - the load at 1, 2, 4, 8 threads and all cores, each in a fresh process, against the bare
//     single-thread pass, with the core count;
//   - peak memory of the loads against the payload of the arrays;
//   - the search on the partition lines of the hard world (when given), then of the world, at
//     the default nsearch, one thread: the plain recursion over per-concept arrays (the
//     baseline), the explicit-stack search over the arenas and the program's worker over the
//     search tables, side by side, with the same result lines required of all three; with what
//     a line makes the search do (levels, shortcuts, heap operations and size), counted in a
//     run of the plain recursion of its own.
//
//   bench_scorer --world DIR [--hard DIR] [--repeat R] [--search-repeat S] [--search-only]
//   bench_scorer [--repeat R] --bare FILE...   the best of R bare passes over the files (a file
//                                             named twice is read twice): "SECONDS BYTES"
//
// DIR holds the files that genworld writes. Loads are timed R times (default 3) and the best
// time is reported; every load runs in a fresh process. The three searches run S times in turn
// (default 3), the best time of each counts; --search-only skips the loads.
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
#include "heap/heap.h"
#include "pipeline/partitions.h"
#include "pipeline/threads.h"
#include "reference/arenas.h"
#include "reference/baseline_loader.h"
#include "reference/recursive_search.h"
#include "reference/search.h"
#include "scorer/driver.h"
#include "scorer/search.h"
#include "scorer/searchtables.h"
#include "scorer/tables.h"
#include "text/format.h"
#include "text/lines.h"

using namespace scorer;

namespace fs = std::filesystem;

namespace {

using benchutil::Clock;
using benchutil::die;
using benchutil::seconds_since;

// The parameters of the runs, and the loaded tables with the per-derivation arrays of the
// reference searches.
ScorerParams ps;
reference::ArenaData arena;

struct World {
  fs::path dir;
  reference::BaselineFiles files;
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
int64_t bare_pass(const std::vector<std::string> &files) {
  std::vector<char> buf(size_t{1} << 20);
  int64_t sum = 0;
  for (const auto &name : files) {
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
int64_t bare_pass(const World &w) {
  return bare_pass(w.reads);
}

// The best of R bare passes over the files, after one that brings them into the page cache:
// "SECONDS BYTES".
int bare_only(const std::vector<std::string> &files, int repeat) {
  const int64_t checksum = bare_pass(files);
  double best = 1e30;
  for (int k = 0; k < repeat; ++k) {
    auto t0 = Clock::now();
    if (bare_pass(files) != checksum) die("bare pass: checksum changed");
    best = std::min(best, seconds_since(t0));
  }
  uint64_t bytes = 0;
  for (const auto &f : files) bytes += benchutil::file_bytes(f);
  std::printf("%.6f %llu\n", best, static_cast<unsigned long long>(bytes));
  return 0;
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
  for (int c = 0; c < NCONCEPTS; ++c) d += static_cast<uint64_t>(std::max(arena.nder[c], 0));
  return d;
}

// The fresh process: one timed load on the given number of threads (0: the plain loader), with
// the peak resident size before and after.
int load_child(const fs::path &dir, int threads) {
  World w(dir);
  w.set_params();
  long rss_before = status_kb("VmRSS:"), hwm_before = status_kb("VmHWM:");
  auto t0 = Clock::now();
  if (threads == 0) {
    // The plain loader, for its peak memory.
    reference::BaselineTables t;
    if (!reference::baseline_load(w.files, t)) return 1;
    const double s = seconds_since(t0);
    std::printf("%.6f %ld %ld %ld %llu\n", s, rss_before, hwm_before, status_kb("VmHWM:"),
                static_cast<unsigned long long>(count_derivations()));
    return 0;
  }
  // Into the form the search reads, as the program loads.
  if (loadtables(&arena, ps, threads) != 0 || preparesearch(&arena) != 0) return 1;
  double s = seconds_since(t0);
  long hwm_after = status_kb("VmHWM:");
  std::printf("%.6f %ld %ld %ld %llu\n", s, rss_before, hwm_before, hwm_after,
              static_cast<unsigned long long>(count_derivations()));
  reference::my_free(&arena);
  arena.search.reset();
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
  double seconds = 0;     // best of the repeats
  std::string out;        // the result lines
};

// The partition lines as concept lists, read once before any timing.
std::vector<std::vector<int>> read_partitions() {
  text::LineReader in(ps.partfile);
  if (in.open_error()) die(std::string("cannot open ") + ps.partfile);
  pipeline::PartitionReader reader(in, "partitions");
  pipeline::PartitionLine line;
  std::vector<std::vector<int>> lines;
  std::vector<int> sorted;
  while (reader.next(line)) {
    std::vector<int> concepts;
    if (!line.bad.empty()) die("partition line " + std::to_string(reader.line()));
    for (int64_t v : line.values) {
      if (v < 1 || v >= NCONCEPTS) die("partition line " + std::to_string(reader.line()));
      concepts.push_back(arena.enumind[v]);
    }
    sorted = concepts;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
      die("partition line " + std::to_string(reader.line()) + " is not a set of concepts");
    lines.push_back(std::move(concepts));
  }
  return lines;
}

// The tables as a plain loader keeps them: five zero-filled arrays per concept, allocated in
// the order of the concepts, filled from the loaded tables.
void copy_plain(const reference::ArenaData &from, reference::BaselineTables &t) {
  t.release();
  const int *nder = from.nder, *recip = from.recip;
  t.nder.assign(nder, nder + NCONCEPTS);
  t.recip.assign(recip, recip + NCONCEPTS);
  t.recipmark.assign(NCONCEPTS, 0);
  for (auto *table : {&t.ncomp, &t.comp1, &t.comp2, &t.cx, &t.cxc}) table->resize(NCONCEPTS);
  for (int c = 0; c < NCONCEPTS; ++c) {
    const size_t n = static_cast<size_t>(std::max(from.nder[c], 0));
    const int *src[] = {from.ncomp(c), from.comp1(c), from.comp2(c), from.cx(c), from.cxc(c)};
    std::vector<int *> *dst[] = {&t.ncomp, &t.comp1, &t.comp2, &t.cx, &t.cxc};
    for (int k = 0; k < 5; ++k) {
      int *a = static_cast<int *>(std::calloc(n ? n : 1, sizeof(int)));
      if (!a) die("out of memory");
      std::copy(src[k], src[k] + n, a);
      (*dst[k])[static_cast<size_t>(c)] = a;
    }
  }
}

// reference::BaselineTables as the Tables of reference::RecursiveSearch.
struct PlainTables {
  reference::BaselineTables &t;
  const int *ncomp(int c) const { return t.ncomp[static_cast<size_t>(c)]; }
  const int *comp1(int c) const { return t.comp1[static_cast<size_t>(c)]; }
  const int *comp2(int c) const { return t.comp2[static_cast<size_t>(c)]; }
  const int *cx(int c) const { return t.cx[static_cast<size_t>(c)]; }
  int nder(int c) const { return t.nder[static_cast<size_t>(c)]; }
  int recip(int c) const { return t.recip[static_cast<size_t>(c)]; }
  int &recipmark(int c) const { return t.recipmark[static_cast<size_t>(c)]; }
};

// Scores every line as the driver does (reference::scoreplainly), with pass(heap, present, pending,
// count, allowrecip, &total, &best) as the search.
template <class Pass>
SearchResult score_lines(const std::vector<std::vector<int>> &lines, const int *nder, Pass pass) {
  std::vector<int> present(NCONCEPTS, 0), pending(NCONCEPTS, 0);
  BinHeap *heap = bh_alloc(NCONCEPTS);
  SearchResult r;
  r.out.reserve(lines.size() * 12);
  auto t0 = Clock::now();
  for (const std::vector<int> &concepts : lines) {
    bool second = false;
    const int best = reference::scoreplainly(
        concepts, heap, present.data(), pending.data(), nder, ps,
        [&](int count, int allowrecip, int *total, int *best) {
          pass(heap, present.data(), pending.data(), count, allowrecip, total, best);
        },
        &r.complete, &second);
    r.second_passes += second;
    if (best == BIGCOST)
      ++r.not_found;
    else
      r.best_sum += best;
    const int count = static_cast<int>(concepts.size());
    text::appendf(r.out, "%d %d\n", best, count);
    ++r.lines;
    r.concepts += count;
  }
  r.seconds = seconds_since(t0);
  bh_free(heap);
  return r;
}

// The plain recursion over per-concept arrays.
SearchResult search_plain(const std::vector<std::vector<int>> &lines,
                          reference::BaselineTables &plain) {
  PlainTables t{plain};
  return score_lines(
      lines, plain.nder.data(),
      [&](BinHeap *heap, int *present, int *pending, int count, int allowrecip, int *total,
          int *best) {
        reference::RecursiveSearch<PlainTables>{heap, present, pending, t, allowrecip, ps}.score(
            count, total, best);
      });
}

// The explicit-stack search over the arenas, through its caller-state signature.
SearchResult search_arenas(const std::vector<std::vector<int>> &lines) {
  return score_lines(lines, arena.nder,
                     [&](BinHeap *heap, int *present, int *pending, int count, int allowrecip,
                         int *total, int *best) {
                       reference::scorepartition(count, heap, present, pending, &arena, total, best,
                                                 allowrecip, ps);
                     });
}

// The program's worker on the search tables: what scorecomplexity runs per line.
SearchResult search_worker(const std::vector<std::vector<int>> &lines) {
  ComplexityWorker worker(arena, "partitions", limits_of(ps));
  std::vector<std::vector<int64_t>> values;
  std::vector<int> byconcept(NCONCEPTS, 0);  // an enumeration number of each concept
  for (int k = arena.nenumind; k >= 1; --k) byconcept[static_cast<size_t>(arena.enumind[k])] = k;
  for (const auto &concepts : lines) {
    values.emplace_back();
    for (int p : concepts) values.back().push_back(byconcept[static_cast<size_t>(p)]);
  }
  SearchResult r;
  std::string err;
  auto t0 = Clock::now();
  long line = 0;
  for (const auto &v : values) {
    pipeline::PartitionLine p;
    p.values = v;
    p.line = ++line;
    p.size = static_cast<long>(v.size());
    worker.scoreline(p, r.out, err);
  }
  r.seconds = seconds_since(t0);
  if (!err.empty()) die("the worker reported: " + err);
  r.lines = line;
  return r;
}

double mb(double bytes) {
  return bytes / 1e6;
}

const char *verdict(bool met) {
  return met ? "met" : "NOT met";
}

// What the plain recursion does on the world's lines, counted in an untimed run, and the
// lines that name a concept no complete derivation can contain (the worker skips them at once).
struct WorldShape {
  reference::SearchCounts counts;
  long hopeless_lines = 0;
};

WorldShape shape_of(const std::vector<std::vector<int>> &lines, reference::BaselineTables &plain,
                    const SearchTables &tables) {
  WorldShape w;
  PlainTables t{plain};
  score_lines(lines, plain.nder.data(),
              [&](BinHeap *heap, int *present, int *pending, int count, int allowrecip, int *total,
                  int *best) {
                reference::RecursiveSearch<PlainTables, reference::Counting>{
                    heap, present, pending, t, allowrecip, ps, reference::Counting{&w.counts}}
                    .score(count, total, best);
              });
  for (const auto &concepts : lines) {
    w.hopeless_lines += std::any_of(concepts.begin(), concepts.end(), [&](int p) {
      return tables.hopeless[static_cast<size_t>(p)] != 0;
    });
  }
  return w;
}

// The search on the world's partition lines at the default nsearch, one thread: the plain
// recursion over per-concept arrays, the explicit-stack search over the arenas and the
// program's worker over the search tables, side by side, repeated in turn; the best time of
// each counts. The result lines of all three must agree.
void search_section(const char *name, const World &w, int search_repeat) {
  w.set_params();
  if (readcomponentdata(&arena, ps) != 0 || preparesearch(&arena) != 0) std::exit(1);
  reference::unpacksearchtables(&arena);
  const std::vector<std::vector<int>> lines = read_partitions();
  reference::BaselineTables plain;
  copy_plain(arena, plain);
  const WorldShape shape = shape_of(lines, plain, *arena.search);
  SearchResult s, arenas, worker;
  for (int k = 0; k < search_repeat; ++k) {
    SearchResult a = search_plain(lines, plain), b = search_arenas(lines), c = search_worker(lines);
    if (b.out != a.out) die("the explicit-stack search and the plain recursion disagree");
    if (c.out != a.out) die("the worker and the plain recursion disagree");
    if (k == 0 || a.seconds < s.seconds) s = a;
    if (k == 0 || b.seconds < arenas.seconds) arenas = b;
    if (k == 0 || c.seconds < worker.seconds) worker = c;
  }
  plain.release();
  arena.search.reset();
  reference::my_free(&arena);

  const double nlines = static_cast<double>(std::max(s.lines, 1L));
  const reference::SearchCounts &n = shape.counts;
  auto per_line = [&](uint64_t v) { return static_cast<double>(v) / nlines; };
  std::printf("search on the %s world %s, %ld partition lines (%ld concepts), nsearch %d,\n", name,
              w.dir.string().c_str(), s.lines, s.concepts, ps.nsearch);
  std::printf("best of %d, one thread:\n", search_repeat);
  std::printf(
      "  %llu complete derivations in all (%.0f a line); second passes %ld, lines without a "
      "complete derivation %ld, lines naming a hopeless concept %ld, sum of bests %lld\n",
      static_cast<unsigned long long>(s.complete), per_line(s.complete), s.second_passes,
      s.not_found, shape.hopeless_lines, static_cast<long long>(s.best_sum));
  std::printf(
      "  a line: %.0f levels (%.1f%% of them the ready shortcut), %.0f heap inserts, %.0f "
      "deletes, %.1f entries in the heap when a concept is taken\n",
      per_line(n.levels), 100.0 * static_cast<double>(n.shortcuts) / std::max<double>(1, n.levels),
      per_line(n.inserts), per_line(n.deletes),
      static_cast<double>(n.heap_sizes) / std::max<double>(1, n.levels));
  auto row = [&](const char *what, const SearchResult &r) {
    std::printf("  %-36s %8.3f s  %9.1f lines/s  %6.2fx the plain recursion\n", what, r.seconds,
                static_cast<double>(r.lines) / r.seconds, s.seconds / r.seconds);
  };
  row("plain recursion, per-concept arrays", s);
  row("explicit stack over the arenas", arenas);
  row("scorecomplexity worker", worker);
  std::printf("  result lines identical; speed-up of the worker %.2fx (target >= 2x: %s)\n\n",
              s.seconds / worker.seconds, verdict(s.seconds / worker.seconds >= 2));
}

}  // namespace

int main(int argc, char **argv) {
  benchutil::program = "bench_scorer";
  const char *kUsage =
      "usage: bench_scorer --world DIR [--hard DIR] [--repeat R] [--search-repeat S] "
      "[--search-only]\n       bench_scorer [--repeat R] --bare FILE...";
  fs::path dir, hard;
  int repeat = 3, search_repeat = 3;
  bool search_only = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--load-child" && i + 2 < argc) return load_child(argv[i + 1], std::atoi(argv[i + 2]));
    if (a == "--bare" && i + 1 < argc) return bare_only({argv + i + 1, argv + argc}, repeat);
    if (a == "--world" && i + 1 < argc)
      dir = argv[++i];
    else if (a == "--hard" && i + 1 < argc)
      hard = argv[++i];
    else if (a == "--repeat" && i + 1 < argc)
      repeat = std::max(1, std::atoi(argv[++i]));
    else if (a == "--search-repeat" && i + 1 < argc)
      search_repeat = std::max(1, std::atoi(argv[++i]));
    else if (a == "--search-only")
      search_only = true;
    else
      die(kUsage);
  }
  if (dir.empty()) die(kUsage);
  World w(dir);
  // The search on the hard world first: most of its lines spend the whole budget.
  auto searches = [&] {
    std::printf("search: %d cores, load average %s\n", pipeline::available_cpus(),
                benchutil::load_average().c_str());
    if (!hard.empty()) search_section("hard", World(hard), search_repeat);
    search_section("default", w, search_repeat);
  };
  if (search_only) {
    searches();
    return 0;
  }

  // Bring the files into the page cache, so that every loader reads from memory.
  int64_t checksum = bare_pass(w);

  double bare = 1e30, base = 1e30;
  for (int k = 0; k < repeat; ++k) {
    auto t0 = Clock::now();
    if (bare_pass(w) != checksum) die("bare pass: checksum changed");
    bare = std::min(bare, seconds_since(t0));
  }
  for (int k = 0; k < repeat; ++k) {
    reference::BaselineTables t;
    auto t0 = Clock::now();
    if (!reference::baseline_load(w.files, t)) die("baseline: cannot open a table");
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

  const uint64_t nderiv = mem.derivations;
  const double bytes = static_cast<double>(w.bytes);
  const double payload = (static_cast<double>(NCONCEPTS) * 4 + static_cast<double>(nderiv) * 5) * 4;
  const double peak = static_cast<double>(mem.hwm_after) * 1024;
  const double grown = static_cast<double>(mem.hwm_after - mem.rss_before) * 1024;

  std::printf("world %s: %d concept slots, %llu derivations\n", dir.string().c_str(), NCONCEPTS,
              static_cast<unsigned long long>(nderiv));
  std::printf("table text per load: %.1f MB (the five files, cxcfile read twice)\n\n", mb(bytes));
  std::printf("loading, best of %d:\n", repeat);
  std::printf("  bare integer pass    %8.3f s  %8.1f MB/s\n", bare, mb(bytes) / bare);
  std::printf("  fscanf baseline      %8.3f s  %8.1f MB/s\n", base, mb(bytes) / base);
  std::printf("  one thread           %8.3f s  %8.1f MB/s\n", real, mb(bytes) / real);
  std::printf("  speedup over the baseline  %6.2fx  (target >= 6x: %s)\n", base / real,
              verdict(base / real >= 6));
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
  std::printf("  peak at all cores / payload %.3f\n",
              static_cast<double>(loads.back().hwm_after) * 1024 / payload);
  long plain_hwm = 0;
  for (int k = 0; k < repeat; ++k) plain_hwm = std::max(plain_hwm, run_child(dir, 0).hwm_after);
  std::printf(
      "  the fscanf baseline in a fresh process: peak %.1f MiB; one thread / baseline %.3f "
      "(target <= 0.5: %s)\n\n",
      static_cast<double>(plain_hwm) / 1024,
      static_cast<double>(mem.hwm_after) / static_cast<double>(plain_hwm),
      verdict(mem.hwm_after * 2 <= plain_hwm));
  std::printf("the load's targets (%d cores, load average %s):\n", cores,
              benchutil::load_average().c_str());
  std::printf("  one thread %.3f s against the fscanf baseline %.3f s: %.2fx (target >= 6x: %s)\n",
              real, base, base / real, verdict(base / real >= 6));
  std::printf(
      "  all cores %.3f s against the bare one-thread pass %.3f s: %.2fx (target <= 1x: %s)\n", all,
      bare, all / bare, verdict(all <= bare));
  std::printf(
      "  peak at one thread %.1f MiB against the baseline's %.1f MiB: %.3f (target <= 0.5: %s)\n\n",
      static_cast<double>(mem.hwm_after) / 1024, static_cast<double>(plain_hwm) / 1024,
      static_cast<double>(mem.hwm_after) / static_cast<double>(plain_hwm),
      verdict(mem.hwm_after * 2 <= plain_hwm));
  searches();
  return 0;
}
