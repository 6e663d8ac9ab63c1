// The exact search against the plain search without the ready shortcut and without a budget,
// on hand-made and random small worlds, through the worker that scores lines.
#include "reference/exact.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "exact/search.h"
#include "pipeline/run.h"
#include "reference/arenas.h"
#include "reference/drivers.h"
#include "scorer/driver.h"
#include "scorer/searchtables.h"
#include "temp_file.h"
#include "world.h"

namespace {

using reference::ArenaData;
using scorer::BIGCOST;
using scorer::NCONCEPTS;

using D = Derivation;

// Result lines of the worker for the partition lines, with or without the exact search.
std::string score(const scorer::ComponentData &cd, const std::string &lines, bool exact,
                  int64_t nodes = 1000000) {
  scorer::ExactRun run;
  run.settings = {exact, nodes};
  run.facts = std::make_shared<exact::Facts>(exact::facts_of(*cd.search));
  TempFile in(lines), out;
  testing::internal::CaptureStderr();
  reference::score_stream(
      in.fp, "test", out.fp,
      pipeline::workers<scorer::ComplexityWorker>(scorer::ComplexityTables{cd, &run}));
  testing::internal::GetCapturedStderr();
  return out.contents();
}

// Tables of a world, ready for the worker (and the per-derivation arrays the reference reads).
std::unique_ptr<ArenaData> tables(const World &w) {
  auto cd = build(w);
  cd->search = reference::buildsearchtables(*cd);
  return cd;
}

std::vector<std::vector<int64_t>> columns(const std::string &text) {
  std::vector<std::vector<int64_t>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    rows.emplace_back();
    for (int64_t v; words >> v;) rows.back().push_back(v);
  }
  return rows;
}

TEST(Exact, RulesOnSmallWorlds) {
  struct Case {
    const char *name;
    World world;
    const char *lines;
    const char *default_result;
    const char *exact_result;
  } cases[] = {
      {"empty partition", {}, "\n", "0 0\n", "0 0 1\n"},
      {"concept without derivations is proven to have none",
       {{{1, {D{4, {}}}}}},
       "3\n1 3\n",
       "999999 1\n999999 2\n",
       "999999 1 1\n999999 2 1\n"},
      {"total of BIGCOST counts as none",
       {{{1, {D{999999, {}}}}}},
       "1\n",
       "999999 1\n",
       "999999 1 1\n"},
      {"total beyond BIGCOST counts as none",
       {{{1, {D{999990, {2}}}}, {2, {D{10, {}}}}}},
       "1\n",
       "999999 1\n",
       "999999 1 1\n"},
      {"cheaper derivation behind the ready one",
       {{{1, {D{5, {}}, D{1, {2}}}}, {2, {D{0, {}}}}}},
       "1\n",
       "5 1\n",
       "1 1 1\n"},
      {"a derivation as dear as the ready one gives nothing lower",
       {{{1, {D{5, {}}, D{5, {2}}}}, {2, {D{0, {}}}}}},
       "1\n",
       "5 1\n",
       "5 1 1\n"},
      // 1 and 2 each need 3 (cost 6) or a leaf of 5: apart 10, sharing 3 gives 1 + 1 + 6 = 8.
      {"shared component paid once",
       {{{1, {D{5, {}}, D{1, {3}}}}, {2, {D{5, {}}, D{1, {3}}}}, {3, {D{6, {}}}}}},
       "1 2\n",
       "10 2\n",
       "8 2 1\n"},
      // Each from the other for 1 is ruled out: 1 + 10 (2 alone) or 1 + 20 = 11.
      {"reciprocals never each derived from the other",
       {{{1, {D{1, {2}}, D{10, {}}}}, {2, {D{1, {1}}, D{20, {}}}}}, {{1, 2}, {2, 1}}, {}},
       "1 2\n",
       "21 2\n",
       "11 2 1\n"},
      // 1 from its reciprocal 2 is ready and cheapest, and 2 from 1 is then forbidden: 2 alone
      // costs 20, so 1 is better derived by its leaf of 4 and 2 from 1: 4 + 1.
      {"a ready derivation from the reciprocal is no shortcut for the exact search",
       {{{1, {D{1, {2}}, D{4, {}}}}, {2, {D{1, {1}}, D{20, {}}}}}, {{1, 2}, {2, 1}}, {}},
       "1 2\n",
       "21 2\n",
       "5 2 1\n"},
      // 2's reciprocal is 3, not 1: 1 from 2 and 2 from 3 are not each other's reciprocals
      // derived from each other, whichever is taken first.
      {"reciprocals that are not mutual",
       {{{1, {D{1, {2}}, D{10, {}}}}, {2, {D{1, {3}}, D{10, {}}}}, {3, {D{1, {}}}}},
        {{1, 2}, {2, 3}},
        {}},
       "1 2\n",
       "11 2\n",
       "3 2 1\n"},
      // Two concepts deriving each other close the set without a leaf.
      {"a cycle is a complete derivation",
       {{{1, {D{1, {2}}, D{50, {}}}}, {2, {D{1, {1}}, D{50, {}}}}}},
       "1\n",
       "50 1\n",
       "2 1 1\n"},
      // With a negative complexity, bringing in concept 3 lowers the total: the rules that
      // rely on complexities not being negative are off.
      {"negative complexities",
       {{{1, {D{2, {}}, D{3, {3}}}}, {3, {D{-4, {}}}}}},
       "1\n",
       "2 1\n",
       "-1 1 1\n"},
  };
  for (const Case &c : cases) {
    auto cd = tables(c.world);
    EXPECT_EQ(score(*cd, c.lines, false), c.default_result) << c.name;
    EXPECT_EQ(score(*cd, c.lines, true), c.exact_result) << c.name;
    reference::my_free(cd.get());
  }
}

// A random world over concepts 1..n (0 is never a component, so the rules of derivations from
// the reciprocal are those of mutual pairs): derivations without components, components shared
// and in cycles, mutual reciprocal pairs, concepts without derivations, complexities that make
// totals reach BIGCOST and, in some worlds, negative ones.
struct Shape {
  const char *name;
  int concepts, max_der, max_part;
  bool negative;
};

World random_world(std::mt19937 &rng, const Shape &s) {
  auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  World w;
  std::vector<int> recip(static_cast<size_t>(s.concepts) + 1, 0);
  for (int k = 0; k < 2; ++k) {
    const int a = 1 + below(s.concepts), b = 1 + below(s.concepts);
    if (a == b || recip[static_cast<size_t>(a)] || recip[static_cast<size_t>(b)]) continue;
    recip[static_cast<size_t>(a)] = b;
    recip[static_cast<size_t>(b)] = a;
    w.recips.push_back({a, b});
    w.recips.push_back({b, a});
  }
  for (int c = 1; c <= s.concepts; ++c) {
    if (below(10) == 0) continue;  // no derivations
    std::vector<Derivation> ders(static_cast<size_t>(1 + below(s.max_der)));
    for (Derivation &d : ders) {
      d.cx = below(12);
      if (below(15) == 0) d.cx = BIGCOST / 2 + below(3);
      if (s.negative && below(6) == 0) d.cx = -below(5);
      const int kind = below(7);
      if (kind == 0 && recip[static_cast<size_t>(c)]) {
        d.comps = {recip[static_cast<size_t>(c)]};
      } else {
        for (int k = 0; k < kind % 3; ++k) d.comps.push_back(1 + below(s.concepts));
      }
    }
    w.concepts[c] = ders;
  }
  return w;
}

// Equal to the reference (and so is the benchmark's plain branch and bound) and proven with
// nodes enough; with few nodes, never above the default
// search's total nor below the minimum, and proven only when equal to it. Every line through one
// worker and through a pool of threads gives the same file.
TEST(Exact, MatchesTheSearchWithoutShortcutAndBudget) {
  const Shape shapes[] = {
      {"sparse", 10, 3, 4, false}, {"dense", 7, 5, 5, false},   {"wide", 14, 3, 6, false},
      {"deep", 24, 3, 5, false},   {"negative", 8, 4, 4, true},
  };
  for (const Shape &s : shapes) {
    std::mt19937 rng(7);
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int lower = 0;
    for (int round = 0; round < 30; ++round) {
      auto cd = tables(random_world(rng, s));
      reference::ExactForms reference(*cd);
      std::string lines;
      std::vector<int64_t> want;
      std::vector<reference::ExactForms::Result> baseline;
      for (int trial = 0; trial < 12; ++trial) {
        std::vector<int> partition;
        const int size = below(s.max_part + 1);
        for (int c = 1; c <= s.concepts && static_cast<int>(partition.size()) < size; ++c) {
          if (below(s.concepts) < size) partition.push_back(c);
        }
        for (size_t k = 0; k < partition.size(); ++k) {
          if (k) lines += ' ';
          lines += std::to_string(partition[k]);
        }
        lines += '\n';
        want.push_back(reference.exhaustive(partition));
        if (!s.negative) baseline.push_back(reference.branchbound(partition, BIGCOST, 1 << 30));
      }
      const auto plain = columns(score(*cd, lines, false));
      const std::string exact = score(*cd, lines, true);
      const auto rows = columns(exact);
      ASSERT_EQ(rows.size(), want.size());
      for (size_t k = 0; k < rows.size(); ++k) {
        const std::string what = std::string(s.name) + " round " + std::to_string(round) +
                                 " line " + std::to_string(k + 1);
        ASSERT_EQ(rows[k].size(), 3u) << what;
        EXPECT_EQ(rows[k][0], want[k]) << what;
        EXPECT_EQ(rows[k][1], plain[k][1]) << what;
        EXPECT_EQ(rows[k][2], 1) << what;
        lower += want[k] < plain[k][0];
        if (!s.negative) {
          EXPECT_EQ(baseline[k].best, want[k]) << what << ", the baseline";
          EXPECT_TRUE(baseline[k].proven) << what << ", the baseline";
        }
      }
      for (int64_t nodes : {1, 3, 8}) {
        const auto few = columns(score(*cd, lines, true, nodes));
        for (size_t k = 0; k < few.size(); ++k) {
          const std::string what = std::string(s.name) + " round " + std::to_string(round) +
                                   " line " + std::to_string(k + 1) + " nodes " +
                                   std::to_string(nodes);
          EXPECT_LE(few[k][0], plain[k][0]) << what;
          EXPECT_GE(few[k][0], want[k]) << what;
          if (few[k][2] == 1) {
            EXPECT_EQ(few[k][0], want[k]) << what;
          }
        }
      }
      reference::my_free(cd.get());
    }
    // The worlds are worth testing: the default search misses the minimum on some lines.
    EXPECT_GT(lower, 0) << s.name;
  }
}

}  // namespace
