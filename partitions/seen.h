// A set of partitions, each given by its category numbers in ascending order, with a number kept
// for each (the line it came from). Memory grows with the partitions held: their numbers, one
// after the other, and a table of 16 bytes a slot at most half full.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace partitions {

class Seen {
 public:
  // Adds the partition with its tag unless it is held already. Returns the tag of the one
  // held (the new tag when it was not).
  int64_t insert(std::span<const uint32_t> numbers, int64_t tag) {
    return insert(numbers, hash_of(numbers), tag);
  }
  // The same with the partition's hash_of, worked out beforehand (on another thread).
  int64_t insert(std::span<const uint32_t> numbers, uint64_t hash, int64_t tag);
  // Asks for the memory that an insert of this hash reads first.
  void prefetch(uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }
  static uint64_t hash_of(std::span<const uint32_t> numbers);
  // The tag of the partition, or nothing when it is not held.
  std::optional<int64_t> find(std::span<const uint32_t> numbers) const;
  // Whether it is held.
  bool contains(std::span<const uint32_t> numbers) const { return find(numbers).has_value(); }
  size_t size() const { return count_; }
  // Room for this many partitions of about this many numbers each, taken at once instead of
  // by doubling.
  void reserve(size_t partitions, size_t numbers);

 private:
  struct Slot {
    uint64_t at = 0;  // 0: empty; otherwise 1 + the offset of its entry in pool_
    uint64_t hash = 0;
  };
  bool same(uint64_t at, std::span<const uint32_t> numbers) const;
  size_t probe(std::span<const uint32_t> numbers, uint64_t hash) const;
  void grow();

  // Entry: the count, the tag in two words, then the numbers.
  std::vector<uint32_t> pool_;
  std::vector<Slot> slots_;
  size_t count_ = 0;
};

}  // namespace partitions
