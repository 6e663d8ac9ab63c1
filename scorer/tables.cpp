#include "tables.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "messages.h"
#include "numscan.h"
#include "partline.h"
#include "pieces.h"
#include "searchtables.h"
#include "tableload.h"
#include "threads.h"

ScorerParams ps;
ComponentData cd;

namespace {

using tableload::Job;
using tableload::Report;

// The steps of loading, in the order in which their files are read; messages come in this
// order, and the first step that fails ends the run.
enum Step { kEnumind, kNder, kAllocate, kDep, kCx, kCxc, kRecip, kSteps };

// One input file of a step: the option that names it, its name, and the message when it cannot
// be opened or read.
struct Input {
  const char *param;
  const char *name;
  const char *message;
  std::string label() const { return std::string(param) + " " + name; }
};

Input input(Step step) {
  switch (step) {
    case kEnumind:
      return {"enumindfile", ps.enumindfile, "couldn't read enumind\n"};
    case kNder:
    case kCxc:
      return {"cxcfile", ps.cxcfile, "couldn't read cxcfile\n"};
    case kDep:
      return {"depfile", ps.depfile, "couldn't read depfile\n"};
    case kCx:
      return {"cxfile", ps.cxfile, "couldn't read cxfile\n"};
    default:
      return {"rmatfile", ps.rmatfile, "couldn't read rmatfile\n"};
  }
}

// The message of a table file that cannot be opened, err being the errno of the failed open:
// the old text, then the name and the reason, or that the option was left empty.
std::string open_message(const Input &in, int err) {
  std::string_view what(in.message);
  what.remove_prefix(std::string_view("couldn't read ").size());
  what.remove_suffix(1);
  return *in.name ? text::cannot_read(what, in.name, err)
                  : text::not_given(what, in.param, "scorecomplexity");
}

std::string concept_range(int64_t v, const char *what) {
  return std::string(what) + " " + std::to_string(v) + " outside 0.." +
         std::to_string(NCONCEPTS - 1);
}

bool valid_concept(int64_t c) {
  return c >= 0 && c < NCONCEPTS;
}

std::string derivation_range(const ComponentData *cd, int c, int64_t d) {
  return "derivation index " + std::to_string(d) + " outside the " + std::to_string(cd->nder[c]) +
         " derivations of concept " + std::to_string(c);
}

bool valid_derivation(const ComponentData *cd, int c, int64_t d) {
  return d >= 0 && d < cd->nder[c];
}

// What is wrong with a group: the number (0..N-1) and the message.
struct Bad {
  size_t at = 0;
  std::string what;
};

// The "%d" tables: what each does with a group of its numbers. take returns false and sets bad
// when the group is bad input.
struct EnumSink {
  static constexpr size_t N = 1;
  ComponentData *cd;
  int k = 0;
  bool take(const int *v, Bad &bad) {
    if (++k > NCONCEPTS - 1) {
      bad = {0, "more than " + std::to_string(NCONCEPTS - 1) + " enumeration numbers"};
      return false;
    }
    if (!valid_concept(v[0])) {
      bad = {0, concept_range(v[0], "concept index")};
      return false;
    }
    cd->enumind[k] = v[0];
    cd->nenumind = k;
    return true;
  }
};

// The derivations claimed in all (the sum of nder) may exceed the triples of cxcfile by this
// many at any point of its reading: the tables take memory in proportion to the file, not to
// the indices it names. A file that lists every derivation claims no more than its triples; the
// margin admits concepts whose derivations are listed from the last down.
constexpr int64_t kClaimMargin = int64_t{1} << 16;

struct NderSink {
  static constexpr size_t N = 3;
  ComponentData *cd;
  // Set once a triple lowers the count of its concept: only then can the second reading of
  // cxcfile find a derivation index beyond a count, and only then is it read.
  std::atomic<bool> *lowered;
  int64_t triples = 0;  // taken so far
  int64_t claimed = 0;  // the sum of nder so far
  // How far the claims after a run of triples may go beyond its triples: see Claims.
  int64_t headroom(int c) const { return triples + kClaimMargin - claimed + cd->nder[c]; }
  static bool check(const int *t, Bad &bad) {
    if (!valid_concept(t[0])) {
      bad = {0, concept_range(t[0], "concept index")};
      return false;
    }
    if (t[1] < 0 || t[1] == INT_MAX) {
      bad = {1, "derivation index " + std::to_string(t[1]) + " outside 0.." +
                    std::to_string(INT_MAX - 1)};
      return false;
    }
    return true;
  }
  bool take(const int *t, Bad &bad) {
    if (!check(t, bad)) return false;
    const int64_t claimed_after = claimed - cd->nder[t[0]] + t[1] + 1;
    ++triples;
    if (claimed_after > triples + kClaimMargin) {
      bad = {1, "derivation index " + std::to_string(t[1]) + " claims " +
                    std::to_string(claimed_after) +
                    " derivations in all, more than the triples read so far (" +
                    std::to_string(triples) + ") and " + std::to_string(kClaimMargin) + " more"};
      return false;
    }
    claimed = claimed_after;
    if (t[1] + 1 < cd->nder[t[0]]) lowered->store(true, std::memory_order_relaxed);
    cd->nder[t[0]] = t[1] + 1;
    return true;
  }
};

// Where the loader writes derivation d of concept c (see finishsearchtables).
inline SearchTables::Derivation &record(const ComponentData *cd, int c, int64_t d) {
  SearchTables &t = *cd->search;
  return t.derivations[t.concepts[c].first + static_cast<size_t>(d)];
}

// cxfile: triples (concept, derivation, complexity) into the records; the second reading of
// cxcfile (store false): triples checked, their values not kept, as the search never reads them.
struct ValueSink {
  static constexpr size_t N = 3;
  const ComponentData *cd;
  bool store;
  bool take(const int *t, Bad &bad) {
    if (!valid_concept(t[0])) {
      bad = {0, concept_range(t[0], "concept index")};
      return false;
    }
    if (!valid_derivation(cd, t[0], t[1])) {
      bad = {1, derivation_range(cd, t[0], t[1])};
      return false;
    }
    if (store) record(cd, t[0], t[1]).cx = t[2];
    return true;
  }
};

struct RecipSink {
  static constexpr size_t N = 2;
  ComponentData *cd;
  bool take(const int *t, Bad &bad) {
    if (!valid_concept(t[0])) {
      bad = {0, concept_range(t[0], "concept index")};
      return false;
    }
    if (!valid_concept(t[1])) {
      bad = {1, concept_range(t[1], "reciprocal concept index")};
      return false;
    }
    cd->recip[t[0]] = t[1];
    return true;
  }
};

// The numbers of a "%d" table, in order, cut into groups of Sink::N for the sink, also across
// the batches they come in.
template <class Sink>
class Grouper {
 public:
  static constexpr size_t N = Sink::N;
  explicit Grouper(Sink &sink) : sink_(sink) {}

  // Takes n more numbers. False at a bad group: bad says what is wrong, at its index in the file.
  bool feed(const int *v, size_t n, Bad &bad) {
    size_t i = 0;
    if (have_ > 0) {
      while (have_ < N && i < n) carry_[have_++] = v[i++];
      if (have_ < N) return true;
      have_ = 0;
      if (!take(carry_, bad)) return false;
    }
    for (; i + N <= n; i += N) {
      if (!take(v + i, bad)) return false;
    }
    while (i < n) carry_[have_++] = v[i++];
    return true;
  }

  // Numbers taken so far, the incomplete group included.
  uint64_t count() const { return groups_ * N + have_; }

  // Whether the next number begins a group.
  bool aligned() const { return have_ == 0; }
  // Counts groups that were taken by other means.
  void skip(uint64_t groups) { groups_ += groups; }

 private:
  bool take(const int *g, Bad &bad) {
    if (!sink_.take(g, bad)) {
      bad.at += groups_ * N;
      return false;
    }
    ++groups_;
    return true;
  }

  Sink &sink_;
  int carry_[N] = {};
  size_t have_ = 0;
  uint64_t groups_ = 0;
};

// How the reading of a "%d" table ended.
struct End {
  NumberScanner::Result status = NumberScanner::kEnd;
  bool stopped = false;  // at text that is not a number, at stop_offset
  uint64_t stop_offset = 0;
  std::string stop_text;
};

// Messages at the end of the reading of a "%d" table of count numbers: a number beyond 32 bits
// ends the run; text that is not a number is a warning where warn_stop is set (a table read
// twice reports it once). False when the step fails.
bool end_of_numbers(const Input &in, FILE *fp, const End &end, uint64_t count, bool warn_stop,
                    Report &report) {
  if (end.status == NumberScanner::kOverflow) {
    report.fail(in.label(), line_of_number(fp, count), "number beyond the 32-bit range");
    return false;
  }
  if (end.stopped && warn_stop) {
    report.warn(in.label(), line_of_offset(fp, end.stop_offset),
                tableload::quoted(end.stop_text) +
                    " is not a number; the reading stops there and the rest of the file is "
                    "ignored");
  }
  return true;
}

void bad_group(const Input &in, FILE *fp, const Bad &bad, Report &report) {
  report.fail(in.label(), line_of_number(fp, bad.at), bad.what);
}

// A "%d" table read as a stream, one step of the sequential loading.
template <class Sink>
void read_groups(Step step, Sink sink, bool warn_stop) {
  const Input in = input(step);
  FILE *fp = std::fopen(in.name, "r");
  Report report(true);
  if (!fp) report.fail(open_message(in, errno));
  NumberScanner numbers(fp);
  Grouper<Sink> groups(sink);
  constexpr size_t kBatch = 3 * 1024;
  std::vector<int> batch(kBatch);
  Bad bad;
  for (;;) {
    const size_t n = numbers.take(batch.data(), kBatch);
    if (!groups.feed(batch.data(), n, bad)) bad_group(in, fp, bad, report);
    if (n < kBatch) break;
  }
  const End end{numbers.status(), numbers.stopped(), numbers.stop_offset(), numbers.stop_text()};
  if (end.status != NumberScanner::kOverflow && std::ferror(fp)) report.fail(in.message);
  end_of_numbers(in, fp, end, numbers.count(), warn_stop, report);
  std::fclose(fp);
}

// Asks for huge pages for the whole 2 MiB blocks of a large table: fewer page faults while it
// is filled. Only a hint; nothing changes where it is not available.
void prefer_huge_pages(void *p, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t last = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHuge - 1);
  if (last > first) madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

// The records of the search's layout, one per derivation that cxcfile gives, zero-filled: no
// components, complexity 0.
void allocate_tables(ComponentData *cd) {
  cd->search = allocatesearchtables(cd->nder);
  prefer_huge_pages(cd->search->derivations.get(),
                    cd->search->nderivations * sizeof(SearchTables::Derivation));
}

// Writes what one depfile line gives derivation d of concept c: n components (none when n is 0
// or less), a line given again replacing what the earlier one gave.
inline void store_components(const ComponentData *cd, int c, int64_t d, int n, int64_t first,
                             int64_t second) {
  SearchTables::Derivation &r = record(cd, c, d);
  r.m1 = n >= 1 ? static_cast<int32_t>(first) + 1 : 0;
  r.m2 = n >= 2 ? static_cast<int32_t>(second) + 1 : 0;
}

bool blank(std::string_view piece) {
  for (char ch : piece) {
    if (!is_c_space(ch)) return false;
  }
  return true;
}

const char *const kLongLine = "longer than 799 characters; read in pieces";

// The warning for the first depfile token of a file that is not a number.
std::string bad_token(const char *data, const TokenSpan &bad) {
  const std::string_view token(data + bad.at, bad.len);
  return tableload::token_warning(token, partline::token_value(token));
}

// One piece of the depfile with k tokens, the first four of value t: stored, skipped with a
// warning, or bad input (false, the step fails).
inline bool dep_piece(ComponentData *cd, int k, const int64_t *t, bool is_blank,
                      const std::string &file, long line, Report &report) {
  if (k < 2 || k > 5) {
    if (k > 5) {
      report.fail(file, line, std::to_string(k - 3) + " components, at most 2 allowed");
      return false;
    }
    if (!is_blank) report.warn(file, line, "fewer than two tokens; skipped");
    return true;
  }
  // An absent component is checked as 0.
  const int n = k - 3;
  const int64_t first = n >= 1 ? t[2] : 0, second = n >= 2 ? t[3] : 0;
  if (!valid_concept(t[0]) || !valid_derivation(cd, static_cast<int>(t[0]), t[1]) ||
      !valid_concept(first) || !valid_concept(second)) {
    if (!valid_concept(t[0])) {
      report.fail(file, line, concept_range(t[0], "concept index"));
    } else if (!valid_derivation(cd, static_cast<int>(t[0]), t[1])) {
      report.fail(file, line, derivation_range(cd, static_cast<int>(t[0]), t[1]));
    } else {
      report.fail(file, line, concept_range(valid_concept(first) ? second : first, "component"));
    }
    return false;
  }
  store_components(cd, static_cast<int>(t[0]), t[1], n, first, second);
  return true;
}

void read_depfile(ComponentData *cd) {
  const Input in = input(kDep);
  Report report(true);
  FILE *fp = std::fopen(in.name, "r");
  if (!fp) report.fail(open_message(in, errno));
  const std::string file = in.label();
  partline::LineReader lines(fp, file);
  const char *data;
  size_t len;
  int64_t t[5] = {};  // read also past a line's last token, then masked off
  bool warned = false;
  while (lines.next_raw(data, len)) {
    TokenSpan bad;
    const int k = piece_tokens(data, len, t, bad);
    if (bad.len != 0 && !warned) {
      report.warn(file, lines.line(), bad_token(data, bad));
      warned = true;
    }
    dep_piece(cd, k, t, k < 2 && blank(std::string_view(data, len)), file, lines.line(), report);
  }
  if (std::ferror(fp)) report.fail(in.message);
  std::fclose(fp);
}

void load_sequential(ComponentData *cd) {
  std::atomic<bool> lowered{false};
  read_groups(kEnumind, EnumSink{cd}, true);
  read_groups(kNder, NderSink{cd, &lowered}, true);
  allocate_tables(cd);
  read_depfile(cd);
  read_groups(kCx, ValueSink{cd, true}, true);
  if (lowered.load()) read_groups(kCxc, ValueSink{cd, false}, false);
  read_groups(kRecip, RecipSink{cd}, true);
}

// ---- Reading side by side -------------------------------------------------------------------

// A file of a step, open for the parallel reading.
struct Opened : tableload::OpenedFile {
  Input in;
  std::string unopened;  // the message when it could not be opened
  explicit Opened(Step step)
      : OpenedFile(input(step).name),
        in(input(step)),
        unopened(fp ? std::string() : open_message(in, errno)) {}
};

using Buffers = tableload::Recycler<std::vector<char>>;

// A "%d" table read in chunks: the numbers of every chunk are parsed on any thread, then fed to
// the sink in file order.
template <class Sink>
class GroupJob {
 public:
  // needed, where given, says at the first commit whether the table is read at all.
  GroupJob(Opened &f, Sink sink, bool warn_stop, Report &report, size_t chunk, Buffers &buffers,
           const std::atomic<bool> *needed = nullptr)
      : needed_(needed),
        f_(f),
        buffers_(buffers),
        file_(fileno(f.fp), f.size, tableload::Cut::kLine, chunk),
        sink_(sink),
        groups_(sink_),
        warn_stop_(warn_stop),
        report_(report),
        chunks_(file_.count()) {}

  Job job(Step step) {
    Job j;
    j.step = step;
    j.chunks = chunks_.size();
    j.parse = [this](size_t i) { parse(i); };
    j.commit = [this](size_t i) { return commit(i); };
    j.finish = [this] {
      return end_of_numbers(f_.in, f_.fp, end_, groups_.count(), warn_stop_, report_);
    };
    return j;
  }

 private:
  // Room for numbers, left uninitialized: only what is written takes memory.
  struct Room {
    std::unique_ptr<int[]> p;
    size_t size = 0;
  };
  // Consecutive triples of one concept: its count after them, their number, and the most that
  // the derivation index of one of them, less its place in the run, goes beyond the count the
  // concept had (the claim check of every triple of the run at once, see NderSink::headroom).
  struct Run {
    int concept_index;
    int first_count;  // after the first triple
    int count;
    int64_t peak;
    uint32_t triples;
    bool lowers;  // a triple after the first lowers the count
  };
  struct Chunk {
    Room numbers;
    size_t n = 0;
    bool unreadable = false;
    End end;
    // The counts of derivations, worked out on the parsing thread as if the chunk began a
    // group (so it does when every line holds whole triples): the last count of each run of
    // triples of one concept, up to the first bad triple.
    bool counted = false;
    std::vector<Run> counts;
    size_t counted_groups = 0;
    bool counted_bad = false;
    Bad bad;
  };

  void count_derivations(Chunk &c) {
    const int *v = c.numbers.p.get();
    const size_t groups = c.n / 3;
    c.counts.reserve(groups / 2 + 1);
    c.counted = true;
    c.counted_groups = groups;
    for (size_t g = 0; g < groups; ++g) {
      const int *t = v + 3 * g;
      if (!NderSink::check(t, c.bad)) {
        c.counted_bad = true;
        c.bad.at += 3 * g;
        c.counted_groups = g;
        return;
      }
      if (c.counts.empty() || c.counts.back().concept_index != t[0]) {
        c.counts.push_back({t[0], t[1] + 1, t[1] + 1, INT64_MIN, 0, false});
      }
      Run &r = c.counts.back();
      r.lowers = r.lowers || t[1] + 1 < r.count;
      r.count = t[1] + 1;
      ++r.triples;
      r.peak = std::max<int64_t>(r.peak, int64_t{t[1]} + 1 - r.triples);
    }
  }

  void parse(size_t i) {
    Chunk &c = chunks_[i];
    tableload::ChunkBytes bytes(file_, i, buffers_);
    if (!bytes.ok()) {
      c.unreadable = true;
      return;
    }
    // A number takes at least two characters but the last, so this many always leave room:
    // take stops short of it only at the end of the chunk.
    const size_t room = bytes.size() / 2 + 2;
    c.numbers = spare_.get();
    if (c.numbers.size < room) c.numbers = {std::unique_ptr<int[]>(new int[room]), room};
    NumberScanner in(bytes.data(), bytes.size());
    c.n = in.take(c.numbers.p.get(), room);
    c.end = {in.status(), in.stopped(), bytes.start() + in.stop_offset(), in.stop_text()};
    if constexpr (std::is_same_v<Sink, NderSink>) count_derivations(c);
  }

  Job::Outcome commit(size_t i) {
    if (needed_ && !needed_->load(std::memory_order_relaxed)) return Job::kEnd;
    Chunk c = std::move(chunks_[i]);
    if (c.unreadable) {
      report_.fail(f_.in.message);
      return Job::kFail;
    }
    Bad bad;
    bool good;
    if constexpr (std::is_same_v<Sink, NderSink>) {
      if (c.counted && groups_.aligned()) {
        // The runs at once while no triple of theirs claims too much; from a run where one
        // does, triple by triple, which finds it.
        size_t used = 0;
        bool all_runs = true;
        for (const Run &r : c.counts) {
          if (r.peak > sink_.headroom(r.concept_index)) {
            all_runs = false;
            break;
          }
          sink_.claimed += r.count - sink_.cd->nder[r.concept_index];
          sink_.triples += r.triples;
          if (r.lowers || r.first_count < sink_.cd->nder[r.concept_index]) {
            sink_.lowered->store(true, std::memory_order_relaxed);
          }
          sink_.cd->nder[r.concept_index] = r.count;
          used += r.triples;
        }
        groups_.skip(used);
        if (all_runs && c.counted_bad) {
          bad = c.bad;
          bad.at += groups_.count() - 3 * used;
          good = false;
        } else {
          good = groups_.feed(c.numbers.p.get() + 3 * used, c.n - 3 * used, bad);
        }
      } else {
        good = groups_.feed(c.numbers.p.get(), c.n, bad);
      }
    } else {
      good = groups_.feed(c.numbers.p.get(), c.n, bad);
    }
    spare_.put(std::move(c.numbers));
    if (!good) {
      bad_group(f_.in, f_.fp, bad, report_);
      return Job::kFail;
    }
    if (c.end.status == NumberScanner::kOverflow || c.end.stopped) {
      end_ = std::move(c.end);
      return Job::kEnd;
    }
    return Job::kMore;
  }

  const std::atomic<bool> *needed_;
  Opened &f_;
  Buffers &buffers_;
  tableload::ChunkedFile file_;
  Sink sink_;
  Grouper<Sink> groups_;
  bool warn_stop_;
  Report &report_;
  std::vector<Chunk> chunks_;
  tableload::Recycler<Room> spare_;
  End end_;
};

// What a depfile piece asks for, checked without storing: a store, nothing, a skip with a
// warning, or bad input (what says what is wrong).
enum class DepCheck { kStore, kNothing, kSkipped, kBad };

DepCheck check_dep(const ComponentData *cd, int k, const int64_t *t, bool is_blank,
                   std::string &what) {
  if (k < 2 || k > 5) {
    if (k > 5) {
      what = std::to_string(k - 3) + " components, at most 2 allowed";
      return DepCheck::kBad;
    }
    return is_blank ? DepCheck::kNothing : DepCheck::kSkipped;
  }
  const int n = k - 3;
  const int64_t first = n >= 1 ? t[2] : 0, second = n >= 2 ? t[3] : 0;
  if (!valid_concept(t[0])) {
    what = concept_range(t[0], "concept index");
  } else if (!valid_derivation(cd, static_cast<int>(t[0]), t[1])) {
    what = derivation_range(cd, static_cast<int>(t[0]), t[1]);
  } else if (!valid_concept(first) || !valid_concept(second)) {
    what = concept_range(valid_concept(first) ? second : first, "component");
  } else {
    return DepCheck::kStore;
  }
  return DepCheck::kBad;
}

// The pieces of a depfile chunk that begins a line.
template <class F>
uint32_t for_each_piece(const char *p, size_t len, F &&f) {
  return tableload::for_each_piece(p, len, static_cast<size_t>(partline::kPieceMax), f);
}

// The depfile read in chunks of whole lines. Chunks parsed before the tables are allocated keep
// their pieces, which are checked and stored in file order. Chunks parsed after are checked and
// stored at once, on any thread, and keep only their messages: a derivation given once has the
// same entries whatever the order of the stores. A derivation given twice (its entries claimed
// before) makes the order matter: then the depfile is read again in file order at the end.
class DepJob {
 public:
  DepJob(Opened &f, ComponentData *cd, Report &report, size_t chunk, Buffers &buffers)
      : f_(f),
        buffers_(buffers),
        file_(fileno(f.fp), f.size, tableload::Cut::kLine, chunk),
        label_(f.in.label()),
        cd_(cd),
        report_(report),
        chunks_(file_.count()) {}

  Job job() {
    Job j;
    j.step = kDep;
    j.chunks = chunks_.size();
    j.parse = [this](size_t i) { parse(i); };
    j.commit = [this](size_t i) { return commit(i, true); };
    j.finish = [this] { return finish(); };
    return j;
  }

  // Once the tables are allocated: later chunks are stored as they are parsed.
  void allocated() {
    claimed_.reset(new std::atomic<uint64_t>[cd_->search->nderivations / 64 + 1]());
    allocated_.store(true, std::memory_order_release);
  }

 private:
  // One piece: its tokens, the values of the first four (in wide when one does not fit 32
  // bits), its line from the chunk's first.
  struct Piece {
    int32_t t[4];
    uint32_t line;
    int16_t k;
    uint8_t flags;
  };
  enum : uint8_t { kLong = 1, kBlank = 2, kWide = 4 };
  // A message of a chunk stored at once.
  struct Message {
    enum Kind : uint8_t { kLongLine, kToken, kSkipped, kBad } kind;
    uint32_t line;
    std::string what;
  };
  struct Chunk {
    std::vector<Piece> pieces;
    std::vector<std::array<int64_t, 4>> wide;
    uint32_t lines = 0;
    size_t bad_piece = SIZE_MAX;  // the first piece with a token that is not a number
    std::string bad_what;
    bool unreadable = false;
    bool stored = false;  // checked and stored when parsed: only messages are kept
    std::vector<Message> messages;
  };

  // Stores a checked piece unless its entries were claimed before (then the order matters).
  void store(int k, const int64_t *t) {
    const size_t at = cd_->search->concepts[t[0]].first + static_cast<size_t>(t[1]);
    const uint64_t bit = uint64_t{1} << (at % 64);
    if (claimed_[at / 64].fetch_or(bit, std::memory_order_relaxed) & bit) {
      again_.store(true, std::memory_order_relaxed);
      return;
    }
    store_components(cd_, static_cast<int>(t[0]), t[1], k - 3, t[2], t[3]);
  }

  void parse(size_t i) {
    if (allocated_.load(std::memory_order_acquire)) {
      parse_and_store(i);
    } else {
      parse_pieces(i, chunks_[i]);
    }
  }

  void parse_and_store(size_t i) {
    Chunk &c = chunks_[i];
    c.stored = true;
    tableload::ChunkBytes bytes(file_, i, buffers_);
    if (!bytes.ok()) {
      c.unreadable = true;
      return;
    }
    bool token_seen = false;
    c.lines = for_each_piece(
        bytes.data(), bytes.size(), [&](const char *data, size_t n, uint32_t line, bool long_line) {
          if (long_line) c.messages.push_back({Message::kLongLine, line, {}});
          int64_t t[5];
          TokenSpan bad;
          const int k = piece_tokens(data, n, t, bad);
          if (bad.len != 0 && !token_seen) {
            c.messages.push_back({Message::kToken, line, bad_token(data, bad)});
            token_seen = true;
          }
          std::string what;
          switch (check_dep(cd_, k, t, k < 2 && blank(std::string_view(data, n)), what)) {
            case DepCheck::kStore:
              store(k, t);
              return true;
            case DepCheck::kNothing:
              return true;
            case DepCheck::kSkipped:
              c.messages.push_back({Message::kSkipped, line, {}});
              return true;
            case DepCheck::kBad:
              c.messages.push_back({Message::kBad, line, std::move(what)});
              return false;  // the step fails here
          }
          return true;
        });
  }

  void parse_pieces(size_t i, Chunk &c) {
    tableload::ChunkBytes bytes(file_, i, buffers_);
    if (!bytes.ok()) {
      c.unreadable = true;
      return;
    }
    c.pieces = spare_.get();
    c.pieces.clear();
    c.pieces.reserve(bytes.size() / 8 + 1);
    c.lines = for_each_piece(bytes.data(), bytes.size(),
                             [&](const char *data, size_t n, uint32_t line, bool long_line) {
                               Piece piece{};
                               piece.line = line;
                               if (long_line) piece.flags |= kLong;
                               int64_t t[5];
                               TokenSpan bad;
                               const int k = piece_tokens(data, n, t, bad);
                               piece.k = static_cast<int16_t>(k > 1000 ? 1000 : k);
                               if (k < 2 && blank(std::string_view(data, n))) piece.flags |= kBlank;
                               bool wide = false;
                               for (int j = 0; j < 4 && j < k; ++j)
                                 wide = wide || t[j] != static_cast<int32_t>(t[j]);
                               if (wide) {
                                 piece.flags |= kWide;
                                 piece.t[0] = static_cast<int32_t>(c.wide.size());
                                 c.wide.push_back({t[0], t[1], t[2], t[3]});
                               } else {
                                 for (int j = 0; j < 4; ++j)
                                   piece.t[j] = static_cast<int32_t>(t[j]);
                               }
                               if (bad.len != 0 && c.bad_piece == SIZE_MAX) {
                                 c.bad_piece = c.pieces.size();
                                 c.bad_what = bad_token(data, bad);
                               }
                               c.pieces.push_back(piece);
                               return true;
                             });
  }

  void token(long line, const std::string &what) {
    if (warned_) return;
    report_.warn(label_, line, what);
    warned_ = true;
  }

  // Takes chunk i in file order; claim: store through the claims (the first reading), or as
  // the one-thread reading does (reading again).
  Job::Outcome commit(size_t i, bool claim) {
    Chunk c = std::move(chunks_[i]);
    if (c.unreadable) {
      report_.fail(f_.in.message);
      return Job::kFail;
    }
    if (c.stored) {
      for (const Message &m : c.messages) {
        const long line = lines_ + m.line;
        switch (m.kind) {
          case Message::kLongLine:
            report_.warn(label_, line, kLongLine);
            break;
          case Message::kToken:
            token(line, m.what);
            break;
          case Message::kSkipped:
            report_.warn(label_, line, "fewer than two tokens; skipped");
            break;
          case Message::kBad:
            report_.fail(label_, line, m.what);
            return Job::kFail;
        }
      }
      lines_ += c.lines;
      return Job::kMore;
    }
    for (size_t j = 0; j < c.pieces.size(); ++j) {
      const Piece &p = c.pieces[j];
      const long line = lines_ + p.line;
      if (p.flags & kLong) report_.warn(label_, line, kLongLine);
      if (j == c.bad_piece) token(line, c.bad_what);
      int64_t t[4];
      if (p.flags & kWide) {
        const auto &w = c.wide[static_cast<size_t>(p.t[0])];
        for (int q = 0; q < 4; ++q) t[q] = w[static_cast<size_t>(q)];
      } else {
        for (int q = 0; q < 4; ++q) t[q] = p.t[q];
      }
      if (!claim) {
        if (!dep_piece(cd_, p.k, t, p.flags & kBlank, label_, line, report_)) return Job::kFail;
        continue;
      }
      std::string what;
      switch (check_dep(cd_, p.k, t, p.flags & kBlank, what)) {
        case DepCheck::kStore:
          store(p.k, t);
          break;
        case DepCheck::kNothing:
          break;
        case DepCheck::kSkipped:
          report_.warn(label_, line, "fewer than two tokens; skipped");
          break;
        case DepCheck::kBad:
          report_.fail(label_, line, what);
          return Job::kFail;
      }
    }
    lines_ += c.lines;
    spare_.put(std::move(c.pieces));
    return Job::kMore;
  }

  // A derivation given twice: the entries and messages again, in file order on this thread.
  bool finish() {
    if (!again_.load()) return true;
    // The components only: the complexities are cxfile's, which may be read meanwhile.
    SearchTables &t = *cd_->search;
    for (size_t j = 0; j < t.nderivations; ++j) t.derivations[j].m1 = t.derivations[j].m2 = 0;
    report_.clear();
    lines_ = 0;
    warned_ = false;
    for (size_t i = 0; i < chunks_.size(); ++i) {
      chunks_[i] = Chunk();
      parse_pieces(i, chunks_[i]);
      if (commit(i, false) == Job::kFail) return false;
    }
    return true;
  }

  Opened &f_;
  Buffers &buffers_;
  tableload::ChunkedFile file_;
  std::string label_;
  ComponentData *cd_;
  Report &report_;
  std::vector<Chunk> chunks_;
  tableload::Recycler<std::vector<Piece>> spare_;
  long lines_ = 0;  // lines of the chunks committed
  bool warned_ = false;
  std::atomic<bool> allocated_{false};
  std::unique_ptr<std::atomic<uint64_t>[]> claimed_;  // a bit per derivation: stored
  std::atomic<bool> again_{false};                    // a derivation was given twice
};

using tableload::unopened;

// Side by side: false (nothing read) when a file that opens is not a regular file, which only a
// stream reading can take.
bool load_parallel(ComponentData *cd, int threads, size_t chunk) {
  Opened enumind(kEnumind), nder(kNder), dep(kDep), cx(kCx), cxc(kCxc), recip(kRecip);
  for (const Opened *f : {&enumind, &nder, &dep, &cx, &cxc, &recip}) {
    if (f->fp && !f->regular) return false;
  }
  tableload::AllocationsThrow throws;
  std::vector<Report> reports(kSteps);
  tableload::Engine engine(reports);
  const size_t window = std::max<size_t>(4, static_cast<size_t>(threads));
  Buffers buffers;
  auto rep = [&](Step s) -> Report & { return reports[s]; };

  // The groups jobs live here, for the whole run.
  std::unique_ptr<GroupJob<NderSink>> nder_job;
  std::unique_ptr<GroupJob<EnumSink>> enum_job;
  std::unique_ptr<GroupJob<RecipSink>> recip_job;
  std::unique_ptr<GroupJob<ValueSink>> cx_job, cxc_job;
  std::unique_ptr<DepJob> dep_job;

  // The counts of derivations come first: every later table waits for them.
  int nder_id;
  std::atomic<bool> lowered{false};
  if (nder.fp) {
    nder_job = std::make_unique<GroupJob<NderSink>>(nder, NderSink{cd, &lowered}, true, rep(kNder),
                                                    chunk, buffers);
    nder_id = engine.add(nder_job->job(kNder));
  } else {
    nder_id = engine.add(unopened(kNder, rep(kNder), nder.unopened.c_str()));
  }
  if (enumind.fp) {
    enum_job = std::make_unique<GroupJob<EnumSink>>(enumind, EnumSink{cd}, true, rep(kEnumind),
                                                    chunk, buffers);
    engine.add(enum_job->job(kEnumind));
  } else {
    engine.add(unopened(kEnumind, rep(kEnumind), enumind.unopened.c_str()));
  }
  Job alloc;
  alloc.step = kAllocate;
  alloc.after = {nder_id};
  alloc.finish = [cd, &dep_job] {
    allocate_tables(cd);
    if (dep_job) dep_job->allocated();
    return true;
  };
  const int alloc_id = engine.add(std::move(alloc));
  auto add_after_alloc = [&](Job j) {
    j.after = {alloc_id};
    engine.add(std::move(j));
  };
  if (dep.fp) {
    dep_job = std::make_unique<DepJob>(dep, cd, rep(kDep), chunk, buffers);
    add_after_alloc(dep_job->job());
  } else {
    add_after_alloc(unopened(kDep, rep(kDep), dep.unopened.c_str()));
  }
  if (cx.fp) {
    cx_job = std::make_unique<GroupJob<ValueSink>>(cx, ValueSink{cd, true}, true, rep(kCx), chunk,
                                                   buffers);
    add_after_alloc(cx_job->job(kCx));
  } else {
    add_after_alloc(unopened(kCx, rep(kCx), cx.unopened.c_str()));
  }
  if (cxc.fp) {
    cxc_job = std::make_unique<GroupJob<ValueSink>>(cxc, ValueSink{cd, false}, false, rep(kCxc),
                                                    chunk, buffers, &lowered);
    add_after_alloc(cxc_job->job(kCxc));
  } else {
    add_after_alloc(unopened(kCxc, rep(kCxc), cxc.unopened.c_str()));
  }
  if (recip.fp) {
    recip_job = std::make_unique<GroupJob<RecipSink>>(recip, RecipSink{cd}, true, rep(kRecip),
                                                      chunk, buffers);
    engine.add(recip_job->job(kRecip));
  } else {
    engine.add(unopened(kRecip, rep(kRecip), recip.unopened.c_str()));
  }
  engine.run(threads, window);
  if (tableload::out_of_memory_first(reports)) return false;
  if (!tableload::print_reports(reports)) throw tableload::Failure();
  return true;
}

}  // namespace

int *my_malloc(int n) {
  auto *p = static_cast<int *>(std::calloc(n > 0 ? static_cast<size_t>(n) : 1, sizeof(int)));
  if (!p) std::fputs(tableload::kOutOfMemory, stderr);
  return p;
}

// The tables as before any reading.
static void clear_tables(ComponentData *cd) {
  // Tables as the process starts them are zero already: clearing them would only take memory
  // for pages the loading may never write.
  if (cd->written) {
    std::memset(cd->enumind, 0, sizeof cd->enumind);
    std::memset(cd->nder, 0, sizeof cd->nder);
    std::memset(cd->recipmark, 0, sizeof cd->recipmark);
    std::memset(cd->recip, 0, sizeof cd->recip);
  }
  cd->written = true;
  cd->nenumind = 0;
  my_free(cd);
  cd->search.reset();
}

int loadtables(ComponentData *cd, int threads, size_t chunk) {
  clear_tables(cd);
  try {
    // Side by side where the files allow it; when that runs out of memory, on one thread,
    // which needs less (its messages are the defined ones either way).
    if (threads > 1 && load_parallel(cd, threads, chunk)) {
      finishsearchtables(*cd->search, cd->recip);
      return 0;
    }
  } catch (const std::bad_alloc &) {
  } catch (const tableload::Failure &) {
    return 1;
  }
  clear_tables(cd);
  try {
    load_sequential(cd);
    finishsearchtables(*cd->search, cd->recip);
  } catch (const std::bad_alloc &) {
    std::fputs(tableload::kOutOfMemory, stderr);
    return 1;
  } catch (const tableload::Failure &) {
    return 1;
  }
  return 0;
}

int readcomponentdata(ComponentData *cd) {
  return loadtables(cd, pipeline::threads("scorecomplexity"));
}

void my_free(ComponentData *cd) {
  int **arenas[] = {&cd->ncomp_arena, &cd->comp1_arena, &cd->comp2_arena, &cd->cx_arena,
                    &cd->cxc_arena};
  for (int **a : arenas) {
    std::free(*a);
    *a = nullptr;
  }
  std::free(cd->off);
  cd->off = nullptr;
  cd->nderivations = 0;
}
