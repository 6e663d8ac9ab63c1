/*
 * Holds the partitions in an open-addressed hash table whose slots point into one shared pool of
 * 32-bit words. Both insert and find go through probe, which stops at the slot of an equal
 * partition or at the first empty one; at tells the two apart. Slots keep offsets, not pointers,
 * so they stay valid when the pool moves.
 */
#include "partitions/seen.h"

#include <algorithm>

#include "partitions/random.h"

namespace partitions {

uint64_t Seen::hash_of(std::span<const uint32_t> numbers) {
  // Two numbers a step, each step a multiplication; mixed well once at the end.
  uint64_t h = numbers.size();
  size_t i = 0;
  for (; i + 1 < numbers.size(); i += 2) {
    h = (h ^ (uint64_t{numbers[i]} << 32 | numbers[i + 1])) * 0x9e3779b97f4a7c15ULL;
    h ^= h >> 29;
  }
  if (i < numbers.size()) h = (h ^ numbers[i]) * 0x9e3779b97f4a7c15ULL;
  return splitmix64(h);
}

bool Seen::same(uint64_t at, std::span<const uint32_t> numbers) const {
  const uint32_t *e = pool_.data() + at;
  return e[0] == numbers.size() && std::equal(numbers.begin(), numbers.end(), e + 3);
}

size_t Seen::probe(std::span<const uint32_t> numbers, uint64_t hash) const {
  // The table size is a power of two, so the mask wraps the walk: after slot 1023 of 1024 comes 0.
  // For a partition not held, the loop ends only at an empty slot.
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot &s = slots_[i];
    if (s.at == 0 || (s.hash == hash && same(s.at - 1, numbers))) return i;
  }
}

void Seen::reserve(size_t partitions, size_t numbers) {
  pool_.reserve(pool_.size() + partitions * (numbers + 3));
  size_t want = 1024;
  while (want < 2 * (count_ + partitions)) want *= 2;
  while (slots_.size() < want) grow();
}

void Seen::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot &s : old) {
    if (s.at == 0) continue;
    // The stored hash places the slot without reading its numbers, and entries are distinct, so
    // nothing is compared.
    size_t i = s.hash & mask;
    while (slots_[i].at != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

int64_t Seen::insert(std::span<const uint32_t> numbers, uint64_t hash, int64_t tag) {
  // Growing must come before probe, since it would invalidate the reference s. With 1024 slots,
  // the 513th partition gives 2 * 513 = 1026 and doubles the table.
  if (2 * (count_ + 1) > slots_.size()) grow();
  Slot &s = slots_[probe(numbers, hash)];
  if (s.at != 0) {
    const uint32_t *e = pool_.data() + s.at - 1;
    return static_cast<int64_t>((uint64_t{e[1]} << 32) | e[2]);
  }
  s.at = pool_.size() + 1;
  s.hash = hash;
  pool_.push_back(static_cast<uint32_t>(numbers.size()));
  pool_.push_back(static_cast<uint32_t>(static_cast<uint64_t>(tag) >> 32));
  pool_.push_back(static_cast<uint32_t>(static_cast<uint64_t>(tag)));
  pool_.insert(pool_.end(), numbers.begin(), numbers.end());
  ++count_;
  return tag;
}

std::optional<int64_t> Seen::find(std::span<const uint32_t> numbers) const {
  if (slots_.empty()) return std::nullopt;
  const Slot &s = slots_[probe(numbers, hash_of(numbers))];
  if (s.at == 0) return std::nullopt;
  const uint32_t *e = pool_.data() + s.at - 1;
  return static_cast<int64_t>((uint64_t{e[1]} << 32) | e[2]);
}

}  // namespace partitions
