// The rules of the depfile, which the table loader drives on one thread or on several: each
// piece of a line (at most 799 characters) gives a derivation its components.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "load/loader.h"
#include "scorer/tablerules.h"

namespace scorer {

namespace tablerules {

// A chunk taken right after its parse is checked and stored as it is parsed, and keeps only its
// messages. Chunks parsed side by side before the tables are allocated keep their pieces,
// which are checked and stored in file order; those parsed after are checked and stored at
// once, on any thread, and keep only their messages: a derivation given once has the same
// entries whatever the order of the stores. A derivation given twice (its entries claimed
// before) makes the order matter: then the depfile is read again in file order at the end.
class DepRules {
 public:
  DepRules(ComponentData *cd, std::string label) : cd_(cd), label_(std::move(label)) {}

  // Once the tables are allocated: later chunks of a file that can be read again are stored
  // as they are parsed.
  void allocated() {
    claimed_.reset(new std::atomic<uint64_t>[cd_->search->nderivations / 64 + 1]());
    allocated_.store(true, std::memory_order_release);
  }

  // One piece: its tokens, the values of the first four (in wide when one does not fit 32
  // bits), its line from the chunk's first.
  struct Piece {
    int32_t t[4];
    uint32_t line;
    int16_t k;
    uint8_t flags;
  };
  // A message of a chunk stored at once.
  struct Message {
    enum Kind : uint8_t { kLongLine, kToken, kSkipped, kBad } kind;
    uint32_t line;
    std::string what;
  };
  struct Chunk {
    std::vector<Piece> pieces;
    std::vector<std::array<int64_t, 4>> wide;
    uint32_t lines = 0;
    size_t bad_piece = SIZE_MAX;  // the first piece with a token that is not a number
    std::string bad_what;
    bool claims = false;  // stored through the claims: other chunks may be stored at parse
    bool stored = false;  // checked and stored when parsed: only messages are kept
    std::vector<Message> messages;
  };

  void parse(const load::Block &b, Chunk &c) {
    c.wide.clear();
    c.bad_piece = SIZE_MAX;
    c.messages.clear();
    c.claims = !b.in_order;
    c.stored = b.in_order || allocated_.load(std::memory_order_acquire);
    if (c.stored) {
      parse_and_store(b, c);
    } else {
      parse_pieces(b, c);
    }
  }

  load::Job::Outcome take(Chunk &c, load::Step &s) {
    const load::Job::Outcome r = c.stored ? take_messages(c, s.report) : take_pieces(c, s);
    lines_ += c.lines;
    if (c.pieces.capacity() > 0) spare_.put(std::move(c.pieces));
    return r;
  }

  // A derivation given twice: the entries and messages again, in file order on this thread.
  bool finish(load::Step &s) {
    if (!again_.load()) return true;
    // The components only: the complexities are cxfile's, which may be read meanwhile.
    SearchTables &t = *cd_->search;
    for (size_t j = 0; j < t.nderivations; ++j) t.derivations[j].m1 = t.derivations[j].m2 = 0;
    s.report.clear();
    lines_ = 0;
    warned_ = false;
    return s.reread() != load::Job::kFail;
  }

 private:
  enum : uint8_t { kLong = 1, kBlank = 2, kWide = 4 };

  // Stores a checked piece; through the claims: unless its entries were claimed before (then
  // the order matters).
  [[gnu::always_inline]] void store(bool claim, int k, const int64_t *t) {
    if (!claim) {
      store_components(cd_, static_cast<int>(t[0]), t[1], k - 3, t[2], t[3]);
      return;
    }
    const size_t at = cd_->search->concepts[t[0]].first + static_cast<size_t>(t[1]);
    const uint64_t bit = uint64_t{1} << (at % 64);
    if (claimed_[at / 64].fetch_or(bit, std::memory_order_relaxed) & bit) {
      again_.store(true, std::memory_order_relaxed);
      return;
    }
    store_components(cd_, static_cast<int>(t[0]), t[1], k - 3, t[2], t[3]);
  }

  // Lines of the common form (text::common_lines) are read many at once; a good one taken in
  // order is stored at once, any other goes the way of every piece.
  void parse_and_store(const load::Block &b, Chunk &c) {
    bool token_seen = false;
    std::string what;
    // A piece of k tokens, the first four of value t: checked, stored, or kept as a message.
    auto piece = [&](int k, const int64_t *t, bool is_blank, uint32_t line) {
      switch (check_dep(cd_, k, t, is_blank, what)) {
        case DepCheck::kStore:
          store(c.claims, k, t);
          return true;
        case DepCheck::kNothing:
          return true;
        case DepCheck::kSkipped:
          c.messages.push_back({Message::kSkipped, line, {}});
          return true;
        case DepCheck::kBad:
          c.messages.push_back({Message::kBad, line, std::move(what)});
          return false;  // the step fails here
      }
      return true;
    };
    c.lines = text::for_each_line(
        b.data, b.size,
        [&](const text::LineTokens &l, uint32_t line) {
          if (!c.claims && store_common(cd_, l)) return true;
          const int64_t t[5] = {l.t[0], l.t[1], l.t[2], l.t[3], 0};
          return piece(l.k, t, false, line);
        },
        [&](const char *data, size_t n, uint32_t line, bool long_line) {
          if (long_line) c.messages.push_back({Message::kLongLine, line, {}});
          int64_t t[5];
          TokenSpan bad;
          const int k = piece_tokens(data, n, t, bad);
          if (bad.len != 0 && !token_seen) {
            c.messages.push_back({Message::kToken, line, bad_token(data, bad)});
            token_seen = true;
          }
          return piece(k, t, k < 2 && blank(std::string_view(data, n)), line);
        });
  }

  void parse_pieces(const load::Block &b, Chunk &c) {
    c.pieces = spare_.get();
    c.pieces.clear();
    c.pieces.reserve(b.size / 8 + 1);
    c.lines = text::for_each_piece(b.data, b.size,
                                   [&](const char *data, size_t n, uint32_t line, bool long_line) {
                                     Piece piece{};
                                     piece.line = line;
                                     if (long_line) piece.flags |= kLong;
                                     int64_t t[5];
                                     TokenSpan bad;
                                     const int k = piece_tokens(data, n, t, bad);
                                     piece.k = static_cast<int16_t>(k > 1000 ? 1000 : k);
                                     if (k < 2 && blank(std::string_view(data, n)))
                                       piece.flags |= kBlank;
                                     bool wide = false;
                                     for (int j = 0; j < 4 && j < k; ++j)
                                       wide = wide || t[j] != static_cast<int32_t>(t[j]);
                                     if (wide) {
                                       piece.flags |= kWide;
                                       piece.t[0] = static_cast<int32_t>(c.wide.size());
                                       c.wide.push_back({t[0], t[1], t[2], t[3]});
                                     } else {
                                       for (int j = 0; j < 4; ++j)
                                         piece.t[j] = static_cast<int32_t>(t[j]);
                                     }
                                     if (bad.len != 0 && c.bad_piece == SIZE_MAX) {
                                       c.bad_piece = c.pieces.size();
                                       c.bad_what = bad_token(data, bad);
                                     }
                                     c.pieces.push_back(piece);
                                     return true;
                                   });
  }

  void token(long line, const std::string &what, Report &report) {
    if (warned_) return;
    report.warn(label_, line, what);
    warned_ = true;
  }

  load::Job::Outcome take_messages(const Chunk &c, Report &report) {
    for (const Message &m : c.messages) {
      const long line = lines_ + m.line;
      switch (m.kind) {
        case Message::kLongLine:
          report.warn(label_, line, text::long_line());
          break;
        case Message::kToken:
          token(line, m.what, report);
          break;
        case Message::kSkipped:
          report.warn(label_, line, kFewTokens);
          break;
        case Message::kBad:
          report.fail(label_, line, m.what);
          return load::Job::kFail;
      }
    }
    return load::Job::kMore;
  }

  load::Job::Outcome take_pieces(const Chunk &c, load::Step &s) {
    for (size_t j = 0; j < c.pieces.size(); ++j) {
      const Piece &p = c.pieces[j];
      const long line = lines_ + p.line;
      if (p.flags & kLong) s.report.warn(label_, line, text::long_line());
      if (j == c.bad_piece) token(line, c.bad_what, s.report);
      int64_t t[4];
      if (p.flags & kWide) {
        const auto &w = c.wide[static_cast<size_t>(p.t[0])];
        for (int q = 0; q < 4; ++q) t[q] = w[static_cast<size_t>(q)];
      } else {
        for (int q = 0; q < 4; ++q) t[q] = p.t[q];
      }
      std::string what;
      switch (check_dep(cd_, p.k, t, p.flags & kBlank, what)) {
        case DepCheck::kStore:
          store(c.claims, p.k, t);
          break;
        case DepCheck::kNothing:
          break;
        case DepCheck::kSkipped:
          s.report.warn(label_, line, kFewTokens);
          break;
        case DepCheck::kBad:
          s.report.fail(label_, line, what);
          return load::Job::kFail;
      }
    }
    return load::Job::kMore;
  }

  ComponentData *cd_;
  std::string label_;
  load::Recycler<std::vector<Piece>> spare_;
  long lines_ = 0;  // lines of the chunks taken
  bool warned_ = false;
  std::atomic<bool> allocated_{false};
  std::unique_ptr<std::atomic<uint64_t>[]> claimed_;  // a bit per derivation: stored
  std::atomic<bool> again_{false};                    // a derivation was given twice
};

}  // namespace tablerules

}  // namespace scorer
