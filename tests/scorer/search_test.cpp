// The derivation search and the main loop on small hand-made worlds.
#include "search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "driver.h"
#include "temp_file.h"
#include "world.h"

namespace {

// Result lines of the main loop for the partition lines, with the given budget and heuristic.
std::string score(const World &w, const std::string &lines, int nsearch = 10000,
                  int rheuristic = 1) {
  auto cd = build(w);
  ps.nsearch = nsearch;
  ps.rheuristic = rheuristic;
  TempFile in(lines), out;
  testing::internal::CaptureStderr();
  scorepartitionfile(in.fp, "test", out.fp, cd.get());
  testing::internal::GetCapturedStderr();
  my_free(cd.get());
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
       "3 0 5 x\n",
       "3 2\n"},
      {"first token beginning with A ends the run", {{{3, {D{1, {}}}}}}, "3\n  Abc\n3\n", "1 1\n"},
      {"a later A token is skipped", {{{3, {D{1, {}}}}}}, "3 A\n", "1 1\n"},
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

TEST(Search, LongLineIsScoredInPieces) {
  World w{{{1, {D{1, {}}}}}};
  std::string line;
  while (line.size() < 900) line += "0 ";
  line += "1\n";  // the 1 falls into the second piece
  EXPECT_EQ(score(w, line), "0 0\n1 1\n");
}

// A chain of 200,000 concepts, each needing the next: the path is as deep as the chain.
TEST(Search, DeepChainDoesNotOverflow) {
  constexpr int kDepth = 200000;
  World w;
  for (int c = 1; c < kDepth; ++c) w.concepts[c] = {D{1, {c + 1}}};
  w.concepts[kDepth] = {D{1, {}}};
  EXPECT_EQ(score(w, "1\n"), "200000 1\n");
}

// The search as its recursive definition reads, one call per level, for comparison.
struct Reference {
  BinHeap *heap;
  int *present;
  int *pending;
  ComponentData *cd;
  int allowrecip;

  bool from_recip(int c, int i) const {
    return cd->ncomp(c)[i] == 1 && cd->comp1(c)[i] == cd->recip[c];
  }

  bool ready(int c, int i) const {
    const int n = cd->ncomp(c)[i];
    if (n <= 0) return true;
    if (present[cd->comp1(c)[i]] <= 0) return false;
    if (n >= 2 && present[cd->comp2(c)[i]] <= 0) return false;
    if (from_recip(c, i)) {
      const int r = cd->comp1(c)[i];
      if (!allowrecip || cd->recipmark[r] == 1) return false;
      if (pending[r] > 0 && ps.rheuristic == 0) return false;
    }
    return true;
  }

  void score(int npending, int *total, int *best) {
    if (ps.nsofar > ps.nsearch) return;
    if (npending <= 0) {
      ++ps.nsofar;
      if (*total < *best) *best = *total;
      return;
    }
    long key;
    const int c = bh_min(heap, &key);
    bh_delete(heap, c);
    --pending[c];
    int remaining = npending - 1;
    int pick = -1, lowest = BIGCOST;
    for (int i = 0; i < key; ++i) {
      if (ready(c, i) && cd->cx(c)[i] < lowest) {
        lowest = cd->cx(c)[i];
        pick = i;
      }
    }
    const int first = pick >= 0 ? pick : 0, last = pick >= 0 ? pick + 1 : static_cast<int>(key);
    for (int i = first; i < last; ++i) {
      bool marked = false;
      if (from_recip(c, i)) {
        if (!allowrecip || cd->recipmark[cd->comp1(c)[i]] == 1) continue;
        cd->recipmark[c] = 1;
        marked = true;
      }
      *total += cd->cx(c)[i];
      const int n = cd->ncomp(c)[i];
      const int comps[2] = {cd->comp1(c)[i], cd->comp2(c)[i]};
      for (int s = 0; s < n && s < 2; ++s) {
        if (present[comps[s]]++ == 0) {
          bh_insert(heap, comps[s], cd->nder[comps[s]]);
          ++pending[comps[s]];
          ++remaining;
        }
      }
      score(remaining, total, best);
      for (int s = 0; s < n && s < 2; ++s) {
        if (--present[comps[s]] == 0) {
          bh_delete(heap, comps[s]);
          --pending[comps[s]];
          --remaining;
        }
      }
      *total -= cd->cx(c)[i];
      if (marked) cd->recipmark[c] = 0;
    }
    bh_insert(heap, c, key);
    ++pending[c];
  }
};

// Slots 1..n of a heap as (item, key) pairs.
std::vector<std::pair<int, long>> heap_slots(const BinHeap *h) {
  std::vector<std::pair<int, long>> s;
  for (int i = 1; i <= h->n; ++i) s.emplace_back(h->items[i].item, h->items[i].key);
  return s;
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
    World w;
    int recip[kConcepts] = {};
    for (int c = 0; c < kConcepts; ++c) recip[c] = below(2) ? below(kConcepts) : 0;
    const int a = below(kConcepts), b = below(kConcepts);
    recip[a] = b;  // often a mutual pair
    if (below(2)) recip[b] = a;
    for (int c = 0; c < kConcepts; ++c) w.recips.push_back({c, recip[c]});
    for (int c = 0; c < kConcepts; ++c) {
      std::vector<Derivation> ders(static_cast<size_t>(below(4)));
      for (Derivation &d : ders) {
        d.cx = below(5) == 0 ? BIGCOST - below(3) : below(10);
        const int kind = below(6);
        if (kind == 0) {
          d.comps = {recip[c]};  // from the reciprocal
        } else {
          for (int s = 0; s < kind % 3; ++s) d.comps.push_back(below(kConcepts));
        }
      }
      if (!ders.empty()) w.concepts[c] = ders;
    }
    auto cd = build(w);
    for (int c = 0; c < kConcepts; ++c) {
      for (int i = 0; i < cd->nder[c]; ++i) {
        if (cd->ncomp(c)[i] == 0 && below(4) == 0) cd->ncomp(c)[i] = -1;
      }
    }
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
        scorepartition(count, heaps[0], present[0].data(), pending[0].data(), cd.get(), &total[0],
                       &best[0], allowrecip);
        nsofar[0] = ps.nsofar;
        ps.nsofar = 0;
        Reference{heaps[1], present[1].data(), pending[1].data(), cd.get(), allowrecip}.score(
            count, &total[1], &best[1]);
        nsofar[1] = ps.nsofar;
        const std::string what = "round " + std::to_string(round) + " trial " +
                                 std::to_string(trial) + " pass " + std::to_string(2 - allowrecip);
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
    my_free(cd.get());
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
    scorepartition(static_cast<int>(c.partition.size()), heap, present.data(), pending.data(),
                   cd.get(), &total, &best, c.allowrecip);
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
    my_free(cd.get());
    ps = ScorerParams();
  }
}

}  // namespace
