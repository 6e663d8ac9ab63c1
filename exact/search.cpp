#include "exact/search.h"

#include <algorithm>
#include <limits>

// Why the search may prune what it prunes. Complexities are taken as non-negative in rules 1
// to 3 (Facts::nonnegative); with a negative complexity anywhere in the tables only rule 0 and
// the reciprocal rule are used, and every other derivation of every concept is explored.
//
// Rule 0 (any complexities): a derivation that names a hopeless concept, one that no complete
// derivation can contain (SearchTables::hopeless), is never part of a complete derivation.
//
// Rule 1, dominance: derivation e of concept c is not explored when an earlier derivation d of
// c (one as cheap or cheaper) is not from the reciprocal, or e is from it too, and every
// component of d is present or a component of e. Take any completion that derives c by e and
// derive c by d instead, keeping every other choice, then drop the concepts no longer needed:
// d's components are in the set (present now, or brought by e, and still needed through d), so
// the result is complete; d being no dearer and the dropped concepts costing no less than 0,
// its total is no higher. It breaks no reciprocal rule: d from the reciprocal means e was
// from it too, with the same component, and dropping concepts only removes derivations. A
// ready derivation is the case where d's components are all present; a derivation from the
// reciprocal that is ready still forbids a later choice, so it dominates only derivations from
// the reciprocal. Applied to every concept at once, the same exchange shows that some
// completion of least total derives every pending and every new concept by a derivation that
// rule 1 keeps at this node: the lower bound below takes the minimum over those alone.
//
// Rule 2, lower bound. Every pending concept p still needs one derivation, which costs at least
// base(p), the cheapest derivation rule 1 keeps; and concepts that are not present yet (new)
// cost at least their lowest derivation (Facts::lowest). For a new concept x, explored while
// the concepts on the path to it are marked, let L(x) be the least over x's kept derivations d
// of cx(d) plus B(d), and R(x) the set of new concepts that L looks at below x (x included):
// B(d) is 0 without new unmarked components, L(m) for one, and L(m1) + L(m2) for two when
// R(m1) and R(m2) are disjoint, else the larger of the two; at the last level L(x) is
// lowest(x). By induction, any completion pays at least L(x) for its concepts in R(x): it
// derives x by a kept derivation d (or one that costs at least the least found so far, where
// the exploration stops), pays cx(d), and for disjoint regions the concepts of each, none of
// them x, which is marked. The same for a pending concept p over its kept derivations gives
// base(p) + extra(p) and the region R(p) of the new concepts it counts. Pending concepts are
// grouped by the concepts their regions share: regions of different groups are disjoint, so
//   total + sum over pending p of base(p) + sum over groups of their largest extra
// is no higher than the total of any completion, and a node whose bound is not below the best
// total found is cut; so is one where the bases and a single extra reach it. A pending concept
// without a derivation to keep ends its branch. Regions grow quickly with the depth, and
// overlapping ones fall back to a maximum, so the bound looks one level below the components
// of a pending concept's derivations.
//
// Rule 3: a derivation whose complexity is BIGCOST or more gives a total that counts as none.
//
// The search takes the pending concept with the fewest derivations to keep (a single one is
// no choice at all; among equals the dearest), and tries them in the order of their complexity
// plus the lowest costs of their new components, so that good totals are found early and cut
// more.

namespace exact {

using scorer::BIGCOST;
using scorer::NCONCEPTS;

namespace {

using D = SearchTables::Derivation;

constexpr int64_t kUnreachable = std::numeric_limits<int64_t>::max();

// The components of a derivation: none (kAlways), one, or two distinct ones.
struct Comps {
  int32_t a, b;  // b == a for a single component; both kAlways for none
  explicit Comps(const D &d) : a(d.m1), b(d.m2 & SearchTables::kIndexMask) {}
  bool none() const { return a == SearchTables::kAlways; }
};

inline bool from_recip(const D &d) {
  return d.m2 < 0;
}

}  // namespace

Facts facts_of(const SearchTables &t) {
  Facts f;
  f.viable.assign(t.nderivations, 0);
  f.lowest.assign(NCONCEPTS + 1, BIGCOST);
  f.lowest[SearchTables::kAlways] = 0;
  for (size_t j = 0; j < t.nderivations; ++j) f.nonnegative &= t.derivations[j].cx >= 0;
  const uint8_t *hopeless = t.hopeless.data();
  for (int c = 0; c < NCONCEPTS; ++c) {
    const SearchTables::Concept &k = t.concepts[c];
    bool lowest = hopeless[c] != 0;  // found, or not wanted
    for (uint32_t j = k.first, e = k.first + static_cast<uint32_t>(std::max(k.nder, 0)); j < e;
         ++j) {
      const D &d = t.derivations[j];
      const Comps m(d);
      if (hopeless[m.a] || hopeless[m.b]) continue;
      // Stored cheapest first: the first derivation without a hopeless component is the lowest.
      if (!lowest) {
        f.lowest[static_cast<size_t>(c)] = d.cx;
        lowest = true;
      }
      f.viable[j] = !f.nonnegative || d.cx < BIGCOST;
    }
  }
  return f;
}

Search::Search(const SearchTables &t, const Facts &facts)
    : t_(t), facts_(facts), slots_(NCONCEPTS + 1) {
  slots_[SearchTables::kAlways].present = 1;
  pending_.reserve(256);
  cands_.reserve(1024);
  levels_.reserve(256);
}

void Search::add_pending(int m) {
  slots_[static_cast<size_t>(m)].pos = static_cast<int32_t>(pending_.size());
  pending_.push_back(m);
}

void Search::remove_pending(int m) {
  Slot &s = slots_[static_cast<size_t>(m)];
  const int32_t last = pending_.back();
  pending_[static_cast<size_t>(s.pos)] = last;
  slots_[static_cast<size_t>(last)].pos = s.pos;
  pending_.pop_back();
  s.pos = -1;
}

bool Search::put(int m) {
  if (slots_[static_cast<size_t>(m)].present++ != 0) return false;
  add_pending(m);
  return true;
}

void Search::take_back(int m) {
  if (--slots_[static_cast<size_t>(m)].present == 0) remove_pending(m);
}

// Rule 1 over the derivations that rules 0 and 3 leave (Facts::viable) and the reciprocal rule
// allows (not c from its reciprocal r while r is derived from c). A kept derivation that is
// ready and not from the reciprocal dominates every later one, so the scan ends there.
void Search::candidates(int c) {
  const SearchTables::Concept &k = t_.concepts[c];
  auto present = [&](int32_t m) { return slots_[static_cast<size_t>(m)].present > 0; };
  kept_.clear();
  for (int32_t i = 0; i < k.nder; ++i) {
    const uint32_t j = k.first + static_cast<uint32_t>(i);
    if (!facts_.viable[j]) continue;
    const D &e = t_.derivations[j];
    const Comps me(e);
    if (recording_) {
      seen_.push_back(me.a);
      seen_.push_back(me.b);
    }
    const bool recip = from_recip(e);
    if (recip && slots_[static_cast<size_t>(me.a)].from == c) continue;
    if (!facts_.nonnegative) {
      cands_.push_back(j);
      continue;
    }
    bool dominated = false;
    for (const Kept &d : kept_) {
      if (d.recip && !recip) continue;
      auto covered = [&](int32_t x) { return x == me.a || x == me.b || present(x); };
      if (d.ready || (covered(d.a) && covered(d.b))) {
        dominated = true;
        break;
      }
    }
    if (dominated) continue;
    const bool ready = present(me.a) && present(me.b);
    cands_.push_back(j);
    if (ready && !recip) break;
    kept_.push_back(Kept{me.a, me.b, ready, recip});
  }
}

// Rule 2, the lower bound of new concept x and of the new concepts it brings, to `depth` more
// levels (see the proof above); appends the concepts it counts to region_. Capped at BIGCOST.
int64_t Search::deep(int x, int depth) {
  region_.push_back(x);
  if (depth == 0) return facts_.lowest[static_cast<size_t>(x)];
  Slot &sx = slots_[static_cast<size_t>(x)];
  sx.path = 1;
  const size_t begin = cands_.size();
  candidates(x);
  int64_t least = BIGCOST;
  for (size_t q = begin; q < cands_.size(); ++q) {
    const D &d = t_.derivations[cands_[q]];
    if (d.cx >= least) break;  // stored cheapest first
    least = std::min(least, d.cx + brought(d, depth - 1));
  }
  erase_from(begin);
  sx.path = 0;
  return least;
}

// The lower bound of the new components of d (neither present nor on the path of deep), each
// explored to `depth` levels: the sum of both when the concepts they count are distinct, else
// the larger.
int64_t Search::brought(const D &d, int depth) {
  const Comps m(d);
  auto fresh = [&](int32_t x) {
    const Slot &s = slots_[static_cast<size_t>(x)];
    return s.present == 0 && !s.path;
  };
  const bool a = !m.none() && fresh(m.a), b = !m.none() && m.b != m.a && fresh(m.b);
  if (!a && !b) return 0;
  if (!a || !b) return deep(a ? m.a : m.b, depth);
  const size_t r0 = region_.size();
  const int64_t va = deep(m.a, depth);
  const size_t r1 = region_.size();
  const int64_t vb = deep(m.b, depth);
  if (++mark_ == std::numeric_limits<int32_t>::max()) {
    for (Slot &s : slots_) s.mark = 0;
    mark_ = 1;
  }
  for (size_t i = r0; i < r1; ++i) slots_[static_cast<size_t>(region_[i])].mark = mark_;
  for (size_t i = r1; i < region_.size(); ++i) {
    if (slots_[static_cast<size_t>(region_[i])].mark == mark_) return std::max(va, vb);
  }
  return std::min<int64_t>(va + vb, BIGCOST);
}

// Rule 2 for pending concept p at this node: its kept derivations, base(p), base(p) + extra(p)
// and the concepts it looked at and counted, kept in pool_.
Search::Entry Search::evaluate(int p) {
  Entry e{};
  e.p = p;
  seen_.clear();
  region_.clear();
  recording_ = true;
  const size_t begin = cands_.size();
  candidates(p);
  e.kept = static_cast<uint32_t>(cands_.size() - begin);
  e.least = kUnreachable;
  if (e.kept > 0) {
    e.base = t_.derivations[cands_[begin]].cx;
    if (facts_.nonnegative) {
      Slot &sp = slots_[static_cast<size_t>(p)];
      sp.path = 1;
      for (size_t q = begin; q < cands_.size(); ++q) {
        const D &d = t_.derivations[cands_[q]];
        if (d.cx >= e.least) break;
        e.least = std::min(e.least, d.cx + brought(d, depth_));
      }
      sp.path = 0;
    }
  }
  recording_ = false;
  erase_from(begin);
  e.seen_begin = static_cast<uint32_t>(pool_.size());
  pool_.insert(pool_.end(), seen_.begin(), seen_.end());
  e.seen_end = e.region_begin = static_cast<uint32_t>(pool_.size());
  pool_.insert(pool_.end(), region_.begin(), region_.end());
  e.region_end = static_cast<uint32_t>(pool_.size());
  return e;
}

// Rule 2 (with non-negative complexities): the lower bound of every completion of this node,
// or kUnreachable when a pending concept has no derivation left; appends the node's entries to
// entries_ and sets *pick to the concept to derive next. From the entries of the parent node
// (parent: the level that applied a derivation, null at the first node), an entry is taken over
// when the node's changes (the parent's concept, and the components its derivation made
// present) are none of the concepts the entry looked at: everything it read is as it was.
int64_t Search::lower_bound(int64_t total, int64_t best, const Level *parent, int *pick) {
  if (++stamp_ == std::numeric_limits<int32_t>::max()) {
    for (Slot &s : slots_) s.stamp = 0;
    stamp_ = 1;
  }
  const size_t eb = entries_.size();
  int64_t bound = total, largest = 0;
  auto add = [&](const Entry &e) {
    entries_.push_back(e);
    if (e.kept == 0) return false;
    if (!facts_.nonnegative) return true;
    bound += e.base;
    largest = std::max(largest, e.least - e.base);
    // The bases and one extra are a bound already.
    return bound + largest < best;
  };
  if (!parent) {
    for (int p : pending_) {
      if (!add(evaluate(p))) return bound + largest >= best ? bound + largest : kUnreachable;
    }
  } else {
    const int32_t c = parent->c, a = parent->added[0], b = parent->added[1];
    for (uint32_t k = parent->eb; k < parent->ee; ++k) {
      const Entry e = entries_[k];
      if (e.p == c) continue;
      bool same = true;
      for (uint32_t q = e.seen_begin; q < e.seen_end && same; ++q) {
        const int32_t x = pool_[q];
        same = x != c && x != a && x != b;
      }
      if (!add(same ? e : evaluate(e.p))) {
        return bound + largest >= best ? bound + largest : kUnreachable;
      }
    }
    for (int32_t m : {a, b}) {
      if (m >= 0 && !add(evaluate(m))) {
        return bound + largest >= best ? bound + largest : kUnreachable;
      }
    }
  }
  const size_t n = entries_.size() - eb;
  groups_.resize(n);
  extras_.assign(n, 0);
  auto find = [&](int32_t i) {
    while (groups_[static_cast<size_t>(i)] != i) {
      groups_[static_cast<size_t>(i)] =
          groups_[static_cast<size_t>(groups_[static_cast<size_t>(i)])];
      i = groups_[static_cast<size_t>(i)];
    }
    return i;
  };
  uint32_t fewest = std::numeric_limits<uint32_t>::max();
  int64_t dearest = -1;
  *pick = -1;
  for (size_t i = 0; i < n; ++i) {
    const Entry &e = entries_[eb + i];
    groups_[i] = static_cast<int32_t>(i);
    if (e.kept < fewest || (e.kept == fewest && e.least > dearest)) {
      fewest = e.kept;
      dearest = e.least;
      *pick = e.p;
    }
    if (!facts_.nonnegative) continue;
    extras_[i] = e.least - e.base;
    for (uint32_t r = e.region_begin; r < e.region_end; ++r) {
      Slot &s = slots_[static_cast<size_t>(pool_[r])];
      if (s.stamp != stamp_) {
        s.stamp = stamp_;
        s.group = static_cast<int32_t>(i);
      } else {
        const int32_t g = find(s.group), own = find(static_cast<int32_t>(i));
        if (g != own) groups_[static_cast<size_t>(std::max(g, own))] = std::min(g, own);
      }
    }
  }
  if (!facts_.nonnegative) return std::numeric_limits<int64_t>::min();
  // Each group's largest extra, kept at its root.
  for (size_t i = 0; i < n; ++i) {
    const size_t r = static_cast<size_t>(find(static_cast<int32_t>(i)));
    if (r != i) {
      extras_[r] = std::max(extras_[r], extras_[i]);
      extras_[i] = 0;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    if (static_cast<size_t>(find(static_cast<int32_t>(i))) == i) bound += extras_[i];
  }
  return bound;
}

void Search::truncate(uint32_t entries, uint32_t pool) {
  entries_.erase(entries_.begin() + entries, entries_.end());
  pool_.erase(pool_.begin() + pool, pool_.end());
}

void Search::erase_from(size_t begin) {
  cands_.erase(cands_.begin() + static_cast<std::ptrdiff_t>(begin), cands_.end());
}

void Search::apply(Level &l, const D &d) {
  const Comps m(d);
  if (from_recip(d)) slots_[static_cast<size_t>(l.c)].from = m.a;
  l.added[0] = l.added[1] = -1;
  if (m.none()) return;
  if (put(m.a)) l.added[0] = m.a;
  if (m.b != m.a && put(m.b)) l.added[1] = m.b;
}

void Search::undo(int c, const D &d) {
  const Comps m(d);
  slots_[static_cast<size_t>(c)].from = -1;
  if (m.none()) return;
  if (m.b != m.a) take_back(m.b);
  take_back(m.a);
}

Result Search::run(const std::vector<int> &concepts, int bound, int64_t nodes) {
  for (int c : concepts) put(c);
  int64_t best = std::min(bound, BIGCOST);
  int64_t total = 0, spent = 0;
  bool out = false;
  // One node: a complete derivation, a cut, or a new level with its derivations to try.
  auto enter = [&](const Level *parent) {
    if (++spent > nodes) {
      out = true;
      return;
    }
    if (pending_.empty()) {
      best = std::min(best, total);
      return;
    }
    const uint32_t eb = static_cast<uint32_t>(entries_.size()),
                   top = static_cast<uint32_t>(pool_.size());
    int c;
    if (lower_bound(total, best, parent, &c) >= best) {
      truncate(eb, top);
      return;
    }
    remove_pending(c);
    const uint32_t begin = static_cast<uint32_t>(cands_.size());
    candidates(c);
    // Cheapest first by complexity and the bound of the new components; the sort is stable, so
    // equal estimates keep the order of the tables.
    keys_.clear();
    for (size_t q = begin; q < cands_.size(); ++q) {
      const D &d = t_.derivations[cands_[q]];
      region_.clear();
      keys_.push_back({facts_.nonnegative ? d.cx + brought(d, depth_) : d.cx, cands_[q]});
    }
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const auto &x, const auto &y) { return x.first < y.first; });
    for (size_t q = begin; q < cands_.size(); ++q) cands_[q] = keys_[q - begin].second;
    levels_.push_back(Level{c,
                            begin,
                            begin,
                            static_cast<uint32_t>(cands_.size()),
                            total,
                            eb,
                            static_cast<uint32_t>(entries_.size()),
                            top,
                            {-1, -1},
                            false});
  };
  enter(nullptr);
  while (!levels_.empty()) {
    Level &l = levels_.back();
    if (l.applied) {
      undo(l.c, t_.derivations[cands_[l.next - 1]]);
      total = l.total;
      l.applied = false;
    }
    if (out || l.next == l.end) {
      erase_from(l.begin);
      truncate(l.eb, l.top);
      add_pending(l.c);
      levels_.pop_back();
      continue;
    }
    const D &d = t_.derivations[cands_[l.next++]];
    apply(l, d);
    total = l.total + d.cx;
    l.applied = true;
    // A copy: the level may move when the next one is pushed.
    const Level parent = l;
    enter(&parent);
  }
  for (auto it = concepts.rbegin(); it != concepts.rend(); ++it) take_back(*it);
  return Result{static_cast<int>(best), !out, std::min(spent, nodes)};
}

}  // namespace exact
