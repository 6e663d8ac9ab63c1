// The plain forms of the exact score over the per-derivation tables: the search of the
// derivation rules without the ready shortcut and without a budget (the tests' reference), and
// a plain branch and bound with two pruning rules only (the benchmark's baseline).
#pragma once

#include <cstdint>
#include <vector>

#include "reference/arenas.h"

namespace reference {

// Both keep per-concept state for the tables of cd, which must outlive them.
class ExactForms {
 public:
  explicit ExactForms(const ArenaData &cd);

  // The lowest complete total below BIGCOST of the partition of the given distinct concepts,
  // or BIGCOST: every pending concept tried by every derivation, a derivation from the
  // reciprocal skipped while its component is derived from its own reciprocal (the first
  // pass's marks).
  int64_t exhaustive(const std::vector<int> &concepts);

  struct Result {
    int best;
    bool proven;
    int64_t nodes;
  };
  // The same value by branch and bound, started from bound, within `nodes` search nodes: the
  // pending concept with the fewest derivations first, its derivations in the order of the
  // tables; a derivation that brings a new concept is skipped when it is no cheaper than the
  // cheapest ready derivation of the concept that is not from the reciprocal, and a node is cut
  // when its total plus the cheapest derivation of every pending concept is not below the best
  // total. Needs complexities that are not negative.
  Result branchbound(const std::vector<int> &concepts, int bound, int64_t nodes);

 private:
  void go(int64_t total);
  bool from_recip(int c, int i) const;
  void put(int m);
  void take_back(int m);

  const ArenaData &cd_;
  std::vector<int> present_, mark_, pending_;
  std::vector<int> lowest_;  // cheapest derivation of each concept
  int64_t best_ = 0;
  bool bounded_ = false;  // branchbound's rules apply
  int64_t nodes_ = 0, spent_ = 0;
};

}  // namespace reference
