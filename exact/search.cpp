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
// Rule 2, lower bound. Concepts not present yet (new) cost at least their lowest derivation
// (Facts::lowest). With a set of concepts marked, let L(x), for a new unmarked concept x, be
// the least over x's kept derivations d of cx(d) plus B(d), and R(x) the new unmarked concepts
// that L looks at below x (x included): B(d) is 0 without new unmarked components, L(m) for
// one, and L(m1) + L(m2) for two, the second worked out with R(m1) marked too; at the last
// level L(x) is lowest(x), and x itself is marked while its derivations are explored. By
// induction, any completion pays at least L(x) for its concepts in R(x), whatever the marks:
// it derives x by a kept derivation d (or one that costs at least the least found so far,
// where the exploration stops) and pays cx(d) and, the regions of m1 and m2 being disjoint,
// what each of them counts; a marked concept is counted as 0, which it costs at least. The
// same over a pending concept p's kept derivations gives least(p), a bound of what p's
// derivation and the concepts of R(p) cost. The pending concepts are worked out in turn, each
// with the regions of those before it marked: the regions are disjoint and hold no pending
// concept, so
//   total + sum over pending p of least(p)
// is no higher than the total of any completion, and a node whose bound is not below the best
// total found is cut (as soon as the sum so far reaches it). A pending concept without a
// derivation to keep ends its branch. The bound explores the derivations of new concepts two
// levels below a pending concept's derivations: deeper, it costs more than it cuts.
//
// Rule 3: a derivation whose complexity is BIGCOST or more gives a total that counts as none.
//
// The search takes the pending concept with the fewest derivations to keep (a single one is
// no choice at all; among equals the dearest), and tries them in the order of their complexity
// plus the bound of their new components, so that good totals are found early and cut more.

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
  ++sx.busy;
  const size_t begin = cands_.size();
  candidates(x);
  int64_t least = BIGCOST;
  for (size_t q = begin; q < cands_.size(); ++q) {
    const D &d = t_.derivations[cands_[q]];
    if (d.cx >= least) break;  // stored cheapest first
    least = std::min(least, d.cx + brought(d, depth - 1));
  }
  erase_from(begin);
  --sx.busy;
  return least;
}

// The lower bound of the new components of d (neither present nor marked), each explored to
// `depth` levels: the first, then the second with the concepts the first counted marked, so
// that the two count distinct concepts and add up.
int64_t Search::brought(const D &d, int depth) {
  const Comps m(d);
  auto fresh = [&](int32_t x) {
    const Slot &s = slots_[static_cast<size_t>(x)];
    return s.present == 0 && s.busy == 0;
  };
  const bool a = !m.none() && fresh(m.a), b = !m.none() && m.b != m.a && fresh(m.b);
  if (!a && !b) return 0;
  if (!a || !b) return deep(a ? m.a : m.b, depth);
  const size_t r0 = region_.size();
  const int64_t va = deep(m.a, depth);
  const size_t r1 = region_.size();
  mark(r0, r1, 1);
  const int64_t vb = slots_[static_cast<size_t>(m.b)].busy == 0 ? deep(m.b, depth) : 0;
  mark(r0, r1, -1);
  return std::min<int64_t>(va + vb, BIGCOST);
}

void Search::mark(size_t from, size_t to, int by) {
  for (size_t i = from; i < to; ++i) slots_[static_cast<size_t>(region_[i])].busy += by;
}

// Rule 2 for pending concept p at this node: its kept derivations, least(p), and the concepts
// it looked at and counted, kept in pool_.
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
    if (facts_.nonnegative) {
      Slot &sp = slots_[static_cast<size_t>(p)];
      ++sp.busy;
      for (size_t q = begin; q < cands_.size(); ++q) {
        const D &d = t_.derivations[cands_[q]];
        if (d.cx >= e.least) break;
        e.least = std::min(e.least, d.cx + brought(d, depth_));
      }
      --sp.busy;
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
// entries_ and sets *pick to the concept to derive next. Each entry is worked out with the
// concepts counted by the entries before it marked, so their regions are disjoint and their
// bounds add up. From the entries of the parent node (parent: the level that applied a
// derivation, null at the first node), an entry is taken over when the node's changes (the
// parent's concept, and the components its derivation made present) are none of the concepts
// it looked at: what it read is as it was, but for marks, and a bound found with other
// concepts marked is still a bound of what its region's concepts cost. The entries worked out
// again come after those taken over, with all of theirs marked, so the regions stay disjoint.
int64_t Search::lower_bound(int64_t total, int64_t best, const Level *parent, int *pick) {
  const size_t eb = entries_.size();
  int64_t bound = total;
  bool dead = false;
  // Adds an entry to the node; false when the node is cut.
  auto add = [&](const Entry &e) {
    entries_.push_back(e);
    for (uint32_t r = e.region_begin; r < e.region_end; ++r) {
      ++slots_[static_cast<size_t>(pool_[r])].busy;
    }
    if (e.kept == 0) {
      dead = true;
      return false;
    }
    if (!facts_.nonnegative) return true;
    bound = std::min<int64_t>(bound + e.least, kUnreachable / 2);
    return bound < best;
  };
  auto unmark = [&] {
    for (size_t k = eb; k < entries_.size(); ++k) {
      const Entry &e = entries_[k];
      for (uint32_t r = e.region_begin; r < e.region_end; ++r) {
        --slots_[static_cast<size_t>(pool_[r])].busy;
      }
    }
  };
  auto cut = [&] {
    unmark();
    return dead ? kUnreachable : bound;
  };
  if (!parent) {
    for (int p : pending_) {
      if (!add(evaluate(p))) return cut();
    }
  } else {
    const int32_t c = parent->c, a = parent->added[0], b = parent->added[1];
    again_.clear();
    for (uint32_t k = parent->eb; k < parent->ee; ++k) {
      const Entry e = entries_[k];
      if (e.p == c) continue;
      bool same = true;
      for (uint32_t q = e.seen_begin; q < e.seen_end && same; ++q) {
        const int32_t x = pool_[q];
        same = x != c && x != a && x != b;
      }
      if (!same) {
        again_.push_back(e.p);
      } else if (!add(e)) {
        return cut();
      }
    }
    for (int32_t m : {a, b}) {
      if (m >= 0) again_.push_back(m);
    }
    for (int32_t p : again_) {
      if (!add(evaluate(p))) return cut();
    }
  }
  unmark();
  uint32_t fewest = std::numeric_limits<uint32_t>::max();
  int64_t dearest = -1;
  *pick = -1;
  for (size_t k = eb; k < entries_.size(); ++k) {
    const Entry &e = entries_[k];
    if (e.kept < fewest || (e.kept == fewest && e.least > dearest)) {
      fewest = e.kept;
      dearest = e.least;
      *pick = e.p;
    }
  }
  if (!facts_.nonnegative) return std::numeric_limits<int64_t>::min();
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
