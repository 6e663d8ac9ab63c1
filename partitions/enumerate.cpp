#include "partitions/enumerate.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "partitions/files.h"
#include "partitions/seen.h"
#include "pipeline/progress.h"

namespace partitions {

namespace {

class Search {
 public:
  Search(const World &w, int lo, int hi,
         const std::function<bool(const std::vector<uint32_t> &)> &f)
      : w_(w), lo_(lo), hi_(hi > 0 ? hi : INT_MAX), f_(f) {}

  // False once f has stopped the search.
  bool from(const Items &covered) {
    const int64_t c = static_cast<int64_t>(path_.size());
    if (covered == w_.all) {
      if (c < lo_) return true;
      sorted_ = path_;
      std::sort(sorted_.begin(), sorted_.end());
      return f_(sorted_);
    }
    const Items left = w_.all.without(covered);
    // Every category still allowed holds at most the largest category's items.
    if (c >= hi_ || left.count() > (hi_ - c) * static_cast<int64_t>(w_.largest)) return true;
    if (!promising(left, covered, hi_ - c)) return true;
    for (uint32_t k : w_.with_lowest(left.lowest())) {
      const Items &set = w_.items[k];
      if (set.meets(covered)) continue;
      path_.push_back(k);
      Items next = covered;
      next |= set;
      const bool go = from(next);
      path_.pop_back();
      if (!go) return false;
    }
    return true;
  }

 private:
  // Whether the items left can still be covered by at most allowed categories that fit. An
  // item that no fitting category holds ends the branch at once, however far away. With a
  // bound on the categories, each item j left counts 1 / (the most items of a fitting category
  // that holds it): a category covers items that count at most 1 together, so the sum is a
  // lower bound on the categories still needed.
  bool promising(const Items &left, const Items &covered, int64_t allowed) const {
    const bool bounded = hi_ < INT_MAX;
    double needed = 0;
    bool coverable = true;
    left.for_each([&](int i) {
      if (!coverable) return;
      int most = 0;
      for (uint32_t k : w_.holding(i)) {
        if (w_.items[k].meets(covered)) continue;
        most = std::max<int>(most, w_.size[k]);
        if (!bounded) break;
      }
      if (most == 0)
        coverable = false;
      else
        needed += 1.0 / most;
    });
    return coverable && (!bounded || needed <= static_cast<double>(allowed) + 1e-9);
  }

  const World &w_;
  int64_t lo_, hi_;
  const std::function<bool(const std::vector<uint32_t> &)> &f_;
  std::vector<uint32_t> path_, sorted_;
};

}  // namespace

bool enumerate_partitions(const World &w, int lo, int hi,
                          const std::function<bool(const std::vector<uint32_t> &)> &f) {
  Search search(w, lo, hi, f);
  return search.from(Items{});
}

int enumerate(const Settings &s) {
  World w;
  if (std::string e = load_world(s.needfile, s.compexfile, w); !e.empty()) {
    std::fputs(e.c_str(), stderr);
    return 1;
  }
  Seen exclude;
  if (!s.exclude.empty()) {
    if (std::string e = load_exclude(s.exclude, w, exclude); !e.empty()) {
      std::fputs(e.c_str(), stderr);
      return 1;
    }
  }
  LineOutput out(s.outfile);
  if (!out.error().empty()) {
    std::fputs(out.error().c_str(), stderr);
    return 1;
  }
  pipeline::Progress progress(kProgram, 0);
  uint64_t made = 0;
  bool limited = false;
  std::string text;
  enumerate_partitions(w, s.min_size, s.max_size, [&](const auto &numbers) {
    if (exclude.contains(numbers)) return true;
    if (s.limit > 0 && made == static_cast<uint64_t>(s.limit)) {
      limited = true;
      return false;
    }
    append_line(text, numbers);
    ++made;
    if (text.size() >= (size_t{1} << 16)) {
      if (!out.add(text)) return false;
      text.clear();
      progress.update(made, 0);
    }
    return true;
  });
  out.add(text);
  int status = 0;
  if (!out.close()) {
    progress.message(out.error());
    status = 1;
  }
  progress.finish(status == 0);
  if (status == 0 && limited) {
    progress.message(std::string(kProgram) + ": the limit of " + std::to_string(s.limit) +
                     " partitions (--limit) was reached; there are more\n");
  }
  return status;
}

}  // namespace partitions
