// The making of partitions against plain models: the enumeration against a brute-force listing
// of every set partition of a few items filtered by the categories, the sampled partitions
// against the check and that listing, the matched sizes, and the set of partitions against a
// std::map.
#include "pipeline/partitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "partitions/check.h"
#include "partitions/enumerate.h"
#include "partitions/random.h"
#include "partitions/sample.h"
#include "partitions/seen.h"
#include "partitions/world.h"

namespace partitions {
namespace {

using Numbers = std::vector<uint32_t>;

// A world of n items whose category c + 1 lists lists[c] as its line does.
World make_world(int n, const std::vector<std::vector<int>> &lists) {
  World w;
  w.nitems = n;
  for (int i = 1; i <= n; ++i) w.all.add(i);
  w.compex_label = "compexfile test";
  for (const auto &list : lists) {
    Items set;
    Flaw flaw = list.empty() ? Flaw::kEmpty : Flaw::kNone;
    for (int i : list) {
      if (i < 1 || i > n)
        flaw = Flaw::kOutside;
      else if (set.has(i))
        flaw = Flaw::kRepeated;
      else
        set.add(i);
    }
    w.items.push_back(set);
    w.size.push_back(static_cast<uint8_t>(set.count()));
    w.flaw.push_back(flaw);
    w.flaw_item.push_back(0);
  }
  w.index();
  return w;
}

// Every partition of lo..hi categories (hi 0: any) in the documented order: every set partition
// of the items (a restricted growth string numbers its blocks by their lowest items), each block
// replaced by every category that is exactly that block, ordered by the category of the block of
// item 1, then of the next block, and so on.
std::vector<Numbers> brute_force(const World &w, int lo, int hi) {
  const int n = w.nitems;
  std::vector<std::pair<Numbers, Numbers>> found;  // (categories by block, ascending)
  std::vector<int> block(static_cast<size_t>(n), 0);
  std::function<void(int, int)> grow = [&](int item, int blocks) {
    if (item == n) {
      if (blocks < lo || (hi > 0 && blocks > hi)) return;
      std::vector<std::vector<uint32_t>> choices(static_cast<size_t>(blocks));
      for (int b = 0; b < blocks; ++b) {
        Items set;
        for (int i = 0; i < n; ++i) {
          if (block[static_cast<size_t>(i)] == b) set.add(i + 1);
        }
        for (long c = 1; c <= w.ncategories(); ++c) {
          if (w.flaw[c] == Flaw::kNone && w.items[c] == set) {
            choices[static_cast<size_t>(b)].push_back(static_cast<uint32_t>(c));
          }
        }
      }
      Numbers path;
      std::function<void(size_t)> pick = [&](size_t b) {
        if (b == choices.size()) {
          Numbers sorted = path;
          std::sort(sorted.begin(), sorted.end());
          found.emplace_back(path, sorted);
          return;
        }
        for (uint32_t c : choices[b]) {
          path.push_back(c);
          pick(b + 1);
          path.pop_back();
        }
      };
      pick(0);
      return;
    }
    for (int b = 0; b <= blocks; ++b) {
      block[static_cast<size_t>(item)] = b;
      grow(item + 1, std::max(blocks, b + 1));
    }
  };
  grow(0, 0);
  std::sort(found.begin(), found.end());
  std::vector<Numbers> lines;
  for (auto &f : found) lines.push_back(f.second);
  return lines;
}

std::vector<Numbers> enumerated(const World &w, int lo, int hi) {
  std::vector<Numbers> lines;
  enumerate_partitions(w, lo, hi, [&](const Numbers &numbers) {
    lines.push_back(numbers);
    return true;
  });
  return lines;
}

// Every nonempty subset of n items, in order of its bits.
std::vector<std::vector<int>> all_subsets(int n) {
  std::vector<std::vector<int>> lists;
  for (int mask = 1; mask < (1 << n); ++mask) {
    std::vector<int> list;
    for (int i = 0; i < n; ++i) {
      if (mask >> i & 1) list.push_back(i + 1);
    }
    lists.push_back(list);
  }
  return lists;
}

// Random categories of 1..3 items out of n, repeats of a set included, and a few with flaws.
std::vector<std::vector<int>> random_lists(int n, int count, uint64_t seed) {
  Random rng(seed);
  std::vector<std::vector<int>> lists;
  for (int k = 0; k < count; ++k) {
    std::vector<int> list;
    const int64_t size = rng.range(1, 3);
    for (int64_t j = 0; j < size; ++j) list.push_back(static_cast<int>(rng.range(1, n)));
    lists.push_back(list);  // a repeated item is a flaw
  }
  lists.push_back({});          // empty
  lists.push_back({1, n + 1});  // an item outside
  return lists;
}

struct WorldCase {
  const char *name;
  World world;
};

std::vector<WorldCase> worlds() {
  std::vector<WorldCase> v;
  // The fixture of the program's tests: five items, sixteen categories (one set twice, three
  // with flaws).
  v.push_back({"fixture", make_world(5, {{1, 2},
                                         {3},
                                         {4, 5},
                                         {1},
                                         {2, 3},
                                         {4},
                                         {5},
                                         {1, 2, 3},
                                         {4, 5},
                                         {},
                                         {2, 7},
                                         {3, 3},
                                         {1, 3, 5},
                                         {2, 4},
                                         {2},
                                         {1, 2, 3, 4, 5}})});
  v.push_back({"all subsets of 5", make_world(5, all_subsets(5))});
  v.push_back({"random over 7", make_world(7, random_lists(7, 40, 11))});
  v.push_back({"random over 8", make_world(8, random_lists(8, 60, 12))});
  // Items beyond the first word: the second word is searched too.
  std::vector<std::vector<int>> wide;
  for (int i = 1; i <= 70; i += 2) wide.push_back({i, i + 1});
  for (int i = 60; i <= 70; ++i) wide.push_back({i});
  v.push_back({"70 items", make_world(70, wide)});
  return v;
}

const std::pair<int, int> kBounds[] = {{1, 0}, {2, 3}, {3, 3}, {4, 0}, {1, 2}, {36, 36}};

TEST(Enumerate, EveryPartitionOnceInTheDocumentedOrder) {
  const std::vector<WorldCase> all = worlds();
  for (const WorldCase &c : all) {
    for (auto [lo, hi] : kBounds) {
      SCOPED_TRACE(std::string(c.name) + " sizes " + std::to_string(lo) + ".." +
                   std::to_string(hi));
      if (c.world.nitems <= 8) {
        EXPECT_EQ(enumerated(c.world, lo, hi), brute_force(c.world, lo, hi));
      }
    }
  }
  // Every nonempty subset a category: every set partition, the Bell number of 5.
  EXPECT_EQ(enumerated(all[1].world, 1, 0).size(), 52u);
  // 70 items in pairs, the last eleven also alone: 2^5 ways for the five pairs from 61 on.
  const World &wide = all[4].world;
  EXPECT_EQ(enumerated(wide, 1, 0).size(), 32u);
  EXPECT_EQ(enumerated(wide, 36, 36).size(), 5u);  // one pair from 61 on split
}

TEST(Enumerate, StopsWhenAsked) {
  const World w = make_world(5, all_subsets(5));
  int seen = 0;
  EXPECT_FALSE(enumerate_partitions(w, 1, 0, [&](const Numbers &) { return ++seen < 7; }));
  EXPECT_EQ(seen, 7);
}

TEST(Sample, DrawsArePartitionsWithinTheBoundsAndReachEveryOne) {
  for (const WorldCase &c : worlds()) {
    for (auto [lo, hi] : kBounds) {
      SCOPED_TRACE(std::string(c.name) + " sizes " + std::to_string(lo) + ".." +
                   std::to_string(hi));
      Sampler sampler(c.world), again(c.world);
      Checker checker(c.world);
      std::set<Numbers> drawn;
      Numbers numbers, repeat, checked;
      for (uint64_t j = 0; j < 3000; ++j) {
        if (!sampler.draw(7, j, 0, lo, hi, numbers)) continue;
        ASSERT_TRUE(again.draw(7, j, 0, lo, hi, repeat));
        EXPECT_EQ(numbers, repeat);
        std::vector<int64_t> values(numbers.begin(), numbers.end());
        pipeline::PartitionLine p;
        p.values = values;
        ASSERT_EQ(checker.fault(p, checked), "");
        EXPECT_EQ(checked, numbers);
        EXPECT_GE(static_cast<int>(numbers.size()), lo);
        if (hi > 0) {
          EXPECT_LE(static_cast<int>(numbers.size()), hi);
        }
        drawn.insert(numbers);
      }
      // Small worlds: the draws reach every partition there is.
      const std::vector<Numbers> all = enumerated(c.world, lo, hi);
      const std::set<Numbers> every(all.begin(), all.end());
      for (const Numbers &n : drawn) EXPECT_TRUE(every.count(n)) << "not a partition";
      if (all.size() <= 60) {
        EXPECT_EQ(drawn, every);
      }
    }
  }
}

TEST(Sample, MatchedSizesKeepTheirShares) {
  const std::vector<int> sizes = {2, 3, 3, 5, 9, 9, 9};  // ascending
  std::map<int, uint64_t> want;
  for (int s : sizes) ++want[s];
  for (uint64_t times : {1, 2, 5, 100}) {
    std::map<int, uint64_t> got;
    const uint64_t count = times * sizes.size();
    for (uint64_t j = 0; j < count; ++j) ++got[matched_size(sizes, j, count)];
    for (auto [size, n] : want) EXPECT_EQ(got[size], n * times) << size;
  }
  // Otherwise each share is within one of the exact share.
  for (uint64_t count : {3, 10, 1001}) {
    std::map<int, uint64_t> got;
    for (uint64_t j = 0; j < count; ++j) ++got[matched_size(sizes, j, count)];
    for (auto [size, n] : want) {
      const double exact = static_cast<double>(n * count) / static_cast<double>(sizes.size());
      EXPECT_LT(std::abs(static_cast<double>(got[size]) - exact), 1.0) << size << " of " << count;
    }
  }
}

TEST(Seen, HoldsEachPartitionOnceWithItsFirstTag) {
  Seen seen;
  std::map<Numbers, int64_t> model;
  Random rng(5);
  for (int64_t k = 0; k < 20000; ++k) {
    Numbers n;
    const int64_t size = rng.range(0, 4);
    for (int64_t j = 0; j < size; ++j) n.push_back(static_cast<uint32_t>(rng.range(1, 12)));
    std::sort(n.begin(), n.end());
    const auto [it, fresh] = model.try_emplace(n, k);
    EXPECT_EQ(seen.insert(n, k), it->second);
    (void)fresh;
  }
  EXPECT_EQ(seen.size(), model.size());
  for (const auto &[n, tag] : model) EXPECT_EQ(seen.find(n), tag);
  EXPECT_EQ(seen.find(Numbers{13}), std::nullopt);
  // A negative tag is a tag like any other.
  seen.insert(Numbers{13}, -1);
  EXPECT_EQ(seen.find(Numbers{13}), -1);
  EXPECT_TRUE(seen.contains(Numbers{13}));
}

}  // namespace
}  // namespace partitions
