/*
 * Tests each line of a partition file for covering the items exactly once, and reports faulty
 * lines, repeats, and attested partitions that are lacking or found more than once. The check
 * function loads the tables and side files first, then streams the lines in batches: a reading
 * step fills a LineBatch, a worker runs Checker::fault over it, and a last step takes the batches
 * up in file order. The table of seen partitions, the attested hits and the counts of faults
 * belong to that last step alone. With fix set, it also writes the first occurrence of each good
 * line that is not excluded.
 */
#include "partitions/check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "partitions/files.h"
#include "partitions/ordered.h"
#include "partitions/seen.h"
#include "pipeline/progress.h"
#include "pipeline/threads.h"
#include "text/lines.h"
#include "text/messages.h"

namespace partitions {

std::string not_a_category(const World &w, std::string_view number) {
  return std::string(number) + " is not a category of " + w.compex_label + " (1.." +
         std::to_string(w.ncategories()) + ")";
}

// The number c must already be known to name a category, since it indexes flaw and flaw_item
// unchecked. A category without a flaw gives an empty string.
std::string flawed_category(const World &w, long c) {
  const std::string name = "category " + std::to_string(c);
  switch (w.flaw[c]) {
    case Flaw::kEmpty:
      return name + " has no items";
    case Flaw::kOutside:
      return name + " lists " + std::to_string(w.flaw_item[c]) + ", which is not one of the " +
             std::to_string(w.nitems) + " items";
    case Flaw::kRepeated:
      return name + " lists item " + std::to_string(w.flaw_item[c]) + " twice";
    case Flaw::kNone:
      break;
  }
  return {};
}

// Expects at least one item: {3} gives "item 3 is in no category", {3, 5} gives "items 3, 5 are in
// no category".
std::string in_no_category(const std::vector<int> &items) {
  std::string s = items.size() == 1 ? "item " : "items ";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) s += ", ";
    s += std::to_string(items[i]);
  }
  return s + (items.size() == 1 ? " is in no category" : " are in no category");
}

// Walks the categories in line order and keeps in covered the union of the item sets accepted so
// far, which are pairwise disjoint. After a fault, numbers holds only the categories accepted
// before it, unsorted, so a caller must look at the returned text before using them.
std::string Checker::fault(const pipeline::PartitionLine &p, std::vector<uint32_t> &numbers) {
  numbers.clear();
  if (!p.bad.empty()) {
    std::string m(1, '\'');
    m += text::shown(p.bad);
    return m += "' is not a whole number";
  }
  if (p.zeros > 0) return not_a_category(w_, "0");
  Items covered;
  for (size_t k = 0; k < p.values.size(); ++k) {
    const int64_t v = p.values[k];
    if (!w_.hascategory(v)) return not_a_category(w_, p.number(k));
    const long c = static_cast<long>(v);
    // Comes before the overlap test because an empty category meets nothing: without this, it
    // could stand in a line, even twice, unnoticed.
    if (w_.flaw[c] != Flaw::kNone) return flawed_category(w_, c);
    const Items &set = w_.items[c];
    if (set.meets(covered)) {
      Items both = set;
      both.w[0] &= covered.w[0];
      both.w[1] &= covered.w[1];
      const int item = both.lowest();
      // The earlier category that holds it, looked for only now that there is one.
      long other = 0;
      // The accepted sets are disjoint, so exactly one earlier category holds the item. If
      // category 4 is {1, 2} and category 9 is {2, 3}, the line "4 9" gives item 2 and other = 4;
      // the line "4 4" gives item 1 and other = 4, which equals c and so means a category given
      // twice.
      for (uint32_t earlier : numbers) {
        if (w_.items[earlier].has(item)) other = earlier;
      }
      if (other == c) return "category " + std::to_string(c) + " is given twice";
      return "item " + std::to_string(item) + " is in categories " + std::to_string(other) +
             " and " + std::to_string(c);
    }
    covered |= set;
    numbers.push_back(static_cast<uint32_t>(c));
  }
  // Overlaps have been ruled out by now, so only a gap can remain. A line without categories ends
  // here too, with all items listed.
  if (covered != w_.all) return in_no_category(w_.all.without(covered).list());
  std::sort(numbers.begin(), numbers.end());
  return {};
}

namespace {

// The attested partitions and the partition-file lines that hold them.
struct Attested {
  Seen set;                              // tag: the index in lines
  std::vector<long> lines;               // line of each attested partition in its file
  std::vector<std::vector<long>> found;  // partition-file lines that hold it
};

std::string load_attested(const Settings &s, const World &w, Attested &a) {
  std::vector<uint32_t> numbers;
  return read_partition_file(s.attested, "attested", [&](const pipeline::PartitionLine &p) {
    if (!p.bad.empty() || !sorted_numbers(p, w.ncategories(), numbers)) return;
    // Taken before the push, so the tag kept in the set is the position this line gets in lines
    // and found, which must grow together. A line with a number out of range has been passed over
    // above and is not reported later as lacking.
    const auto index = static_cast<int64_t>(a.lines.size());
    if (a.set.insert(numbers, index) != index) return;  // a repeat within the file
    a.lines.push_back(p.line);
    a.found.emplace_back();
  });
}

// Lines to check in a batch: read in order, checked on a worker thread, taken up in order.
constexpr size_t kBatchLines = 4096;

// Holds copies of the lines, so a worker can check them while the reader has moved on. Values lie
// end to end, and line k owns those from first_[k] up to first_[k + 1]: the lines "3 7" and "2"
// give values_ 3 7 2 and first_ 0 2 3. The checked numbers are laid out the same way.
class LineBatch {
 public:
  size_t size() const { return line.size(); }
  void clear() {
    values_.clear();
    first_.assign(1, 0);
    line.clear();
    zeros_.clear();
    bad_.clear();
    written_.clear();
    fault.clear();
    numbers_.clear();
    numbers_first_.assign(1, 0);
  }
  // A line as the partition reader gave it, and the bytes read up to its end.
  void add(const pipeline::PartitionLine &p, uint64_t read) {
    values_.insert(values_.end(), p.values.begin(), p.values.end());
    first_.push_back(values_.size());
    line.push_back(p.line);
    zeros_.push_back(p.zeros);
    bad_.emplace_back(p.bad);
    written_.emplace_back(p.written);
    consumed = read;
  }
  // Checks every line: its fault, or its categories ascending.
  void check(Checker &checker) {
    // What follows appends to numbers_ and numbers_first_ without resetting them, so clear must
    // come before each check of a refilled batch.
    std::vector<uint32_t> numbers;
    fault.resize(size());
    hash_.clear();
    for (size_t k = 0; k < size(); ++k) {
      pipeline::PartitionLine p;
      p.values = std::span<const int64_t>(values_.data() + first_[k], first_[k + 1] - first_[k]);
      p.line = line[k];
      p.zeros = zeros_[k];
      p.bad = bad_[k];
      p.written = written_[k];
      fault[k] = checker.fault(p, numbers);
      hash_.push_back(fault[k].empty() ? Seen::hash_of(numbers) : 0);
      // Done for a faulty line as well, whose numbers may be incomplete, to keep the offsets in
      // step with the line index. Read them only where fault is empty.
      numbers_.insert(numbers_.end(), numbers.begin(), numbers.end());
      numbers_first_.push_back(numbers_.size());
    }
  }
  uint64_t hash_of(size_t k) const { return hash_[k]; }
  std::span<const uint32_t> numbers_of(size_t k) const {
    return {numbers_.data() + numbers_first_[k], numbers_.data() + numbers_first_[k + 1]};
  }

  std::vector<long> line;          // the line numbers
  std::vector<std::string> fault;  // what check found, empty for a partition
  uint64_t consumed = 0;           // bytes of the file read up to the end of the last line

 private:
  std::vector<int64_t> values_;
  std::vector<size_t> first_{0};
  std::vector<long> zeros_;
  std::vector<std::string> bad_, written_;
  std::vector<uint32_t> numbers_;
  std::vector<size_t> numbers_first_{0};
  std::vector<uint64_t> hash_;  // Seen::hash_of of each partition
};

std::string lines_text(const std::vector<long> &lines) {
  std::string s;
  for (size_t i = 0; i < lines.size(); ++i) s += (i > 0 ? ", " : "") + std::to_string(lines[i]);
  return s;
}

}  // namespace

int check(const Settings &s) {
  World w;
  if (std::string e = load_world(s.needfile, s.compexfile, w); !e.empty()) {
    std::fputs(e.c_str(), stderr);
    return 1;
  }
  Seen exclude;
  Attested attested;
  if (!s.exclude.empty()) {
    if (std::string e = load_exclude(s.exclude, w, exclude); !e.empty()) {
      std::fputs(e.c_str(), stderr);
      return 1;
    }
  }
  if (!s.attested.empty()) {
    if (std::string e = load_attested(s, w, attested); !e.empty()) {
      std::fputs(e.c_str(), stderr);
      return 1;
    }
  }
  if (s.partfile.empty()) {
    std::fputs(text::not_given("partitions", "partfile", kProgram).c_str(), stderr);
    return 1;
  }
  text::LineReader lines(s.partfile);
  if (lines.open_error() != 0) {
    std::fputs(text::cannot_read("partitions", s.partfile, lines.open_error()).c_str(), stderr);
    return 1;
  }
  std::unique_ptr<LineOutput> out;
  // Opening truncates the file, so it waits until the tables, the side files and the partition
  // file have been opened without error; a failure there leaves an earlier result as it was.
  if (s.fix) {
    out = std::make_unique<LineOutput>(s.outfile);
    if (!out->error().empty()) {
      std::fputs(out->error().c_str(), stderr);
      return 1;
    }
  }

  const std::string label = "partfile " + s.partfile;
  pipeline::PartitionReader reader(lines, label);
  struct stat st {};
  const bool regular = fstat(lines.fd(), &st) == 0 && S_ISREG(st.st_mode);
  // Only a regular file has a size to measure progress against; for a pipe the total is given as
  // 0.
  pipeline::Progress progress(kProgram, regular ? static_cast<uint64_t>(st.st_size) : 0);
  const int threads = pipeline::threads(kProgram);
  progress.set_threads(threads);
  // Bounds the lines held in memory: 4 threads give 10 batches of up to 4096 lines, 40960 in all.
  // A single thread gets by with one batch.
  std::vector<LineBatch> batches(threads > 1 ? static_cast<size_t>(2 * threads + 2) : 1);
  std::vector<std::unique_ptr<Checker>> checkers;
  // One checker for each worker, picked below by the worker's number.
  for (int i = 0; i < threads; ++i) checkers.push_back(std::make_unique<Checker>(w));
  Seen seen;
  pipeline::PartitionLine p;
  std::string text;
  uint64_t total = 0, faulty = 0, repeats = 0;
  bool ended = false;  // the reader has given its last line
  ordered_stream(
      threads, batches.size(),
      [&](size_t slot) {
        LineBatch &b = batches[slot];
        b.clear();
        // The reader goes on after the line that ends the partitions if asked again: it is not.
        while (!ended && b.size() < kBatchLines) {
          if (!reader.next(p)) {
            ended = true;
            break;
          }
          b.add(p, lines.consumed());
        }
        // The last batch may be short. The call after it finds ended set, adds nothing and returns
        // false, which marks the end of the input.
        return b.size() > 0;
      },
      [&](size_t slot, int worker) { batches[slot].check(*checkers[static_cast<size_t>(worker)]); },
      [&](size_t slot) {
        const LineBatch &b = batches[slot];
        for (size_t k = 0; k < b.size(); ++k) {
          // The hashes were computed by the worker, so the table entry needed eight lines from now
          // can be fetched early, while this line is handled.
          if (k + 8 < b.size()) seen.prefetch(b.hash_of(k + 8));
          const long line = b.line[k];
          ++total;
          if (!b.fault[k].empty()) {
            ++faulty;
            progress.message(text::at_line(label, line) + b.fault[k] + "\n");
            continue;
          }
          const std::span<const uint32_t> numbers = b.numbers_of(k);
          if (!s.attested.empty()) {
            // Looked up before the test for repeats, so each occurrence is recorded and an
            // attested partition found several times can be reported with all its lines.
            if (const auto a = attested.set.find(numbers)) {
              attested.found[static_cast<size_t>(*a)].push_back(line);
            }
          }
          const int64_t first = seen.insert(numbers, b.hash_of(k), line);
          if (first != line) {
            ++repeats;
            progress.message(text::at_line(label, line) + "the same partition as line " +
                             std::to_string(first) + "\n");
          } else if (out && !exclude.contains(numbers)) {
            // Written from the sorted numbers, so the order in the output may differ from that in
            // the line read.
            text.clear();
            append_line(text, numbers);
            if (!out->add(text)) return false;
          }
        }
        progress.update(total, b.consumed);
        return true;
      });
  progress.message(reader.ending());
  int status = 0;
  if (lines.failed()) {
    progress.message(text::cannot_read("partitions", s.partfile, lines.error()));
    status = 1;
  }
  // Also brings up a write error that ended the stream early, since close returns false once any
  // write has failed.
  if (out && !out->close()) {
    progress.message(out->error());
    status = 1;
  }
  // Comes before faulty lines affect the status: they are a finding of a completed run, not a run
  // that broke off.
  progress.finish(status == 0);
  // An attested partition found exactly once is passed over in silence. Neither these messages nor
  // repeats change the exit status.
  for (size_t a = 0; a < attested.lines.size(); ++a) {
    const std::vector<long> &found = attested.found[a];
    const std::string at = "attested " + s.attested + " line " + std::to_string(attested.lines[a]);
    if (found.empty()) {
      progress.message(at + " is not in " + label + "\n");
    } else if (found.size() > 1) {
      progress.message(at + " is in " + label + " " + std::to_string(found.size()) +
                       " times: lines " + lines_text(found) + "\n");
    }
  }
  std::string summary = std::string(kProgram) + ": " + std::to_string(faulty) + " of " +
                        std::to_string(total) + " lines are not partitions of the " +
                        std::to_string(w.nitems) + " items\n";
  if (repeats > 0) {
    summary += std::string(kProgram) + ": " + std::to_string(repeats) + " of " +
               std::to_string(total) + " lines repeat an earlier line\n";
  }
  progress.message(summary);
  if (faulty > 0) status = 1;
  return status;
}

}  // namespace partitions
