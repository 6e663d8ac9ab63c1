// The derivation tables in the layout the search reads, built once after loading and shared
// read-only by every worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "scorer/tables.h"

namespace scorer {

struct SearchTables {
  // One derivation in 16 bytes: its complexity and its two components. A derivation without
  // components names the always-present concept kAlways twice and one with one component names
  // it twice, so the search adds and removes m1 and m2 without looking at a count. m2 of a
  // derivation from the reciprocal carries kFromRecip on top of its component.
  //
  // A concept's derivations are stored cheapest first (by complexity, then by derivation
  // index), so the first ready one met is the one the search's shortcut takes. `at` of the
  // concept's i-th record is where its derivation number i is stored: the order in which the
  // search explores them all.
  struct Derivation {
    int32_t cx;
    int32_t m1;
    int32_t m2;
    uint32_t at;
  };
  // The derivations of a concept: derivations[first] .. derivations[first + nder - 1].
  struct Concept {
    uint32_t first;
    int32_t nder;
  };

  static constexpr int32_t kAlways = NCONCEPTS;  // one past the concept indices
  static constexpr int32_t kFromRecip = INT32_MIN;
  static constexpr int32_t kIndexMask = INT32_MAX;

  struct Free {
    void operator()(void *p) const { std::free(p); }
  };

  std::unique_ptr<Concept[]> concepts;  // NCONCEPTS entries
  // Allocated zero-filled by the system (std::calloc): pages no derivation is written to cost
  // no memory.
  std::unique_ptr<Derivation[], Free> derivations;
  size_t nderivations = 0;
  // 1 for a concept that no complete derivation can contain (see hopelessconcepts); NCONCEPTS
  // + 1 entries, kAlways's 0.
  std::vector<uint8_t> hopeless;
};

// Builds the search tables of cd's per-derivation arrays, which stay as they are.
std::shared_ptr<SearchTables> buildsearchtables(const ComponentData &cd);

// Zero-filled tables for the derivations that nder gives each concept, in the order of the
// concepts; throws std::bad_alloc when they do not fit into memory or the layout.
std::shared_ptr<SearchTables> allocatesearchtables(const int *nder);

// The loader writes every derivation of concept c as it reads it, into derivations[first + i]
// for derivation i: cx its complexity, m1 and m2 its first and second component plus 1, or 0
// where the depfile gives none. Turns these into the layout above: components, reciprocal
// marks (recip gives each concept's reciprocal), each concept's derivations sorted, and `at`;
// on up to the given number of threads, each taking a part of the concepts.
void finishsearchtables(SearchTables &t, const int *recip, int threads = 1);

// Gives cd the per-derivation arrays that derive what cd->search derives, for the reference
// search and the table dumps: a derivation with two equal components that is not from the
// reciprocal reads as having one; cxc is 0.
void unpacksearchtables(ComponentData *cd);

// Gives cd->search, loaded by readcomponentdata, its hopeless concepts; without it (tables set
// by hand), builds it from cd's per-derivation arrays and releases them (my_free), which the
// search no longer reads. Returns the exit status: 0, or 1 after a table too large for the
// layout or a failed allocation, reported as loading reports it, to sink.
[[nodiscard]] int preparesearch(ComponentData *cd, const load::Sink &sink = load::to_stderr);

// The concepts that no complete derivation of any partition can contain. At a complete
// derivation every concept of the derivation set has a chosen derivation whose components are
// all in the set, so the set lies within the largest set S in which every concept has a
// derivation with all its components in S (reciprocal rules left out, which only shrinks what
// the search may choose). The complement of S is found by taking out concepts without
// derivations, then every concept whose derivations all name a concept taken out. Concepts
// that are derivable only through a cycle (a derived from b, b from a) stay in S: the search
// completes such a set. Up to max_sweeps sweeps over the tables are tried before a pass in
// time linear in the derivations in all cases.
std::vector<uint8_t> hopelessconcepts(const SearchTables &t, int max_sweeps = 16);

}  // namespace scorer
