#include "scorer/searchtables.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <thread>

#include "load/tableload.h"
#include "text/messages.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace scorer {

namespace {

using D = SearchTables::Derivation;

// A derivation is still possible while it names no hopeless concept (kAlways never is).
inline bool possible(const D &d, const uint8_t *hopeless) {
  return !hopeless[d.m1] && !hopeless[d.m2 & SearchTables::kIndexMask];
}

// Marks, sweeping over the concepts alternately up and down, every concept none of whose
// derivations is possible, until a sweep marks none; false when max_sweeps were not enough.
// Where components mostly point one way, two sweeps settle it, each reading little more than
// the first derivation of every concept.
bool sweep(const SearchTables &t, std::vector<uint8_t> &hopeless, int max_sweeps) {
  for (int s = 0; s < max_sweeps; ++s) {
    bool changed = false;
    for (int k = 0; k < NCONCEPTS; ++k) {
      const int c = s % 2 == 0 ? k : NCONCEPTS - 1 - k;
      if (hopeless[static_cast<size_t>(c)]) continue;
      const D *d = &t.derivations[t.concepts[c].first], *e = d + t.concepts[c].nder;
      while (d < e && !possible(*d, hopeless.data())) ++d;
      if (d == e) {
        hopeless[static_cast<size_t>(c)] = 1;
        changed = true;
      }
    }
    if (!changed) return true;
  }
  return false;
}

// The same fixpoint in time linear in the derivations, from the concepts marked so far: for
// every concept the derivations that name it, and for every concept the number of its
// derivations still possible; a concept whose number drops to 0 is marked and passed on.
void propagate(const SearchTables &t, std::vector<uint8_t> &hopeless) {
  const size_t nd = t.nderivations;
  auto components = [&](const D &d, auto &&visit) {
    const int m1 = d.m1, m2 = d.m2 & SearchTables::kIndexMask;
    if (m1 == SearchTables::kAlways) return;
    visit(m1);
    if (m2 != m1) visit(m2);
  };
  std::vector<uint32_t> start(static_cast<size_t>(NCONCEPTS) + 1, 0);
  for (size_t j = 0; j < nd; ++j)
    components(t.derivations[j], [&](int m) { ++start[static_cast<size_t>(m)]; });
  uint32_t sum = 0;
  for (uint32_t &s : start) {
    const uint32_t n = s;
    s = sum;
    sum += n;
  }
  std::vector<uint32_t> naming(sum);
  {
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t j = 0; j < nd; ++j) {
      components(t.derivations[j],
                 [&](int m) { naming[fill[static_cast<size_t>(m)]++] = static_cast<uint32_t>(j); });
    }
  }
  // The concept whose derivations hold derivation j: the last one that starts at or before j.
  std::vector<uint32_t> firsts(NCONCEPTS);
  for (int c = 0; c < NCONCEPTS; ++c) firsts[static_cast<size_t>(c)] = t.concepts[c].first;
  auto owner = [&](uint32_t j) {
    return static_cast<int>(std::upper_bound(firsts.begin(), firsts.end(), j) - firsts.begin()) - 1;
  };

  std::vector<bool> dead(nd);
  std::vector<int32_t> alive(NCONCEPTS, 0);
  std::vector<int> queue;
  for (int c = 0; c < NCONCEPTS; ++c) {
    const uint32_t first = t.concepts[c].first;
    for (uint32_t j = first; j < first + static_cast<uint32_t>(t.concepts[c].nder); ++j) {
      if (possible(t.derivations[j], hopeless.data()))
        ++alive[static_cast<size_t>(c)];
      else
        dead[j] = true;
    }
    if (alive[static_cast<size_t>(c)] == 0 && !hopeless[static_cast<size_t>(c)]) {
      hopeless[static_cast<size_t>(c)] = 1;
      queue.push_back(c);
    }
  }
  while (!queue.empty()) {
    const int m = queue.back();
    queue.pop_back();
    for (uint32_t k = start[static_cast<size_t>(m)]; k < start[static_cast<size_t>(m) + 1]; ++k) {
      const uint32_t j = naming[k];
      if (dead[j]) continue;
      dead[j] = true;
      const int c = owner(j);
      if (--alive[static_cast<size_t>(c)] == 0 && !hopeless[static_cast<size_t>(c)]) {
        hopeless[static_cast<size_t>(c)] = 1;
        queue.push_back(c);
      }
    }
  }
}

}  // namespace

std::vector<uint8_t> hopelessconcepts(const SearchTables &t, int max_sweeps) {
  std::vector<uint8_t> hopeless(static_cast<size_t>(NCONCEPTS) + 1, 0);
  for (int c = 0; c < NCONCEPTS; ++c) hopeless[static_cast<size_t>(c)] = t.concepts[c].nder <= 0;
  if (!sweep(t, hopeless, max_sweeps)) propagate(t, hopeless);
  return hopeless;
}

namespace {

// Asks for huge pages for the whole 2 MiB blocks of a large table: fewer page faults while it
// is filled. Only a hint; nothing changes where it is not available.
void prefer_huge_pages(void *p, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t last = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHuge - 1);
  if (last > first) madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

}  // namespace

std::shared_ptr<SearchTables> allocatesearchtables(const int *nder) {
  auto t = std::make_shared<SearchTables>();
  t->concepts.reset(new SearchTables::Concept[NCONCEPTS]);
  size_t total = 0;
  for (int c = 0; c < NCONCEPTS; ++c) {
    const int nd = std::max(nder[c], 0);
    t->concepts[c] = {static_cast<uint32_t>(total), nd};
    total += static_cast<size_t>(nd);
    if (total > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  }
  t->derivations.reset(static_cast<SearchTables::Derivation *>(
      std::calloc(std::max<size_t>(total, 1), sizeof(SearchTables::Derivation))));
  if (!t->derivations) throw std::bad_alloc();
  t->nderivations = total;
  prefer_huge_pages(t->derivations.get(), total * sizeof(SearchTables::Derivation));
  return t;
}

namespace {

// A record as the loader writes it (components plus 1, 0 for none) in the search's form.
// Without a branch: whether a derivation has none, one or two components follows no pattern.
inline D search_form(D d, int32_t recip) {
  const int32_t a = d.m1 - 1, b = d.m2 - 1;
  const bool none = d.m1 == 0, one = d.m2 == 0;
  const int32_t single = a == recip ? a | SearchTables::kFromRecip : a;
  d.m1 = none ? SearchTables::kAlways : a;
  d.m2 = none ? SearchTables::kAlways : one ? single : b;
  return d;
}

// Concepts of at most this many derivations, nearly all of them, take the way without branches.
constexpr uint32_t kSmall = 8;

// The nd (1 to kSmall) records of a concept that starts at first, sorted and given `at`. They
// are sorted as keys (complexity, index) by a network of 19 compare-exchanges, each a pair of
// conditional moves: an insertion sort would mispredict at nearly every step on derivations in
// no particular order. Places past nd are padding, dearer than every record. room: kSmall
// records may be read at ders.
inline void finish_small(D *ders, uint32_t nd, uint32_t first, int32_t recip, bool room) {
  D in[kSmall];  // not cleared first: that alone took a fifth of the time
  if (room) {
    std::memcpy(in, ders, sizeof in);
  } else {
    for (uint32_t i = 0; i < kSmall; ++i) in[i] = i < nd ? ders[i] : D{};
  }
  // The complexity with its sign bit flipped orders as unsigned; the index in the low bits
  // breaks ties, padding (index kSmall and up) ranks after a real record of complexity
  // INT32_MAX.
  uint64_t k0, k1, k2, k3, k4, k5, k6, k7;
  uint64_t *const key[kSmall] = {&k0, &k1, &k2, &k3, &k4, &k5, &k6, &k7};
  for (uint32_t i = 0; i < kSmall; ++i) {
    const uint64_t cx = i < nd ? static_cast<uint32_t>(in[i].cx) ^ 0x80000000u : 0xffffffffu;
    *key[i] = cx << 32 | (i < nd ? i : kSmall + i);
  }
  auto exchange = [](uint64_t &a, uint64_t &b) {
    const uint64_t x = a, y = b;
    a = x < y ? x : y;
    b = x < y ? y : x;
  };
  exchange(k0, k2), exchange(k1, k3), exchange(k4, k6), exchange(k5, k7);
  exchange(k0, k4), exchange(k1, k5), exchange(k2, k6), exchange(k3, k7);
  exchange(k0, k1), exchange(k2, k3), exchange(k4, k5), exchange(k6, k7);
  exchange(k2, k4), exchange(k3, k5);
  exchange(k1, k4), exchange(k3, k6);
  exchange(k1, k2), exchange(k3, k4), exchange(k5, k6);
  const uint64_t sorted[kSmall] = {k0, k1, k2, k3, k4, k5, k6, k7};
  // Derivation sorted[k]'s index goes to place k; derivation i is at place rank[i].
  uint32_t rank[2 * kSmall];
  for (uint32_t k = 0; k < kSmall; ++k) rank[sorted[k] & (2 * kSmall - 1)] = k;
  for (uint32_t k = 0; k < nd; ++k) {
    D d = search_form(in[sorted[k] & (kSmall - 1)], recip);
    d.at = first + rank[k];
    ders[k] = d;
  }
}

// The same for any number of records: sorted by (complexity, index).
void finish_large(D *ders, uint32_t nd, uint32_t first, int32_t recip) {
  for (uint32_t i = 0; i < nd; ++i) {
    ders[i] = search_form(ders[i], recip);
    ders[i].at = i;  // the derivation index, while they are sorted
  }
  std::sort(ders, ders + nd,
            [](const D &a, const D &b) { return a.cx < b.cx || (a.cx == b.cx && a.at < b.at); });
  std::vector<uint32_t> place(nd);
  for (uint32_t k = 0; k < nd; ++k) place[ders[k].at] = first + k;
  for (uint32_t k = 0; k < nd; ++k) ders[k].at = place[k];
}

}  // namespace

namespace {

// Finishes concepts from .. to - 1, whose records end at records_end.
void finish_range(SearchTables &t, const int *recip, int from, int to, size_t records_end) {
  for (int c = from; c < to; ++c) {
    const auto nd = static_cast<uint32_t>(t.concepts[c].nder);
    if (nd == 0) continue;
    const uint32_t first = t.concepts[c].first;
    D *ders = &t.derivations[first];
    if (nd <= kSmall)
      finish_small(ders, nd, first, recip[c], records_end - first >= kSmall);
    else
      finish_large(ders, nd, first, recip[c]);
  }
}

// Derivations below which a part is not worth a thread of its own.
constexpr size_t kMinPart = size_t{1} << 16;

}  // namespace

void finishsearchtables(SearchTables &t, const int *recip, int threads) {
  const size_t total = t.nderivations;
  const int parts = static_cast<int>(std::max<size_t>(
      1, std::min<size_t>(static_cast<size_t>(std::max(threads, 1)), total / kMinPart)));
  // Parts of about equal numbers of derivations, at concept boundaries: concepts' records lie
  // in the order of the concepts, so first grows with c.
  std::vector<int> bound(static_cast<size_t>(parts) + 1, NCONCEPTS);
  bound[0] = 0;
  for (int p = 1; p < parts; ++p) {
    const size_t target = total / static_cast<size_t>(parts) * static_cast<size_t>(p);
    int lo = bound[static_cast<size_t>(p) - 1], hi = NCONCEPTS;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (t.concepts[mid].first < target)
        lo = mid + 1;
      else
        hi = mid;
    }
    bound[static_cast<size_t>(p)] = lo;
  }
  // A part that runs out of memory (a concept of very many derivations) is reported once all
  // parts are done: nothing may leave a thread, nor this call while a thread runs.
  std::atomic<bool> out_of_memory{false};
  auto part = [&t, recip, &bound, total, &out_of_memory](int p) {
    const int to = bound[static_cast<size_t>(p) + 1];
    try {
      finish_range(t, recip, bound[static_cast<size_t>(p)], to,
                   to < NCONCEPTS ? t.concepts[to].first : total);
    } catch (const std::bad_alloc &) {
      out_of_memory.store(true);
    }
  };
  std::vector<std::thread> pool;
  int started = 1;
  try {
    pool.reserve(static_cast<size_t>(parts) - 1);
    for (; started < parts; ++started) pool.emplace_back(part, started);
  } catch (const std::system_error &) {
    // The parts left are finished here.
  } catch (const std::bad_alloc &) {
  }
  for (int p = started; p < parts; ++p) part(p);
  part(0);
  for (std::thread &th : pool) th.join();
  if (out_of_memory.load()) throw std::bad_alloc();
}

int preparesearch(ComponentData *cd, const load::Sink &sink) {
  try {
    cd->search->hopeless = hopelessconcepts(*cd->search);
  } catch (const std::bad_alloc &) {
    sink(text::kOutOfMemory);
    return 1;
  }
  return 0;
}

}  // namespace scorer
