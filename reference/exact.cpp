/*
 * Finds the lowest total cost depth first, with one recursive step behind both entry points.
 * pending_ lists the concepts still to derive, present_ counts how often each concept was put, and
 * mark_ flags those derived from their reciprocal on the current path. Each level undoes its
 * changes in reverse, so one object can score many partitions in turn.
 */
#include "reference/exact.h"

#include <algorithm>
#include <limits>

namespace reference {

using scorer::BIGCOST;
using scorer::NCONCEPTS;

ExactForms::ExactForms(const ArenaData &cd)
    : cd_(cd), present_(NCONCEPTS), mark_(NCONCEPTS), lowest_(NCONCEPTS, BIGCOST) {
  for (int c = 0; c < NCONCEPTS; ++c) {
    // A concept without derivations keeps BIGCOST, so the bounded search cuts any node where it is
    // pending.
    for (int i = 0; i < cd.nder[c]; ++i) lowest_[c] = std::min(lowest_[c], cd.cx(c)[i]);
  }
}

bool ExactForms::from_recip(int c, int i) const {
  return cd_.ncomp(c)[i] == 1 && cd_.comp1(c)[i] == cd_.recip[c];
}

void ExactForms::put(int m) {
  if (present_[m]++ == 0) pending_.push_back(m);
}

// Components come off in the reverse order they were put: a concept put last is last in
// pending_ while the level below has restored it.
void ExactForms::take_back(int m) {
  if (--present_[m] == 0) pending_.erase(std::find(pending_.begin(), pending_.end(), m));
}

void ExactForms::go(int64_t total) {
  if (bounded_ && ++spent_ > nodes_) return;
  if (pending_.empty()) {
    best_ = std::min(best_, total);
    return;
  }
  size_t at = pending_.size() - 1;
  if (bounded_) {
    int64_t bound = total;
    for (size_t k = 0; k < pending_.size(); ++k) {
      bound += lowest_[pending_[k]];
      if (cd_.nder[pending_[k]] < cd_.nder[pending_[at]]) at = k;
    }
    // A total of 10 with pending minima 3 and 4 gives 17, which is cut when best_ is 17, as only
    // lower totals count.
    if (bound >= best_) return;
  }
  const int c = pending_[at];
  // c leaves pending_ but keeps its count in present_, so a derivation below that needs c does not
  // make it pending again.
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(at));
  auto ready = [&](int i) {
    const int n = cd_.ncomp(c)[i];
    return (n < 1 || present_[cd_.comp1(c)[i]] > 0) && (n < 2 || present_[cd_.comp2(c)[i]] > 0);
  };
  int cheapest_ready = std::numeric_limits<int>::max();
  if (bounded_) {
    for (int i = 0; i < cd_.nder[c]; ++i) {
      // A derivation from the reciprocal does not count here, because a mark may rule it out in
      // the loop below.
      if (ready(i) && !from_recip(c, i)) cheapest_ready = std::min(cheapest_ready, cd_.cx(c)[i]);
    }
  }
  for (int i = 0; i < cd_.nder[c]; ++i) {
    if (bounded_ && !ready(i) && cd_.cx(c)[i] >= cheapest_ready) continue;
    const int n = std::min(cd_.ncomp(c)[i], 2), m[2] = {cd_.comp1(c)[i], cd_.comp2(c)[i]};
    const bool recip = from_recip(c, i);
    // Otherwise two concepts that are each other's reciprocal could each be derived from the
    // other.
    if (recip && mark_[m[0]]) continue;
    if (recip) mark_[c] = 1;
    for (int s = 0; s < n; ++s) put(m[s]);
    go(total + cd_.cx(c)[i]);
    for (int s = n - 1; s >= 0; --s) take_back(m[s]);
    mark_[c] = 0;
  }
  pending_.insert(pending_.begin() + static_cast<std::ptrdiff_t>(at), c);
}

int64_t ExactForms::exhaustive(const std::vector<int> &concepts) {
  bounded_ = false;
  best_ = BIGCOST;
  for (int c : concepts) put(c);
  go(0);
  for (auto it = concepts.rbegin(); it != concepts.rend(); ++it) take_back(*it);
  return best_;
}

ExactForms::Result ExactForms::branchbound(const std::vector<int> &concepts, int bound,
                                           int64_t nodes) {
  bounded_ = true;
  best_ = std::min(bound, BIGCOST);
  nodes_ = nodes;
  spent_ = 0;
  for (int c : concepts) put(c);
  go(0);
  for (auto it = concepts.rbegin(); it != concepts.rend(); ++it) take_back(*it);
  // Calls refused past the budget still raise spent_, hence the cap; a search that takes exactly
  // nodes_ steps is proven.
  return {static_cast<int>(best_), spent_ <= nodes_, std::min(spent_, nodes_)};
}

}  // namespace reference
