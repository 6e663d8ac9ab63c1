// The derivation search and the main loop on small hand-made worlds.
#include "scorer/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "reference/drivers.h"
#include "reference/recursive_search.h"
#include "reference/search.h"
#include "scorer/driver.h"
#include "scorer/searchtables.h"
#include "temp_file.h"
#include "world.h"

using namespace scorer;

namespace {

// The parameter block the cases set and the reference searches read; each case that sets it
// puts the defaults back.
ScorerParams ps;

// Result lines of the main loop for the partition lines, with the given budget and heuristic.
std::string score(const World &w, const std::string &lines, int nsearch = 10000,
                  int rheuristic = 1) {
  auto cd = build(w);
  ps.nsearch = nsearch;
  ps.rheuristic = rheuristic;
  TempFile in(lines), out;
  testing::internal::CaptureStderr();
  reference::scorepartitionfile(in.fp, "test", out.fp, cd.get(), limits_of(ps));
  testing::internal::GetCapturedStderr();
  reference::my_free(cd.get());
  ps = ScorerParams();
  return out.contents();
}

using D = Derivation;

// 1 and 2 are each other's reciprocal, each derivable from the other for 1 or alone for 10/20.
World mutual() {
  return World{{{1, {D{1, {2}}, D{10, {}}}}, {2, {D{1, {1}}, D{20, {}}}}}, {{1, 2}, {2, 1}}, {}};
}

// 1 and 2 with equal keys: the first complete derivation is 5 when 1 is taken first, 7 when 2 is.
World tie() {
  return World{{{1, {D{5, {3}}, D{0, {3}}}}, {2, {D{7, {3}}, D{0, {3}}}}, {3, {D{0, {}}}}}};
}

TEST(Search, RulesOnSmallWorlds) {
  struct Case {
    const char *name;
    World world;
    const char *lines;
    const char *want;
    int nsearch = 10000;
    int rheuristic = 1;
  } cases[] = {
      {"empty partition completes at once", {}, "\n", "0 0\n"},
      {"spaces only", {}, "     \n", "0 0\n"},
      {"concept without derivations", {{{1, {D{4, {}}}}}}, "3\n1 3\n", "999999 1\n999999 2\n"},
      {"complete total of BIGCOST does not count", {{{1, {D{999999, {}}}}}}, "1\n", "999999 1\n"},
      {"total beyond BIGCOST does not count",
       {{{1, {D{999990, {2}}}}, {2, {D{10, {}}}}}},
       "1\n",
       "999999 1\n"},
      {"ready derivation is the only one tried",
       {{{1, {D{5, {}}, D{1, {2}}}}, {2, {D{0, {}}}}}},
       "1\n",
       "5 1\n"},
      {"ready derivation through a present component",
       {{{1, {D{7, {2}}, D{1, {3}}}}, {2, {D{0, {}}}}, {3, {D{0, {}}}}}},
       "1 2\n",
       "7 2\n"},
      {"ready derivation of BIGCOST is never the shortcut",
       {{{1, {D{999999, {}}, D{3, {2}}}}, {2, {D{1, {}}}}}},
       "1\n",
       "4 1\n"},
      {"cheapest of several open derivations",
       {{{1, {D{3, {2}}, D{2, {3}}, D{9, {2, 3}}}}, {2, {D{5, {}}}}, {3, {D{7, {}}}}}},
       "1\n",
       "8 1\n"},
      {"two components", {{{1, {D{1, {2, 3}}}}, {2, {D{2, {}}}}, {3, {D{4, {}}}}}}, "1\n", "7 1\n"},
      {"a derivation with a component that cannot be derived fails",
       {{{1, {D{1, {2}}, D{50, {3}}}}, {3, {D{1, {}}}}}},
       "1\n",
       "51 1\n"},
      {"shared component is derived and paid once",
       {{{1, {D{2, {5}}}}, {2, {D{3, {5}}}}, {5, {D{10, {}}}}}},
       "1 2\n",
       "15 2\n"},
      {"tokens that give 0 are skipped",
       {{{3, {D{1, {}}}}, {5, {D{2, {}}}}}},
       "3 0 5 -0 +00\n",
       "3 2\n"},
      {"any white space separates tokens",
       {{{3, {D{1, {}}}}, {5, {D{2, {}}}}}},
       "3\t5\r\n\v3\f5\n",
       "3 2\n3 2\n"},
      {"a token that is not a whole number refuses the line",
       {{{3, {D{1, {}}}}, {5, {D{2, {}}}}}},
       "3 0 5 x\n1,2\n3abc\n1e5 0 3\n",
       "999999 3\n999999 1\n999999 1\n999999 2\n"},
      {"first token beginning with A ends the run", {{{3, {D{1, {}}}}}}, "3\n  Abc\n3\n", "1 1\n"},
      {"a later A token refuses the line", {{{3, {D{1, {}}}}}}, "3 A\n", "999999 2\n"},
      {"an A after white space ends the run", {{{3, {D{1, {}}}}}}, "3\n\tA 3\n3\n", "1 1\n"},
      {"mutual reciprocals: one derived from the other, not both", mutual(), "1 2\n", "21 2\n"},
      {"mutual reciprocals without the heuristic", mutual(), "1 2\n", "11 2\n", 10000, 0},
      // 1 is taken first (key 2) while 2 is pending: its derivation from 2 is not ready, and
      // nothing else is, so every derivation is explored, that one included.
      {"without the heuristic a pending reciprocal is still explored",
       {{{1, {D{1, {2}}, D{5, {3}}}}, {2, {D{2, {}}, D{50, {}}, D{60, {}}}}, {3, {D{100, {}}}}},
        {{1, 2}},
        {}},
       "1 2\n",
       "3 2\n",
       10000,
       0},
      // 1's reciprocal is 0 (none), and its derivation from concept 0 counts as one from the
      // reciprocal: it marks 1, so 0 may not be derived from 1 in turn.
      {"component 0 of a concept without reciprocal",
       {{{0, {D{1, {1}}, D{30, {}}}}, {1, {D{1, {0}}, D{30, {}}}}}, {{0, 1}}, {{7, 0}}},
       "1 7\n",
       "31 2\n"},
      // The first pass (budget 0) takes 2 first, the root among equal keys, and finds 7; 2
      // leaves the heap and comes back behind 1, so the second pass takes 1 first and finds 5.
      {"second pass starts from the heap order the first left", tie(), "2 1\n", "5 2\n", 0},
      {"budget cut keeps the first total",
       {{{1, {D{10, {2}}, D{1, {3}}}}, {2, {D{0, {}}}}, {3, {D{0, {}}}}}},
       "1\n",
       "10 1\n",
       0},
      {"without the cut the cheaper total is found",
       {{{1, {D{10, {2}}, D{1, {3}}}}, {2, {D{0, {}}}}, {3, {D{0, {}}}}}},
       "1\n",
       "1 1\n",
       1},
      // The first pass spends its budget below the derivation from the reciprocal 2; the
      // second pass skips it and finds the cheap one.
      {"second pass without reciprocals",
       {{{1, {D{0, {2}}, D{3, {4}}}},
         {2, {D{100, {5}}, D{100, {6}}}},
         {4, {D{0, {}}}},
         {5, {D{0, {}}}},
         {6, {D{0, {}}}}},
        {{1, 2}},
        {}},
       "1\n",
       "3 1\n",
       1},
      {"negative budget: nothing counts", {{{1, {D{1, {}}}}}}, "\n1\n", "999999 0\n999999 1\n", -1},
      {"enumeration number out of range",
       {{{1, {D{1, {}}}}}},
       "780000\n-3 1\n1\n",
       "999999 1\n999999 2\n1 1\n"},
      {"concept named twice",
       {{{1, {D{1, {}}}}, {2, {D{2, {}}}}}, {}, {{9, 2}}},
       "1 1\n2 9 1\n1 2\n",
       "999999 2\n999999 3\n3 2\n"},
      {"enumeration number beyond the enumeration file names concept 0",
       {{{0, {D{4, {}}}}}, {}, {{9, 0}}},
       "9\n",
       "4 1\n"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(score(c.world, c.lines, c.nsearch, c.rheuristic), c.want) << c.name;
  }
}

TEST(Search, ALongLineIsOneLine) {
  World w{{{1, {D{1, {}}}}, {2, {D{2, {}}}}}};
  std::string line = "2 ";
  while (line.size() < 100000) line += "0 ";
  line += "1\n";
  EXPECT_EQ(score(w, line + "1\n"), "3 2\n1 1\n");
}

// A chain of 200,000 concepts, each needing the next: the path is as deep as the chain.
TEST(Search, DeepChainDoesNotOverflow) {
  constexpr int kDepth = 200000;
  World w;
  for (int c = 1; c < kDepth; ++c) w.concepts[c] = {D{1, {c + 1}}};
  w.concepts[kDepth] = {D{1, {}}};
  EXPECT_EQ(score(w, "1\n"), "200000 1\n");
}

using Reference = reference::RecursiveSearch<reference::ArenaTables>;

// Slots 1..n of a heap as (item, key) pairs.
std::vector<std::pair<int, long>> heap_slots(const BinHeap *h) {
  std::vector<std::pair<int, long>> s;
  for (int i = 1; i <= h->n; ++i) s.emplace_back(h->items[i].item, h->items[i].key);
  return s;
}

// Tables of a random world of the given number of concepts: random reciprocals with a mutual
// pair now and then, up to three derivations per concept of complexity 0..9 or about BIGCOST,
// with 0, 1 or 2 random components or one from the reciprocal, and now and then a count of
// components of -1. With varied, also: derivations naming one component twice or their own
// concept, negative complexities, and a concept with many derivations.
std::unique_ptr<reference::ArenaData> random_tables(std::mt19937 &rng, int concepts, bool varied) {
  auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  World w;
  std::vector<int> recip(static_cast<size_t>(concepts));
  for (int &r : recip) r = below(2) ? below(concepts) : 0;
  const int a = below(concepts), b = below(concepts);
  recip[a] = b;  // often a mutual pair
  if (below(2)) recip[b] = a;
  for (int c = 0; c < concepts; ++c) w.recips.push_back({c, recip[c]});
  for (int c = 0; c < concepts; ++c) {
    int n = below(4);
    if (varied && below(12) == 0) n = 30 + below(12);
    std::vector<Derivation> ders(static_cast<size_t>(n));
    for (Derivation &d : ders) {
      d.cx = below(5) == 0 ? BIGCOST - below(3) : below(10);
      const int kind = below(6);
      if (kind == 0) {
        d.comps = {recip[c]};  // from the reciprocal
      } else {
        for (int s = 0; s < kind % 3; ++s) d.comps.push_back(below(concepts));
      }
      if (varied) {
        if (below(8) == 0) d.cx = -below(4);
        if (below(8) == 0 && d.comps.size() == 2) d.comps[1] = d.comps[0];
        if (below(10) == 0 && !d.comps.empty()) d.comps[0] = c;
      }
    }
    if (!ders.empty()) w.concepts[c] = ders;
  }
  auto cd = build(w);
  for (int c = 0; c < concepts; ++c) {
    for (int i = 0; i < cd->nder[c]; ++i) {
      if (cd->ncomp(c)[i] == 0 && below(4) == 0) cd->ncomp(c)[i] = -1;
    }
  }
  return cd;
}

// Under a budget the order of exploration decides the result: on random small worlds both
// passes reach the same best, count the same complete derivations, make the same heap
// comparisons and leave the same heap as the recursive definition.
TEST(Search, ExploresInTheOrderOfTheRecursiveDefinition) {
  constexpr int kConcepts = 8;
  std::mt19937 rng(5);
  auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<int> present[2] = {std::vector<int>(kConcepts), std::vector<int>(kConcepts)};
  std::vector<int> pending[2] = {present[0], present[1]};
  for (int round = 0; round < 200; ++round) {
    auto cd = random_tables(rng, kConcepts, false);
    for (int trial = 0; trial < 16; ++trial) {
      std::vector<int> partition;
      for (int c = 0; c < kConcepts; ++c) {
        if (below(3) == 0) partition.push_back(c);
      }
      std::shuffle(partition.begin(), partition.end(), rng);
      const int budgets[] = {-1, 0, 1, 2, 3, 5, 8, 20, 1000000};
      ps.nsearch = budgets[below(9)];
      ps.rheuristic = below(2);

      BinHeap *heaps[2] = {bh_alloc(kConcepts), bh_alloc(kConcepts)};
      for (int k = 0; k < 2; ++k) {
        for (int p : partition) {
          bh_insert(heaps[k], p, cd->nder[p]);
          ++present[k][p];
          ++pending[k][p];
        }
      }
      const int count = static_cast<int>(partition.size());
      int best[2] = {BIGCOST, BIGCOST}, total[2] = {0, 0};
      for (int allowrecip = 1; allowrecip >= 0; --allowrecip) {
        int nsofar[2];
        ps.nsofar = 0;
        reference::scorepartition(count, heaps[0], present[0].data(), pending[0].data(), cd.get(),
                                  &total[0], &best[0], allowrecip, ps);
        nsofar[0] = ps.nsofar;
        ps.nsofar = 0;
        reference::ArenaTables tables{*cd};
        Reference{heaps[1], present[1].data(), pending[1].data(), tables, allowrecip, ps}.score(
            count, &total[1], &best[1]);
        nsofar[1] = ps.nsofar;
        const std::string what = std::to_string(kConcepts) + " concepts, round " +
                                 std::to_string(round) + " trial " + std::to_string(trial) +
                                 " pass " + std::to_string(2 - allowrecip);
        ASSERT_EQ(best[0], best[1]) << what;
        ASSERT_EQ(nsofar[0], nsofar[1]) << what;
        ASSERT_EQ(heaps[0]->key_comps, heaps[1]->key_comps) << what;
        ASSERT_EQ(heap_slots(heaps[0]), heap_slots(heaps[1])) << what;
        ASSERT_EQ(total[0], 0) << what;
        ASSERT_EQ(present[0], present[1]) << what;
        ASSERT_EQ(pending[0], pending[1]) << what;
        if (nsofar[0] <= ps.nsearch) break;  // the second pass runs only after a cut
      }
      for (int k = 0; k < 2; ++k) {
        bh_free(heaps[k]);
        for (int p : partition) present[k][p] = pending[k][p] = 0;
      }
    }
    reference::my_free(cd.get());
    ps = ScorerParams();
  }
}

// One pass leaves the heap's items and keys, the counters, the total and the marks as it found
// them, and counts its complete derivations.
TEST(Search, PassRestoresState) {
  struct Case {
    World world;
    std::vector<int> partition;
    int allowrecip;
    int nsearch;
    int best;
    int nsofar;
  } cases[] = {
      {{}, {}, 1, 10000, 0, 1},
      {mutual(), {1, 2}, 1, 10000, 21, 1},
      {mutual(), {1}, 1, 10000, 10, 1},
      // Under a budget of 0 the first complete derivation decides: among equal keys the heap's
      // root, the first inserted, is taken first.
      {tie(), {1, 2}, 1, 0, 5, 1},
      {tie(), {2, 1}, 1, 0, 7, 1},
      {mutual(), {1}, 0, 10000, 10, 1},
      {{{{1, {D{10, {2}}, D{1, {3}}}}, {2, {D{0, {}}}}, {3, {D{0, {}}}}}}, {1}, 1, 0, 10, 1},
  };
  for (const auto &c : cases) {
    auto cd = build(c.world);
    ps.nsearch = c.nsearch;
    ps.nsofar = 0;
    BinHeap *heap = bh_alloc(NCONCEPTS);
    std::vector<int> present(NCONCEPTS), pending(NCONCEPTS);
    for (int p : c.partition) {
      bh_insert(heap, p, cd->nder[p]);
      ++present[p];
      ++pending[p];
    }
    std::map<int, long> before;
    for (int i = 1; i <= heap->n; ++i) before[heap->items[i].item] = heap->items[i].key;
    int total = 0, best = BIGCOST;
    reference::scorepartition(static_cast<int>(c.partition.size()), heap, present.data(),
                              pending.data(), cd.get(), &total, &best, c.allowrecip, ps);
    EXPECT_EQ(best, c.best);
    EXPECT_EQ(ps.nsofar, c.nsofar);
    EXPECT_EQ(total, 0);
    std::map<int, long> after;
    for (int i = 1; i <= heap->n; ++i) after[heap->items[i].item] = heap->items[i].key;
    EXPECT_EQ(after, before);
    for (int i = 1; i <= heap->n; ++i) EXPECT_EQ(heap->pos[heap->items[i].item], i);
    for (int p = 0; p < 10; ++p) {
      int named = static_cast<int>(std::count(c.partition.begin(), c.partition.end(), p));
      EXPECT_EQ(present[p], named) << p;
      EXPECT_EQ(pending[p], named) << p;
      EXPECT_EQ(cd->recipmark[p], 0) << p;
    }
    bh_free(heap);
    reference::my_free(cd.get());
    ps = ScorerParams();
  }
}

// The worker's search state over the search tables against the recursive definition on
// random worlds: per pass the same best, the same count of complete derivations and the same
// heap slots afterwards, which decide the order of the second pass; after the line the state is
// empty again. Small worlds are searched to the end; on larger ones, with partitions of half
// the concepts, the heap grows past its small form and back, under smaller budgets.
TEST(Search, WorkerStateExploresInTheOrderOfTheRecursiveDefinition) {
  struct Size {
    int concepts, rounds, share, most_budget;
  };
  for (const Size size : {Size{9, 120, 3, 1000000}, Size{48, 16, 2, 300}}) {
    const int kConcepts = size.concepts;
    std::mt19937 rng(11);
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<int> present(kConcepts), pending(kConcepts);
    for (int round = 0; round < size.rounds; ++round) {
      auto cd = random_tables(rng, kConcepts, true);
      auto tables = reference::buildsearchtables(*cd);
      SearchState st(*tables, {0, true});
      for (int trial = 0; trial < 24; ++trial) {
        std::vector<int> partition;
        for (int c = 0; c < kConcepts; ++c) {
          if (below(size.share) == 0) partition.push_back(c);
        }
        std::shuffle(partition.begin(), partition.end(), rng);
        const int budgets[] = {-2, -1, 0, 1, 2, 3, 5, 8, 20, size.most_budget};
        ps.nsearch = budgets[below(10)];
        ps.rheuristic = below(2);
        st.limits = limits_of(ps);
        BinHeap *heap = bh_alloc(kConcepts);
        for (int p : partition) {
          bh_insert(heap, p, cd->nder[p]);
          ++present[p];
          ++pending[p];
          ASSERT_TRUE(st.add(p));
        }
        const int count = static_cast<int>(partition.size());
        int best[2] = {BIGCOST, BIGCOST}, total[2] = {0, 0};
        reference::ArenaTables arena{*cd};
        for (int allowrecip = 1; allowrecip >= 0; --allowrecip) {
          st.nsofar = 0;
          scorepartition(count, st, &total[0], &best[0], allowrecip);
          ps.nsofar = 0;
          Reference{heap, present.data(), pending.data(), arena, allowrecip, ps}.score(
              count, &total[1], &best[1]);
          const std::string what = std::to_string(kConcepts) + " concepts, round " +
                                   std::to_string(round) + " trial " + std::to_string(trial) +
                                   " pass " + std::to_string(2 - allowrecip);
          ASSERT_EQ(best[0], best[1]) << what;
          ASSERT_EQ(st.nsofar, ps.nsofar) << what;
          ASSERT_EQ(total[0], 0) << what;
          std::vector<std::pair<int, long>> slots;
          for (int i = 1; i <= st.heap().size(); ++i)
            slots.emplace_back(st.heap().slot(i).item, st.heap().slot(i).key);
          ASSERT_EQ(slots, heap_slots(heap)) << what;
          if (st.nsofar <= ps.nsearch) break;
        }
        st.clear(partition);
        ASSERT_EQ(st.heap().size(), 0);
        for (int c = 0; c < kConcepts; ++c) ASSERT_FALSE(st.present(c)) << c;
        bh_free(heap);
        for (int p : partition) present[p] = pending[p] = 0;
      }
      reference::my_free(cd.get());
      ps = ScorerParams();
    }
  }
}

// Whole lines through the worker, with its shortcut for hopeless concepts, against the driver's
// steps over the recursive definition on random worlds with many concepts without derivations.
TEST(Search, WorkerLinesMatchTheRecursiveDefinition) {
  constexpr int kConcepts = 10;
  std::mt19937 rng(23);
  auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<int> present(kConcepts), pending(kConcepts);
  for (int round = 0; round < 60; ++round) {
    auto cd = random_tables(rng, kConcepts, true);
    // The worker reads the limits of its search from ps once: each round has its own, and the
    // rounds go through every pair.
    const int budgets[] = {-1, 0, 2, 7, 1000000};
    ps.nsearch = budgets[round % 5];
    ps.rheuristic = round / 5 % 2;
    cd->search = reference::buildsearchtables(*cd);
    ComplexityWorker worker(*cd, "test", limits_of(ps));
    BinHeap *heap = bh_alloc(kConcepts);
    reference::ArenaTables arena{*cd};
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<int> partition;
      std::vector<int64_t> values;
      for (int c = 1; c < kConcepts; ++c) {
        if (below(3) == 0) partition.push_back(c);
      }
      std::shuffle(partition.begin(), partition.end(), rng);
      for (int p : partition) values.push_back(p);  // enumeration number k names concept k
      std::string out, err;
      pipeline::PartitionLine line;
      line.values = values;
      line.line = trial + 1;
      line.size = static_cast<long>(values.size());
      worker.scoreline(line, out, err);
      uint64_t complete = 0;
      bool second = false;
      const int best = reference::scoreplainly(
          partition, heap, present.data(), pending.data(), cd->nder, ps,
          [&](int count, int allowrecip, int *total, int *best) {
            Reference{heap, present.data(), pending.data(), arena, allowrecip, ps}.score(
                count, total, best);
          },
          &complete, &second);
      ASSERT_EQ(out, std::to_string(best) + " " + std::to_string(partition.size()) + "\n")
          << "round " << round << " trial " << trial;
      ASSERT_EQ(err, "");
    }
    bh_free(heap);
    reference::my_free(cd.get());
    ps = ScorerParams();
  }
}

// The concepts no complete derivation can contain, on small worlds.
TEST(Search, HopelessConcepts) {
  struct Case {
    const char *name;
    World world;
    std::vector<int> hopeless;  // among concepts 0..9
  } cases[] = {
      {"no derivations at all", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"a chain onto a concept without derivations",
       {{{1, {D{1, {2}}, D{2, {2}}}}, {2, {D{1, {3}}, D{1, {3, 3}}}}, {4, {D{0, {}}}}}},
       {0, 1, 2, 3, 5, 6, 7, 8, 9}},
      {"one derivation left is enough",
       {{{1, {D{1, {2}}, D{2, {4}}}}, {4, {D{0, {}}}}}},
       {0, 2, 3, 5, 6, 7, 8, 9}},
      {"both components must be possible",
       {{{1, {D{1, {4, 2}}}}, {4, {D{0, {}}}}}},
       {0, 1, 2, 3, 5, 6, 7, 8, 9}},
      // The search completes a cycle: 1 is derived from 2, and 2 from 1, which is present.
      {"a cycle is not hopeless", {{{1, {D{1, {2}}}}, {2, {D{1, {1}}}}}}, {0, 3, 4, 5, 6, 7, 8, 9}},
      {"a derivation naming its own concept", {{{1, {D{1, {1}}}}}}, {0, 2, 3, 4, 5, 6, 7, 8, 9}},
      // Each derived from the other through the reciprocal: the search cannot complete it, but
      // with the reciprocal rules left out it is a cycle.
      {"reciprocal rules left out", mutual(), {0, 3, 4, 5, 6, 7, 8, 9}},
      {"a chain onto a cycle",
       {{{5, {D{1, {6}}}}, {6, {D{1, {7}}}}, {7, {D{1, {6}}}}}},
       {0, 1, 2, 3, 4, 8, 9}},
  };
  for (const auto &c : cases) {
    auto cd = build(c.world);
    auto t = reference::buildsearchtables(*cd);
    std::vector<int> got;
    for (int k = 0; k < 10; ++k) {
      if (t->hopeless[static_cast<size_t>(k)]) got.push_back(k);
    }
    EXPECT_EQ(got, c.hopeless) << c.name;
    reference::my_free(cd.get());
  }
}

// On random worlds: the sweeps, the linear pass and both together mark the same concepts as the
// fixpoint computed naively, and for every marked concept the search of the partition of that
// concept alone reaches no complete derivation.
TEST(Search, HopelessConceptsOnRandomWorlds) {
  constexpr int kConcepts = 12;
  std::mt19937 rng(31);
  std::vector<int> present(kConcepts), pending(kConcepts);
  for (int round = 0; round < 60; ++round) {
    auto cd = random_tables(rng, kConcepts, true);
    auto t = reference::buildsearchtables(*cd);
    std::vector<uint8_t> naive(NCONCEPTS + 1, 0);
    for (int c = 0; c < NCONCEPTS; ++c) naive[static_cast<size_t>(c)] = cd->nder[c] <= 0;
    for (bool changed = true; changed;) {
      changed = false;
      for (int c = 0; c < kConcepts; ++c) {
        if (naive[static_cast<size_t>(c)]) continue;
        bool possible = false;
        for (int i = 0; i < cd->nder[c] && !possible; ++i) {
          const int n = cd->ncomp(c)[i];
          possible = (n < 1 || !naive[static_cast<size_t>(cd->comp1(c)[i])]) &&
                     (n < 2 || !naive[static_cast<size_t>(cd->comp2(c)[i])]);
        }
        if (!possible) naive[static_cast<size_t>(c)] = changed = true;
      }
    }
    for (int sweeps : {0, 1, 16}) ASSERT_EQ(hopelessconcepts(*t, sweeps), naive) << round;
    ps.nsearch = 1000000;
    reference::ArenaTables arena{*cd};
    BinHeap *heap = bh_alloc(kConcepts);
    for (int c = 0; c < kConcepts; ++c) {
      if (!naive[static_cast<size_t>(c)]) continue;
      uint64_t complete = 0;
      bool second = false;
      const int best = reference::scoreplainly(
          {c}, heap, present.data(), pending.data(), cd->nder, ps,
          [&](int count, int allowrecip, int *total, int *best) {
            Reference{heap, present.data(), pending.data(), arena, allowrecip, ps}.score(
                count, total, best);
          },
          &complete, &second);
      ASSERT_EQ(complete, 0u) << "round " << round << " concept " << c;
      ASSERT_EQ(best, BIGCOST);
    }
    bh_free(heap);
    reference::my_free(cd.get());
    ps = ScorerParams();
  }
}

// A chain of many concepts in shuffled index order takes one sweep per turn of its direction:
// beyond the sweeps allowed the linear pass finishes the work with the same result.
TEST(Search, HopelessChainInShuffledOrder) {
  constexpr int kLength = 300;
  std::vector<int> order(kLength);
  for (int k = 0; k < kLength; ++k) order[static_cast<size_t>(k)] = k + 1;
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  World w;
  for (int k = 0; k + 1 < kLength; ++k)
    w.concepts[order[static_cast<size_t>(k)]] = {D{1, {order[static_cast<size_t>(k) + 1]}}};
  auto cd = build(w);
  auto t = reference::buildsearchtables(*cd);
  for (int sweeps : {0, 2, 16, 1000}) {
    const std::vector<uint8_t> h = hopelessconcepts(*t, sweeps);
    EXPECT_EQ(std::count(h.begin(), h.end(), 1), NCONCEPTS) << sweeps;
  }
  reference::my_free(cd.get());
}

// The records as the loader writes them, finished in place (on one thread, and on several, each
// finishing a part of the concepts), are the tables packed from the per-derivation arrays:
// order (cheapest first, ties by index), components, reciprocal marks and `at`, for concepts of
// 1 to 40 derivations, many complexities equal, the extremes included, a small concept at the
// very end of the records and at the ends of the parts.
TEST(Search, FinishedRecordsAreThePackedTables) {
  std::mt19937 rng(7);
  auto random_world = [&rng](int concepts, int last) {
    World w;
    for (int c = 0; c < concepts; ++c) {
      const int nd =
          c == concepts - 1 ? last : static_cast<int>(rng() % 41) - (c % 5 == 0 ? 0 : 20);
      if (nd <= 0) continue;
      std::vector<D> &ders = w.concepts[c];
      const int spread = 1 + static_cast<int>(rng() % 6);
      for (int i = 0; i < nd; ++i) {
        const int pick = static_cast<int>(rng() % 10);
        const int cx = pick == 0   ? INT32_MIN
                       : pick == 1 ? INT32_MAX
                                   : static_cast<int>(rng() % spread) - 2;
        std::vector<int> comps(rng() % 3);
        for (int &m : comps) m = static_cast<int>(rng() % 4);  // 0 and the reciprocal often
        ders.push_back(D{cx, comps});
      }
      if (rng() % 2) w.recips.push_back({c, static_cast<int>(rng() % 4)});
    }
    return w;
  };
  struct Case {
    int rounds, concepts, threads;
  } cases[] = {{64, 40, 1}, {1, 60000, 1}, {1, 60000, 3}, {1, 60000, 16}};
  for (const Case &k : cases) {
    for (int round = 0; round < k.rounds; ++round) {
      const World w = random_world(k.concepts, 1 + round % 8);
      auto cd = build(w);
      auto packed = reference::buildsearchtables(*cd);
      auto t = allocatesearchtables(cd->nder);
      for (const auto &[c, ders] : w.concepts) {
        for (size_t i = 0; i < ders.size(); ++i) {
          SearchTables::Derivation &r = t->derivations[t->concepts[c].first + i];
          const std::vector<int> &m = ders[i].comps;
          r.cx = ders[i].cx;
          r.m1 = m.size() >= 1 ? m[0] + 1 : 0;
          r.m2 = m.size() >= 2 ? m[1] + 1 : 0;
        }
      }
      finishsearchtables(*t, cd->recip, k.threads);
      const std::string what = std::to_string(k.concepts) + " concepts on " +
                               std::to_string(k.threads) + " threads, round " +
                               std::to_string(round);
      ASSERT_EQ(t->nderivations, packed->nderivations) << what;
      for (size_t j = 0; j < t->nderivations; ++j) {
        const SearchTables::Derivation &a = t->derivations[j], &b = packed->derivations[j];
        ASSERT_EQ(std::tie(a.cx, a.m1, a.m2, a.at), std::tie(b.cx, b.m1, b.m2, b.at))
            << what << ", record " << j;
      }
      reference::my_free(cd.get());
    }
  }
}

}  // namespace
