/*
 * Turns the flat per-derivation arrays into the search's packed tables and back. Packing sorts the
 * derivations of each concept by cost but records where each table entry went, so unpacking can
 * restore the order of the entries. preparesearch packs and then frees the arrays, on Linux giving
 * back pages already read along the way, while buildsearchtables leaves them whole. Failed
 * allocations travel as std::bad_alloc, which preparesearch turns into an exit status.
 */
#include "reference/arenas.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "text/messages.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace reference {

using namespace scorer;

namespace {

// Gives back the whole pages of bytes from .. to - 1 of a live array whose contents are no
// longer read. The array stays allocated (its owner frees it later); only its memory goes.
void discard(const void *array, size_t from, size_t to) {
#if defined(__linux__) && defined(MADV_DONTNEED)
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const auto base = reinterpret_cast<uintptr_t>(array);
  // Rounds the start up and the end down, so a page shared with bytes outside the range is kept:
  // with 4096-byte pages, addresses 100 to 10000 give back only 4096 to 8191. Dropped heap pages
  // read as zeros afterwards, so one that holds unread entries must stay.
  const uintptr_t first = (base + from + page - 1) / page * page;
  const uintptr_t last = (base + to) / page * page;
  if (last > first) madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
#else
  (void)array;
  (void)from;
  (void)to;
#endif
}

// Derivations packed between two releases of the arrays already read.
constexpr size_t kReleaseStep = size_t{1} << 20;

std::shared_ptr<SearchTables> pack(const ArenaData &cd, bool release) {
  auto t = std::make_shared<SearchTables>();
  release = release && cd.off != nullptr;
  // Pages are given back behind the reading only when the arrays hold the concepts in order.
  size_t total = 0;
  for (int c = 0; c < NCONCEPTS; ++c) {
    if (release && cd.off[c] != cd.off[0] + total) release = false;
    total += static_cast<size_t>(std::max(cd.nder[c], 0));
  }
  // Positions are stored in 32 bits; a larger count is reported like a failed allocation.
  if (total > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  t->concepts.reset(new SearchTables::Concept[NCONCEPTS]);
  // Written once each below; untouched pages are not taken from the system before that.
  t->derivations.reset(static_cast<SearchTables::Derivation *>(
      std::malloc(std::max<size_t>(total, 1) * sizeof(SearchTables::Derivation))));
  if (!t->derivations) throw std::bad_alloc();
  t->nderivations = total;
  // The packing does not read cxc, so its pages can go before the loop starts.
  if (release && cd.cxc_arena) discard(cd.cxc_arena, 0, cd.nderivations * sizeof(int));

  using D = SearchTables::Derivation;
  std::vector<uint32_t> order;
  size_t at = 0, released = 0;
  for (int c = 0; c < NCONCEPTS; ++c) {
    const int nd = std::max(cd.nder[c], 0);
    t->concepts[c] = {static_cast<uint32_t>(at), nd};
    if (nd == 0) continue;
    const int *ncomp = cd.ncomp(c), *comp1 = cd.comp1(c), *comp2 = cd.comp2(c), *cx = cd.cx(c);
    order.resize(static_cast<size_t>(nd));
    for (int i = 0; i < nd; ++i) order[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
    // Cheapest first, equals in the order of their indices; concepts have few derivations.
    auto before = [cx](uint32_t a, uint32_t b) {
      return cx[a] < cx[b] || (cx[a] == cx[b] && a < b);
    };
    if (nd <= 32) {
      for (size_t k = 1; k < order.size(); ++k) {
        const uint32_t v = order[k];
        size_t h = k;
        for (; h > 0 && before(v, order[h - 1]); --h) order[h] = order[h - 1];
        order[h] = v;
      }
    } else {
      // Ties are broken by index, so the unstable std::sort gives the same order as the insertion
      // sort above.
      std::sort(order.begin(), order.end(), before);
    }
    D *ders = &t->derivations[at];
    for (int k = 0; k < nd; ++k) {
      const int i = static_cast<int>(order[static_cast<size_t>(k)]);
      const int n = ncomp[i];
      D &d = ders[k];
      d.cx = cx[i];
      if (n <= 0) {
        d.m1 = d.m2 = SearchTables::kAlways;
      } else if (n == 1) {
        d.m1 = comp1[i];
        // A single component is stored in both fields. The flag in m2 marks the derivation from
        // the reciprocal, which a pair of equal components does not carry.
        d.m2 = comp1[i] == cd.recip[c] ? comp1[i] | SearchTables::kFromRecip : comp1[i];
      } else {
        d.m1 = comp1[i];
        d.m2 = comp2[i];
      }
    }
    // The field at belongs to the table index, not to the sorted entry it sits in: costs 5, 2, 2
    // are stored as 2, 2, 5, and the three at fields hold first + 2, first + 0 and first + 1.
    for (int k = 0; k < nd; ++k)
      ders[order[static_cast<size_t>(k)]].at = static_cast<uint32_t>(at + static_cast<size_t>(k));
    at += static_cast<size_t>(nd);
    if (release && at - released >= kReleaseStep) {
      // The arrays are read in the order of their entries: what lies behind is done with.
      const size_t from = cd.off[0] + released, to = cd.off[0] + at;
      for (const int *a : {cd.ncomp_arena, cd.comp1_arena, cd.comp2_arena, cd.cx_arena})
        discard(a, from * sizeof(int), to * sizeof(int));
      released = at;
    }
  }
  return t;
}

}  // namespace

using D = SearchTables::Derivation;

int *my_malloc(int n) {
  auto *p = static_cast<int *>(std::calloc(n > 0 ? static_cast<size_t>(n) : 1, sizeof(int)));
  if (!p) std::fputs(text::kOutOfMemory, stderr);
  return p;
}

// Leaves null pointers behind, so a second call frees nothing twice and unpacksearchtables can
// fill the same object again; nder and search stay untouched.
void my_free(ArenaData *cd) {
  int **arenas[] = {&cd->ncomp_arena, &cd->comp1_arena, &cd->comp2_arena, &cd->cx_arena,
                    &cd->cxc_arena};
  for (int **a : arenas) {
    std::free(*a);
    *a = nullptr;
  }
  std::free(cd->off);
  cd->off = nullptr;
  cd->nderivations = 0;
}

void unpacksearchtables(ArenaData *cd) {
  my_free(cd);
  const SearchTables &t = *cd->search;
  cd->off = static_cast<size_t *>(std::calloc(NCONCEPTS + 1, sizeof(size_t)));
  if (!cd->off) throw std::bad_alloc();
  for (int c = 0; c <= NCONCEPTS; ++c) {
    cd->off[c] = c < NCONCEPTS ? t.concepts[c].first : t.nderivations;
  }
  cd->nderivations = t.nderivations;
  for (int **a :
       {&cd->ncomp_arena, &cd->comp1_arena, &cd->comp2_arena, &cd->cx_arena, &cd->cxc_arena}) {
    *a = static_cast<int *>(std::calloc(std::max<size_t>(t.nderivations, 1), sizeof(int)));
    if (!*a) throw std::bad_alloc();
  }
  for (int c = 0; c < NCONCEPTS; ++c) {
    const uint32_t first = t.concepts[c].first;
    for (int i = 0; i < t.concepts[c].nder; ++i) {
      const size_t k = first + static_cast<size_t>(i);
      // k counts in table order; the at field of entry k leads to the sorted entry that holds its
      // values.
      const D &d = t.derivations[t.derivations[k].at];
      const int m2 = d.m2 & SearchTables::kIndexMask;
      cd->cx_arena[k] = d.cx;
      // The zeros from calloc already say that there are no components.
      if (d.m1 == SearchTables::kAlways) continue;
      // A negative m2 carries the reciprocal flag. An equal pair that names the reciprocal without
      // the flag stays a pair, since with one component it would read as derived from the
      // reciprocal.
      const bool one = d.m2 < 0 || (d.m1 == m2 && d.m1 != cd->recip[c]);
      cd->ncomp_arena[k] = one ? 1 : 2;
      cd->comp1_arena[k] = d.m1;
      if (!one) cd->comp2_arena[k] = m2;
    }
  }
}

std::shared_ptr<SearchTables> buildsearchtables(const ArenaData &cd) {
  std::shared_ptr<SearchTables> t = pack(cd, false);
  t->hopeless = hopelessconcepts(*t);
  return t;
}

int preparesearch(ArenaData *cd) {
  if (cd->search) return scorer::preparesearch(cd);
  try {
    std::shared_ptr<SearchTables> t = pack(*cd, true);
    // The arrays go before hopelessconcepts runs, as it needs the packed tables alone. search is
    // set last, so a failure leaves it null.
    my_free(cd);
    t->hopeless = hopelessconcepts(*t);
    cd->search = std::move(t);
  } catch (const std::bad_alloc &) {
    std::fputs(text::kOutOfMemory, stderr);
    return 1;
  }
  return 0;
}

}  // namespace reference
