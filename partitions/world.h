// The items and categories that partitions are made of: the items 1..n of the need file and the
// categories of the compex file (category c is its line c), each category a set of items held
// in two 64-bit words, and the categories indexed by their lowest item so that the categories
// that can cover an item are found without looking at all of them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace partitions {

// Items that fit into a set: two 64-bit words.
inline constexpr int kMaxItems = 128;

// A set of items 1..kMaxItems; item i is bit i - 1.
struct Items {
  uint64_t w[2] = {0, 0};

  void add(int item) { w[(item - 1) >> 6] |= uint64_t{1} << ((item - 1) & 63); }
  bool has(int item) const { return (w[(item - 1) >> 6] >> ((item - 1) & 63)) & 1; }
  bool empty() const { return (w[0] | w[1]) == 0; }
  bool meets(const Items &o) const { return ((w[0] & o.w[0]) | (w[1] & o.w[1])) != 0; }
  int count() const { return ones(w[0]) + ones(w[1]); }
  // The lowest item, 0 for the empty set.
  int lowest() const {
    if (w[0]) return std::countr_zero(w[0]) + 1;
    if (w[1]) return std::countr_zero(w[1]) + 65;
    return 0;
  }
  Items &operator|=(const Items &o) {
    w[0] |= o.w[0];
    w[1] |= o.w[1];
    return *this;
  }
  // The items of this set that are not in o.
  Items without(const Items &o) const { return {{w[0] & ~o.w[0], w[1] & ~o.w[1]}}; }
  friend bool operator==(const Items &, const Items &) = default;
  // The items, ascending.
  std::vector<int> list() const;
  // Calls f(item) for every item, ascending, without taking memory.
  template <class F>
  void for_each(F &&f) const {
    for (int k = 0; k < 2; ++k) {
      for (uint64_t b = w[k]; b; b &= b - 1) f(k * 64 + std::countr_zero(b) + 1);
    }
  }

 private:
  // The bits set, counted in the word itself: without a machine instruction for it (as in the
  // baseline x86-64), std::popcount is a library call.
  static int ones(uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
  }
};

// What keeps a category out of every partition.
enum class Flaw : uint8_t {
  kNone,
  kEmpty,     // its line lists no item
  kOutside,   // it lists a number that is not one of the items
  kRepeated,  // it lists an item twice
};

struct World {
  int nitems = 0;
  Items all;                 // items 1..nitems
  std::string compex_label;  // "compexfile <name>", as messages name the file

  // By category number c (1..ncategories(); entry 0 unused): its items, their count, its flaw
  // and the number the flaw is about (the item outside or repeated).
  std::vector<Items> items{Items{}};
  std::vector<uint8_t> size{0};
  std::vector<Flaw> flaw{Flaw::kNone};
  std::vector<int64_t> flaw_item{0};
  int largest = 0;  // items of the largest category without flaw

  long ncategories() const { return static_cast<long>(items.size()) - 1; }
  bool hascategory(int64_t c) const { return c >= 1 && c <= ncategories(); }

  // The categories without flaw whose lowest item is i, ascending.
  std::span<const uint32_t> with_lowest(int i) const {
    return {by_number_.data() + number_first_[i], by_number_.data() + number_first_[i + 1]};
  }
  // The categories without flaw that hold item i, ascending.
  std::span<const uint32_t> holding(int i) const {
    return {by_item_.data() + item_first_[i], by_item_.data() + item_first_[i + 1]};
  }
  // The same categories with lo..hi items (1 <= lo), by size and then number: where they
  // begin and end in sized_items() and sized_numbers().
  std::pair<size_t, size_t> with_lowest(int i, int lo, int hi) const {
    lo = std::max(lo, 1);
    hi = std::min(hi, largest);
    if (lo > hi) return {0, 0};
    const size_t row = static_cast<size_t>(i) * static_cast<size_t>(largest + 2);
    return {size_first_[row + static_cast<size_t>(lo)],
            size_first_[row + static_cast<size_t>(hi) + 1]};
  }
  // The categories in the order by lowest item, size and number: their items (what a draw
  // reads, 16 bytes each) and their numbers.
  const std::vector<Items> &sized_items() const { return by_size_items_; }
  const std::vector<uint32_t> &sized_numbers() const { return by_size_; }

  // Builds the indexes from items, size and flaw.
  void index();

 private:
  std::vector<uint32_t> by_number_, by_size_, by_item_;
  std::vector<size_t> item_first_;
  std::vector<Items> by_size_items_;  // [i] .. [i + 1]: holding item i in by_item_
  std::vector<size_t> number_first_;  // [i] .. [i + 1]: of lowest item i in by_number_
  // [i * (largest + 2) + s]: the first of lowest item i and size s or more in by_size_.
  std::vector<size_t> size_first_;
};

// Loads the items (one for each value of the need file, read as scorecost reads it) and the
// categories (one for each line of the compex file, its members the tokens other than 0) from the
// files of these names ("-": standard input; gzip is read as the text it holds). Returns the
// message of a failure (with its line end), or an empty text.
std::string load_world(const std::string &needfile, const std::string &compexfile, World &w);

}  // namespace partitions
