// The tables read side by side: regular files in chunks, parsed on several threads and taken in
// file order (tableload::Engine).
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tablerules.h"

namespace tablerules {

namespace {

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
        file_(fileno(f.fp), f.size, chunk),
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
      report_.fail(f_.in.message());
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

// The pieces of a depfile chunk that begins a line.
template <class F>
uint32_t for_each_piece(const char *p, size_t len, F &&f) {
  return text::for_each_piece(p, len, f);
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
        file_(fileno(f.fp), f.size, chunk),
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
      report_.fail(f_.in.message());
      return Job::kFail;
    }
    if (c.stored) {
      for (const Message &m : c.messages) {
        const long line = lines_ + m.line;
        switch (m.kind) {
          case Message::kLongLine:
            report_.warn(label_, line, text::long_line());
            break;
          case Message::kToken:
            token(line, m.what);
            break;
          case Message::kSkipped:
            report_.warn(label_, line, kFewTokens);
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
      if (p.flags & kLong) report_.warn(label_, line, text::long_line());
      if (j == c.bad_piece) token(line, c.bad_what);
      int64_t t[4];
      if (p.flags & kWide) {
        const auto &w = c.wide[static_cast<size_t>(p.t[0])];
        for (int q = 0; q < 4; ++q) t[q] = w[static_cast<size_t>(q)];
      } else {
        for (int q = 0; q < 4; ++q) t[q] = p.t[q];
      }
      const bool good =
          claim ? dep_piece(cd_, p.k, t, p.flags & kBlank, label_, line, report_,
                            [this](const ComponentData *, int k, const int64_t *v) { store(k, v); })
                : dep_piece(cd_, p.k, t, p.flags & kBlank, label_, line, report_);
      if (!good) return Job::kFail;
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

}  // namespace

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

}  // namespace tablerules
