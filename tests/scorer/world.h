// Small hand-made worlds for the search and driver tests.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "reference/arenas.h"
#include "scorer/tables.h"

struct Derivation {
  int cx;
  std::vector<int> comps;  // at most two
};

struct World {
  std::map<int, std::vector<Derivation>> concepts = {};
  std::vector<std::pair<int, int>> recips = {};  // (concept, reciprocal)
  std::vector<std::pair<int, int>> enums = {};   // (enumeration number, concept) beyond identity
};

// Tables of the world: enumeration number k names concept k unless the world says otherwise.
inline std::unique_ptr<reference::ArenaData> build(const World &w) {
  auto cd = std::make_unique<reference::ArenaData>();
  for (int k = 1; k < scorer::NCONCEPTS; ++k) cd->enumind[k] = k;
  cd->nenumind = scorer::NCONCEPTS - 1;
  for (auto [k, c] : w.enums) cd->enumind[k] = c;
  for (const auto &[c, ders] : w.concepts) cd->nder[c] = static_cast<int>(ders.size());
  cd->off = static_cast<size_t *>(std::malloc((scorer::NCONCEPTS + 1) * sizeof(size_t)));
  size_t total = 0;
  for (int c = 0; c <= scorer::NCONCEPTS; ++c) {
    cd->off[c] = total;
    if (c < scorer::NCONCEPTS) total += static_cast<size_t>(cd->nder[c]);
  }
  cd->nderivations = total;
  for (int **a :
       {&cd->ncomp_arena, &cd->comp1_arena, &cd->comp2_arena, &cd->cx_arena, &cd->cxc_arena}) {
    *a = static_cast<int *>(std::calloc(total + 1, sizeof(int)));
  }
  for (const auto &[c, ders] : w.concepts) {
    for (size_t i = 0; i < ders.size(); ++i) {
      const Derivation &d = ders[i];
      cd->cx(c)[i] = d.cx;
      cd->ncomp(c)[i] = static_cast<int>(d.comps.size());
      if (d.comps.size() > 0) cd->comp1(c)[i] = d.comps[0];
      if (d.comps.size() > 1) cd->comp2(c)[i] = d.comps[1];
    }
  }
  for (auto [c, r] : w.recips) cd->recip[c] = r;
  return cd;
}
