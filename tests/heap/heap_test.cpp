// The indexed binary heap: exact slot order and comparison counts of operation sequences, and a
// model-based random test of its invariants.
#include "heap/heap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "heap/searchheap.h"

namespace {

// Applies operations written as words: "i<item>:<key>" insert, "d<item>" delete,
// "k<item>:<key>" decrease key, "m" delete minimum through the operations table,
// "s<slot>:<count>" sift down.
void apply(BinHeap *h, const std::string &ops) {
  std::istringstream in(ops);
  std::string w;
  while (in >> w) {
    int a = 0;
    long b = 0;
    char colon;
    std::istringstream arg(w.substr(1));
    arg >> a;
    if (arg >> colon) arg >> b;
    switch (w[0]) {
      case 'i':
        bh_insert(h, a, b);
        break;
      case 'd':
        bh_delete(h, a);
        break;
      case 'k':
        bh_decrease_key(h, a, b);
        break;
      case 'm':
        BHEAP_info.delete_min(h);
        break;
      case 's':
        bh_siftup(h, a, static_cast<int>(b));
        break;
      default:
        FAIL() << "bad operation " << w;
    }
  }
}

// Slots 1..n as "item(key)" words.
std::string slots(const BinHeap *h) {
  std::string s;
  for (int i = 1; i <= h->n; ++i) {
    if (!s.empty()) s += ' ';
    s += std::to_string(h->items[i].item) + "(" + std::to_string(h->items[i].key) + ")";
  }
  return s;
}

// Both invariants: heap order and the position index.
void expect_invariants(const BinHeap *h) {
  for (int i = 2; i <= h->n; ++i) ASSERT_GE(h->items[i].key, h->items[i / 2].key) << "slot " << i;
  for (int i = 1; i <= h->n; ++i) ASSERT_EQ(h->pos[h->items[i].item], i) << "slot " << i;
}

TEST(Heap, OperationSequences) {
  struct Case {
    const char *name;
    const char *ops;
    const char *want;  // slots 1..n afterwards
    int comps;         // key comparisons counted
    bool ordered = true;
  } cases[] = {
      {"insert into empty counts nothing", "i4:5", "4(5)", 0},
      {"equal key stays below its equal", "i7:3 i9:3", "7(3) 9(3)", 1},
      {"third insert compares with slot 1", "i1:5 i2:6 i3:7", "1(5) 2(6) 3(7)", 2},
      {"smaller key rises to the root", "i1:5 i2:6 i3:1", "3(1) 2(6) 1(5)", 2},
      {"rise over two levels", "i1:1 i2:5 i3:6 i4:2", "1(1) 4(2) 3(6) 2(5)", 4},
      {"delete of the only item", "i4:1 d4", "", 0},
      {"delete of the last slot", "i1:5 i2:6 i3:7 d3", "1(5) 2(6)", 2},
      // The root goes; the last entry 3(7) fills slot 1 and sinks: children 6 and 6, the left
      // one is taken.
      {"delete root, tie takes the left child", "i1:5 i2:6 i4:6 i3:7 d1", "2(6) 3(7) 4(6)", 5},
      // A child equal to the moving key stops the descent.
      {"equal child stops the descent", "i1:1 i2:5 i3:5 i4:5 d1", "4(5) 2(5) 3(5)", 5},
      // Slot 4 goes; the last entry 6(3) is smaller than 11 and rises above 10 to slot 2.
      {"replacement smaller than the deleted key rises", "i1:1 i2:10 i3:2 i4:11 i5:12 i6:3 d4",
       "1(1) 6(3) 3(2) 2(10) 5(12)", 8},
      // Slot 2 goes; the last entry 5(12) is larger than 10 and sinks below 11.
      {"replacement larger than the deleted key sinks", "i1:1 i2:10 i3:2 i4:11 i5:12 d2",
       "1(1) 4(11) 3(2) 5(12)", 5},
      {"decrease key moves up", "i1:1 i2:5 i3:6 i4:7 k4:0", "4(0) 1(1) 3(6) 2(5)", 5},
      {"decrease to an equal key stays", "i1:1 i2:5 i3:6 k3:1", "1(1) 2(5) 3(1)", 3},
      {"raising a key stores it in place", "i1:1 i2:5 i3:6 k1:9", "1(9) 2(5) 3(6)", 2, false},
      {"delete minimum through the table", "i1:3 i2:1 i3:2 m", "3(2) 1(3)", 3},
  };
  for (const auto &c : cases) {
    BinHeap *h = bh_alloc(16);
    apply(h, c.ops);
    EXPECT_EQ(slots(h), c.want) << c.name;
    EXPECT_EQ(h->key_comps, c.comps) << c.name;
    if (c.ordered) expect_invariants(h);
    bh_free(h);
  }
}

TEST(Heap, SiftDownWithinCount) {
  BinHeap *h = bh_alloc(8);
  apply(h, "i1:1 i2:2 i3:3 i4:4");
  h->items[1].key = 9;  // broken root, repaired by bh_siftup
  bh_siftup(h, 1, h->n);
  EXPECT_EQ(slots(h), "2(2) 4(4) 3(3) 1(9)");
  EXPECT_EQ(h->key_comps, 3 + 1);
  // A slot without a child within the count keeps its entry.
  h->items[2].key = 50;
  bh_siftup(h, 2, 3);
  EXPECT_EQ(slots(h), "2(2) 4(50) 3(3) 1(9)");
  EXPECT_EQ(h->pos[4], 2);
  bh_free(h);
}

TEST(Heap, ComparisonCountWrapsAround) {
  BinHeap *h = bh_alloc(4);
  h->key_comps = 2147483647;
  apply(h, "i1:5 i2:6");
  EXPECT_EQ(h->key_comps, -2147483647 - 1);
  bh_free(h);
}

TEST(Heap, MinChangesNothing) {
  BinHeap *h = bh_alloc(4);
  apply(h, "i2:5 i3:4");
  int comps = h->key_comps;
  long key = 0;
  EXPECT_EQ(bh_min(h, &key), 3);
  EXPECT_EQ(key, 4);
  EXPECT_EQ(h->key_comps, comps);
  EXPECT_EQ(slots(h), "3(4) 2(5)");
  bh_free(h);
}

TEST(Heap, TableSlotsAndNamesakes) {
  BinHeap *h = BHEAP_info.alloc(5);
  BHEAP_info.insert(h, 4, 8);
  BHEAP_info.insert(h, 0, 2);
  BHEAP_info.insert(h, 3, 5);
  BHEAP_info.decrease_key(h, 3, 1);
  EXPECT_EQ(BHEAP_info.n(h), 3);
  EXPECT_EQ(BHEAP_info.key_comps(h), h->key_comps);
  EXPECT_EQ(BHEAP_info.delete_min(h), 3);
  EXPECT_EQ(BHEAP_info.delete_min(h), 0);
  EXPECT_EQ(BHEAP_info.delete_min(h), 4);
  EXPECT_EQ(BHEAP_info.n(h), 0);
  BHEAP_info.free(h);
}

// Same random operations on the heap and on a plain model; after every step the heap must
// hold the model's items and keys, have a minimum of the model's minimum key, and keep both
// invariants.
TEST(Heap, MatchesModelUnderRandomOperations) {
  constexpr int kCap = 64;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    BinHeap *h = bh_alloc(kCap);
    std::map<int, long> model;
    for (int step = 0; step < 2000; ++step) {
      int item = static_cast<int>(rng() % kCap);
      long key = static_cast<long>(rng() % 8);  // small keys: many ties
      int op = static_cast<int>(rng() % 4);
      auto it = model.find(item);
      if (it == model.end()) {
        if (op != 3) {
          bh_insert(h, item, key);
          model[item] = key;
        }
      } else if (op == 0 || op == 1) {
        bh_delete(h, item);
        model.erase(it);
      } else if (op == 2) {
        long lower = key < it->second ? key : it->second;
        bh_decrease_key(h, item, lower);
        it->second = lower;
      } else if (!model.empty()) {
        long mkey = 0;
        int m = bh_min(h, &mkey);
        EXPECT_EQ(BHEAP_info.delete_min(h), m);
        ASSERT_EQ(model.at(m), mkey);
        model.erase(m);
      }
      ASSERT_EQ(h->n, static_cast<int>(model.size())) << "seed " << seed << " step " << step;
      std::map<int, long> held;
      for (int i = 1; i <= h->n; ++i) held[h->items[i].item] = h->items[i].key;
      ASSERT_EQ(held, model) << "seed " << seed << " step " << step;
      expect_invariants(h);
      if (h->n > 0) {
        long least = model.begin()->second;
        for (const auto &[i, k] : model) least = k < least ? k : least;
        ASSERT_EQ(h->items[1].key, least);
      }
    }
    bh_free(h);
  }
}

// The search's heap against the counting one under the same random inserts, deletes and
// deletions of the minimum, with many ties: after every step the same entries in the same slots,
// and its index 0 for every item outside the heap, nonzero for those in it, and their slots
// while the heap holds more than its small form; phases of growth and shrinking take the size
// across the whole range, so the heap changes between its forms again and again.
template <int kSmall>
void search_heap_against_counting_heap() {
  constexpr int kCap = 48;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    BinHeap *h = bh_alloc(kCap);
    std::vector<int32_t> index(kCap, 0);
    auto at = [&index](int item) -> int32_t & { return index[static_cast<size_t>(item)]; };
    SearchHeap<decltype(at), kSmall> s(kCap, at);
    for (int step = 0; step < 3000; ++step) {
      const int item = static_cast<int>(rng() % kCap);
      const int key = static_cast<int>(rng() % 6) - 1;
      const int op = static_cast<int>(rng() % 3);
      const bool grow = (step / 200) % 2 == 0;
      if (index[static_cast<size_t>(item)] == 0 && op != 2 && (grow || op == 0)) {
        bh_insert(h, item, key);
        s.insert(item, key);
      } else if (index[static_cast<size_t>(item)] != 0 && op != 2 && (!grow || op == 0)) {
        bh_delete(h, item);
        s.erase(item);
      } else if (h->n > 0) {
        long key_of_min;
        const int m = bh_min(h, &key_of_min);
        ASSERT_EQ(s.min_item(), m);
        ASSERT_EQ(s.min_key(), key_of_min);
        bh_delete(h, m);
        s.pop();
      }
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      ASSERT_EQ(s.size(), h->n) << where;
      std::vector<bool> in(kCap, false);
      for (int i = 1; i <= h->n; ++i) {
        ASSERT_EQ(s.slot(i).item, h->items[i].item) << where;
        ASSERT_EQ(s.slot(i).key, h->items[i].key) << where;
        const size_t it = static_cast<size_t>(h->items[i].item);
        in[it] = true;
        if (h->n > kSmall) {
          ASSERT_EQ(index[it], i) << where << " item " << it;
        }
      }
      for (size_t it = 0; it < kCap; ++it)
        ASSERT_EQ(index[it] != 0, in[it]) << where << " item " << it;
    }
    bh_free(h);
  }
}

TEST(Heap, SearchHeapKeepsTheSlotsOfTheCountingHeap) {
  search_heap_against_counting_heap<SearchHeap<int32_t &(*)(int)>::small_size()>();
  search_heap_against_counting_heap<0>();  // the index kept always
  search_heap_against_counting_heap<1>();
  search_heap_against_counting_heap<5>();
  search_heap_against_counting_heap<48>();  // never, with 48 items
}

TEST(HeapDeathTest, BrokenPreconditionsAreReported) {
  struct Case {
    const char *ops;
    const char *message;
  } cases[] = {
      {"i0:1 i1:2 i2:3 i3:4 i0:0", "heap: insert into a full heap"},
      {"i7:1", "heap: insert of an item outside the capacity"},
      {"i1:1 i1:2", "heap: insert of an item already in the heap"},
      {"i1:1 d2", "heap: delete of an item not in the heap"},
      {"i1:1 d1 d1", "heap: delete of an item not in the heap"},
      {"m", "heap: minimum of an empty heap"},
  };
  for (const auto &c : cases) {
    EXPECT_EXIT(
        {
          BinHeap *h = bh_alloc(4);
          apply(h, c.ops);
        },
        testing::ExitedWithCode(1), c.message)
        << c.ops;
  }
}

}  // namespace
