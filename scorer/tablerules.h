// The rules of scorecomplexity's five tables, which the table loader (load/) drives on one
// thread or on several: what a group of numbers or a depfile piece does to the tables, what is
// bad input, and the messages. loadplan.cpp lists the loading steps.
#pragma once

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "load/numbertable.h"
#include "scorer/searchtables.h"
#include "scorer/tables.h"
#include "text/messages.h"
#include "text/numbers.h"
#include "text/piececut.h"
#include "text/pieces.h"
#include "text/tokens.h"

namespace scorer {

namespace tablerules {

using load::Job;
using load::Report;
using text::line_of_number;
using text::line_of_offset;
using text::NumberScanner;
using text::piece_tokens;
using text::TokenSpan;

using load::Bad;

inline std::string concept_range(int64_t v, const char *what) {
  return text::outside_range(what, v, NCONCEPTS - 1);
}

inline bool valid_concept(int64_t c) {
  return c >= 0 && c < NCONCEPTS;
}

inline std::string derivation_range(const ComponentData *cd, int c, int64_t d) {
  return text::outside_derivations(d, cd->nder[c], c);
}

inline bool valid_derivation(const ComponentData *cd, int c, int64_t d) {
  return d >= 0 && d < cd->nder[c];
}

// The "%d" tables: what each does with a group of its numbers. take returns false and sets bad
// when the group is bad input.
struct EnumSink {
  static constexpr size_t N = 1;
  ComponentData *cd;
  int k = 0;
  bool take(const int *v, Bad &bad) {
    if (++k > NCONCEPTS - 1) {
      bad = {0, text::too_many_enumeration_numbers(NCONCEPTS - 1)};
      return false;
    }
    if (!valid_concept(v[0])) {
      bad = {0, concept_range(v[0], "concept index")};
      return false;
    }
    cd->enumind[k] = v[0];
    cd->nenumind = k;
    return true;
  }
};

// The derivations claimed in all (the sum of nder) may exceed the triples of cxcfile by this
// many at any point of its reading: the tables take memory in proportion to the file, not to
// the indices it names. A file that lists every derivation claims no more than its triples; the
// margin admits concepts whose derivations are listed from the last down.
inline constexpr int64_t kClaimMargin = int64_t{1} << 16;

struct NderSink {
  static constexpr size_t N = 3;
  ComponentData *cd;
  // Set once a triple lowers the count of its concept: only then can the second reading of
  // cxcfile find a derivation index beyond a count, and only then is it read.
  std::atomic<bool> lowered{false};
  int64_t triples = 0;  // taken so far
  int64_t claimed = 0;  // the sum of nder so far
  [[gnu::always_inline]] static bool check(const int *t, Bad &bad) {
    if (!valid_concept(t[0])) {
      bad = {0, concept_range(t[0], "concept index")};
      return false;
    }
    if (t[1] < 0 || t[1] == INT_MAX) {
      bad = {1, text::outside_range("derivation index", t[1], INT_MAX - 1)};
      return false;
    }
    return true;
  }
  [[gnu::always_inline]] bool take(const int *t, Bad &bad) {
    if (!check(t, bad)) return false;
    const int64_t claimed_after = claimed - cd->nder[t[0]] + t[1] + 1;
    ++triples;
    if (claimed_after > triples + kClaimMargin) {
      bad = {1, text::claims_too_many(t[1], claimed_after, triples, kClaimMargin)};
      return false;
    }
    claimed = claimed_after;
    if (t[1] + 1 < cd->nder[t[0]]) lowered.store(true, std::memory_order_relaxed);
    cd->nder[t[0]] = t[1] + 1;
    return true;
  }
};

// Where the loader writes derivation d of concept c (see finishsearchtables).
inline SearchTables::Derivation &record(const ComponentData *cd, int c, int64_t d) {
  SearchTables &t = *cd->search;
  return t.derivations[t.concepts[c].first + static_cast<size_t>(d)];
}

// cxfile: triples (concept, derivation, complexity) into the records; the second reading of
// cxcfile (store false): triples checked, their values not kept, as the search never reads them.
struct ValueSink {
  static constexpr size_t N = 3;
  const ComponentData *cd;
  bool store;
  bool take(const int *t, Bad &bad) {
    if (!valid_concept(t[0])) {
      bad = {0, concept_range(t[0], "concept index")};
      return false;
    }
    if (!valid_derivation(cd, t[0], t[1])) {
      bad = {1, derivation_range(cd, t[0], t[1])};
      return false;
    }
    if (store) record(cd, t[0], t[1]).cx = t[2];
    return true;
  }
};

struct RecipSink {
  static constexpr size_t N = 2;
  // A world may have no reciprocal concepts.
  static constexpr bool kMayBeEmpty = true;
  ComponentData *cd;
  bool take(const int *t, Bad &bad) {
    if (!valid_concept(t[0])) {
      bad = {0, concept_range(t[0], "concept index")};
      return false;
    }
    if (!valid_concept(t[1])) {
      bad = {1, concept_range(t[1], "reciprocal concept index")};
      return false;
    }
    cd->recip[t[0]] = t[1];
    return true;
  }
};

// The records of the search's layout, one per derivation that cxcfile gives, zero-filled: no
// components, complexity 0.
inline void allocate_tables(ComponentData *cd) {
  cd->search = allocatesearchtables(cd->nder);
}

// Writes what one depfile line gives derivation d of concept c: n components (none when n is 0
// or less), a line given again replacing what the earlier one gave.
inline void store_components(const ComponentData *cd, int c, int64_t d, int n, int64_t first,
                             int64_t second) {
  SearchTables::Derivation &r = record(cd, c, d);
  r.m1 = n >= 1 ? static_cast<int32_t>(first) + 1 : 0;
  r.m2 = n >= 2 ? static_cast<int32_t>(second) + 1 : 0;
}

inline bool blank(std::string_view piece) {
  for (char ch : piece) {
    if (!text::is_space(ch)) return false;
  }
  return true;
}

// The warning for the first depfile token of a file that is not a number.
inline std::string bad_token(const char *data, const TokenSpan &bad) {
  const std::string_view token(data + bad.at, bad.len);
  return text::token_warning(token, text::token_value(token));
}

// What a depfile piece asks for, checked without storing: a store, nothing, a skip with a
// warning, or bad input (what says what is wrong).
enum class DepCheck { kStore, kNothing, kSkipped, kBad };

[[gnu::always_inline]] inline DepCheck check_dep(const ComponentData *cd, int k, const int64_t *t,
                                                 bool is_blank, std::string &what) {
  if (k < 2 || k > 5) {
    if (k > 5) {
      what = text::too_many_components(k - 3);
      return DepCheck::kBad;
    }
    return is_blank ? DepCheck::kNothing : DepCheck::kSkipped;
  }
  const int n = k - 3;
  const int64_t first = n >= 1 ? t[2] : 0, second = n >= 2 ? t[3] : 0;
  if (!valid_concept(t[0])) {
    what = concept_range(t[0], "concept index");
  } else if (!valid_derivation(cd, static_cast<int>(t[0]), t[1])) {
    what = derivation_range(cd, static_cast<int>(t[0]), t[1]);
  } else if (!valid_concept(first) || !valid_concept(second)) {
    what = concept_range(valid_concept(first) ? second : first, "component");
  } else {
    return DepCheck::kStore;
  }
  return DepCheck::kBad;
}

// Stores what a depfile line of the common form gives (text::common_lines: 2 to 5 tokens of
// at most 8 digits) when it is good input, as check_dep and store_components would; false when
// it is not, for check_dep to say what is wrong.
inline bool store_common(const ComponentData *cd, const text::LineTokens &l) {
  const int n = l.k - 3;
  const int32_t c = l.t[0], first = n >= 1 ? l.t[2] : 0, second = n >= 2 ? l.t[3] : 0;
  if (c >= NCONCEPTS || l.t[1] >= cd->nder[c] || first >= NCONCEPTS || second >= NCONCEPTS)
    return false;
  store_components(cd, c, l.t[1], n, first, second);
  return true;
}

using text::kFewTokens;

// The loading steps of the five tables, in the order of their messages, from the files that
// files names (file_options), which must outlive the loading.
void plan(load::Plan &p, ComponentData *cd, const std::array<pipeline::FileOption, 8> &files);

}  // namespace tablerules

}  // namespace scorer
