// The rules of a table of numbers read as successive "%d" conversions read them, cut into
// groups of N for a sink that says what a group does to the tables: a table kind of the loader
// (loader.h). A chunk's numbers are parsed on any thread and fed to the sink in file order.
//
// A sink (a type S) gives:
//   static constexpr size_t N;                     numbers in a group
//   bool take(const int *group, Bad &bad);         false, with bad set, at a bad group
//   static constexpr bool kMayBeEmpty;             (optional) an empty table is not warned about
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "load/loader.h"
#include "text/messages.h"
#include "text/numbers.h"
#include "text/tokens.h"

namespace load {

// What is wrong with a group: the index of the offending number and the message.
struct Bad {
  uint64_t at = 0;
  std::string what;
};

// The numbers of a table, in order, cut into groups of Sink::N for the sink, also across the
// chunks they come in.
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

 private:
  [[gnu::always_inline]] bool take(const int *g, Bad &bad) {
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

// The rules of a table of numbers for a sink. label names the file in messages; warn_stop:
// text that is not a number, which ends the reading, is warned about (a table read twice warns
// once).
template <class Sink>
class NumberTable {
 public:
  static constexpr size_t N = Sink::N;
  // A sink whose table may hold nothing says so with a static kMayBeEmpty.
  static constexpr bool kMayBeEmpty = requires { Sink::kMayBeEmpty; };
  // Numbers are separated by any white space: a block or chunk may end inside a line.
  static constexpr bool kAnyWhiteSpace = true;

  template <class... A>
  NumberTable(std::string label, bool warn_stop, A &&...sink)
      : label_(std::move(label)), warn_stop_(warn_stop), sink_{std::forward<A>(sink)...} {}

  Sink &sink() { return sink_; }

  // Room for numbers, left uninitialized: only what is written takes memory.
  struct Room {
    std::unique_ptr<int[]> p;
    size_t size = 0;
  };
  // How the reading ended.
  struct End {
    text::NumberScanner::Result status = text::NumberScanner::kEnd;
    bool stopped = false;  // at text that is not a number, at stop_offset
    uint64_t stop_offset = 0;
    std::string stop_text;
  };

  struct Chunk {
    Room numbers;
    size_t n = 0;
    End end;
    bool fed = false;  // taken at parse: good, or bad says what is wrong
    bool good = true;
    Bad bad;
  };

  void parse(const Block &b, Chunk &c) {
    c.fed = b.in_order;
    if (c.fed) {
      feed(b, c);
      return;
    }
    // A number takes at least two characters but the last, so this many always leave room:
    // take stops short of it only at the end of the chunk.
    const size_t room = b.size / 2 + 2;
    c.numbers = spare_.get();
    if (c.numbers.size < room) c.numbers = {std::unique_ptr<int[]>(new int[room]), room};
    text::NumberScanner in(b.data, b.size);
    c.n = in.take(c.numbers.p.get(), room);
    c.end = {in.status(), in.stopped(), b.start + in.stop_offset(), in.stop_text()};
  }

  Job::Outcome take(Chunk &c, Step &s) {
    if (c.fed) return ended(c, c.good, c.bad, s);
    first_ = groups_.count();
    Bad bad;
    const bool good = groups_.feed(c.numbers.p.get(), c.n, bad);
    spare_.put(std::move(c.numbers));
    return ended(c, good, bad, s);
  }

  // A number beyond 32 bits ends the run; text that is not a number is a warning.
  bool finish(Step &s) {
    if (end_.status == text::NumberScanner::kOverflow) {
      s.report.fail(label_, number_line(s, groups_.count()), text::kBeyond32Bits);
      return false;
    }
    if (end_.stopped && warn_stop_) {
      s.report.warn(label_, s.line_of_offset(end_.stop_offset),
                    text::reading_stops(end_.stop_text));
    }
    // A table that a run needs, found empty: most often a pipe that another option has read.
    if (warn_stop_ && groups_.count() == 0 && !kMayBeEmpty) s.report.warn(text::no_numbers(label_));
    return true;
  }

 private:
  // A block taken right after its parse: its numbers go to the sink as they are parsed, in
  // batches that stay in the processor's first cache.
  void feed(const Block &b, Chunk &c) {
    constexpr size_t kBatch = 3 * 1024;
    batch_.resize(kBatch);
    first_ = groups_.count();
    c.good = true;
    text::NumberScanner in(b.data, b.size);
    for (;;) {
      const size_t n = in.take(batch_.data(), kBatch);
      if (!groups_.feed(batch_.data(), n, c.bad)) {
        c.good = false;
        break;
      }
      if (n < kBatch) break;
    }
    c.end = {in.status(), in.stopped(), b.start + in.stop_offset(), in.stop_text()};
  }

  // The end of a take: the group that was bad, or the end of the reading.
  Job::Outcome ended(Chunk &c, bool good, const Bad &bad, Step &s) {
    if (!good) {
      s.report.fail(label_, number_line(s, bad.at), bad.what);
      return Job::kFail;
    }
    if (c.end.status == text::NumberScanner::kOverflow || c.end.stopped) {
      end_ = std::move(c.end);
      return Job::kEnd;
    }
    return Job::kMore;
  }

  // The line of the number of the given index, counted as "%d" reads them: in a regular file
  // read again from its start; in a stream, in the block last taken, whose first number is
  // first_ (a group begun in an earlier block is placed at the block's first line).
  long number_line(const Step &s, uint64_t index) const {
    if (s.seekable) return text::line_of_number(s.fp, index);
    if (!s.block || index < first_) return s.lines_before + 1;
    text::NumberLine at(index, first_, s.lines_before + 1);
    at.walk(s.block->data, s.block->size);
    return at.line();
  }

  std::string label_;
  bool warn_stop_;
  uint64_t first_ = 0;  // numbers taken before the chunk last taken
  std::vector<int> batch_;
  Sink sink_;
  Grouper<Sink> groups_{sink_};
  Recycler<Room> spare_;
  End end_;
};

}  // namespace load
