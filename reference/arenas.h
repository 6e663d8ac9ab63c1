// The per-derivation tables of scorecomplexity in their plain form, for tables set by hand and
// for the reference search: one flat arena per table, packed into the search's layout and
// unpacked from it again.
#pragma once

#include <cstddef>
#include <memory>

#include "scorer/searchtables.h"
#include "scorer/tables.h"

namespace reference {

// ComponentData with per-derivation arrays. The values of concept c live in flat arenas, one
// allocation per table, at entries off[c] .. off[c] + nder[c] - 1; the accessors give the
// per-concept array of each table, so ncomp(c)[i] is the number of components of derivation i
// of c.
struct ArenaData : scorer::ComponentData {
  // Per-derivation arenas (null until set), indexed through off.
  int *ncomp_arena = nullptr;  // number of components; 0 or less means none
  int *comp1_arena = nullptr;  // first component
  int *comp2_arena = nullptr;  // second component
  int *cx_arena = nullptr;     // complexity, the cost the search adds up
  int *cxc_arena = nullptr;    // total complexity, not read by the search
  size_t *off = nullptr;       // NCONCEPTS + 1 entries: start of each concept's derivations
  size_t nderivations = 0;     // entries of each arena
  // 1 while the reference search derives the concept from its reciprocal.
  scorer::ConceptTable recipmark;

  int *ncomp(int c) const { return ncomp_arena + off[c]; }
  int *comp1(int c) const { return comp1_arena + off[c]; }
  int *comp2(int c) const { return comp2_arena + off[c]; }
  int *cx(int c) const { return cx_arena + off[c]; }
  int *cxc(int c) const { return cxc_arena + off[c]; }
};

// A new zero-filled array of n integers; on failure writes "ERROR: malloc failed" and returns
// null.
int *my_malloc(int n);

// Releases the per-derivation arrays.
void my_free(ArenaData *cd);

// Builds the search tables of cd's per-derivation arrays, which stay as they are.
std::shared_ptr<scorer::SearchTables> buildsearchtables(const ArenaData &cd);

// Gives cd the per-derivation arrays that derive what cd->search derives, for the reference
// search and the table dumps: a derivation with two equal components that is not from the
// reciprocal reads as having one; cxc is 0.
void unpacksearchtables(ArenaData *cd);

// preparesearch for tables that may have been set by hand: without cd->search, builds it from
// cd's per-derivation arrays, giving their memory back as it goes, and releases them (my_free).
// Returns the exit status as preparesearch does.
[[nodiscard]] int preparesearch(ArenaData *cd);

}  // namespace reference
