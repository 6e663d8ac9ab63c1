// genworld: writes a seeded synthetic world for scorecomplexity and scorecost.
//
//   genworld --dir D --concepts N [--seed S] [--partitions P] [--min-part 4] [--max-part 30]
//            [--min-der 2] [--max-der 8] [--items 79] [--nhalf 40] [--leaves 400]
//            [--dead-ends 500]
//
// Files written into D (created when missing):
//   enumind.txt     concept index of every enumeration number 1..N-1, one per line
//   cxc.txt         "concept derivation totalcomplexity" triples, derivations in increasing order
//   cx.txt          "concept derivation complexity" triples, same order
//   dep.txt         "c d [comp1 [comp2]] " lines: a space after every number, so the newline is
//                   a token of its own and every listed component is stored
//   rmat.txt        "concept reciprocal" pairs, both directions of every reciprocal pair
//   partitions.txt  P lines of enumeration numbers
//   need.txt        need probabilities of the items, summing to 1
//   compex.txt      one line per enumeration number k (category k): its item numbers
//   scorecomplexity.opt, scorecost.opt   options files naming the files above by bare name
//
// Every partition line splits the items into k groups; each group gets a fresh enumeration
// number whose compex line lists the group's items, so one partition file means something to
// both programs. The other enumeration numbers get random item subsets.
//
// The world is built to be searchable within the default budget: components point to concepts
// of lower index (with a few exceptions), and a good share of derivations have no components
// (--leaves, per thousand). A share of the concepts form reciprocal pairs with one derivation
// from the reciprocal each, and a few concepts have no derivations at all (one in --dead-ends;
// 0 for none). Fewer derivations without components make the search harder: with --leaves 260
// --dead-ends 0 most lines of the full-size world spend the whole budget of the first pass. The
// same arguments give byte-identical files: the random generator and every draw from it are defined
// here, not by the standard library.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "partitions/random.h"

namespace {

// Capacity of the concept tables of scorecomplexity.
constexpr int64_t kMaxConcepts = 780000;

// Shares of the world, in parts per thousand unless noted.
constexpr uint64_t kTwoComponentPermille = 500;  // of those with components: two of them
constexpr uint64_t kAnyComponentPermille = 20;   // components not restricted to lower indices
constexpr int64_t kConceptsPerPair = 40;         // one reciprocal pair per this many concepts
constexpr int kMaxComplexity = 20;
constexpr int kMaxRandomCategory = 8;  // members of a category outside the partitions
constexpr int kNeedUnits = 1000000;    // need values are multiples of 1/kNeedUnits

// xoshiro256** seeded through splitmix64: fixed output for a fixed seed on every platform.
using Rng = partitions::Random;

template <class T>
void shuffle(std::vector<T> &v, Rng &rng) {
  for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[rng.below(i)]);
}

// Buffered text output; numbers are formatted with to_chars.
class Writer {
 public:
  Writer(const std::string &dir, const char *name) : path_(dir + "/" + name) {
    fp_ = std::fopen(path_.c_str(), "wb");
    if (!fp_) fail("cannot open for writing");
    buf_.resize(1 << 20);
  }
  Writer(const Writer &) = delete;
  Writer &operator=(const Writer &) = delete;
  ~Writer() {
    if (fp_) close();
  }

  Writer &num(int64_t v) {
    room(24);
    auto r = std::to_chars(buf_.data() + len_, buf_.data() + buf_.size(), v);
    len_ = static_cast<size_t>(r.ptr - buf_.data());
    return *this;
  }
  Writer &ch(char c) {
    room(1);
    buf_[len_++] = c;
    return *this;
  }
  Writer &str(std::string_view s) {
    room(s.size());
    std::memcpy(buf_.data() + len_, s.data(), s.size());
    len_ += s.size();
    return *this;
  }

  void close() {
    flush();
    if (std::fclose(fp_) != 0) {
      fp_ = nullptr;
      fail("write failed");
    }
    fp_ = nullptr;
  }

 private:
  void room(size_t n) {
    if (len_ + n > buf_.size()) flush();
    if (n > buf_.size()) buf_.resize(n);
  }
  void flush() {
    if (len_ && std::fwrite(buf_.data(), 1, len_, fp_) != len_) fail("write failed");
    len_ = 0;
  }
  [[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "genworld: %s: %s\n", path_.c_str(), what);
    std::exit(1);
  }

  std::string path_;
  FILE *fp_ = nullptr;
  std::vector<char> buf_;
  size_t len_ = 0;
};

struct Config {
  std::string dir;
  int64_t concepts = -1;
  uint64_t seed = 1;
  int64_t partitions = 20;
  int64_t min_part = 4, max_part = 30;
  int64_t min_der = 2, max_der = 8;
  int64_t items = 79;
  int64_t nhalf = 40;
  int64_t leaves = 400;     // derivations without components, per thousand
  int64_t dead_ends = 500;  // one concept without derivations per this many (0: none)
};

const char kUsage[] =
    "usage: genworld --dir D --concepts N [--seed S] [--partitions P] [--min-part 4]\n"
    "                [--max-part 30] [--min-der 2] [--max-der 8] [--items 79] [--nhalf 40]\n"
    "                [--leaves 400] [--dead-ends 500]\n";

// What --help writes: the usage and what every option means.
const char kHelp[] =
    "\n"
    "Writes a seeded synthetic world into D: the five tables of scorecomplexity (enumind.txt,\n"
    "cxc.txt, cx.txt, dep.txt, rmat.txt), the need values (need.txt) and categories\n"
    "(compex.txt) of scorecost, a partition file that both programs read (partitions.txt),\n"
    "and an options file for each program (scorecomplexity.opt, scorecost.opt) that names\n"
    "these files by bare name. The same options give byte-identical files.\n"
    "\n"
    "A number k of a partition line is at once enumeration number k (line k of enumind.txt\n"
    "gives its concept) and category k (line k of compex.txt lists its items). Every line of\n"
    "partitions.txt splits the items into groups, each with a fresh number whose compex line\n"
    "lists the group; the other numbers get random sets of 1 to 8 items.\n"
    "\n"
    "  --dir D          the folder written, created when missing (required)\n"
    "  --concepts N     concepts 0..N-1, N from 2 to 780000 (required); the enumeration\n"
    "                   numbers and the categories are 1..N-1 (the full-size world: 180000)\n"
    "  --seed S         seed of every random choice (default 1)\n"
    "  --partitions P   lines of partitions.txt (default 20)\n"
    "  --min-part K     fewest categories of a partition line (default 4)\n"
    "  --max-part K     most categories of a partition line (default 30)\n"
    "  --min-der K      fewest derivations of a concept (default 2)\n"
    "  --max-der K      most derivations of a concept (default 8)\n"
    "  --items K        items, one need value each, summing to 1 (default 79)\n"
    "  --nhalf K        items 1..K form the first family tree; written into scorecost.opt\n"
    "                   (default 40)\n"
    "  --leaves K       derivations without components, per thousand; fewer make the search\n"
    "                   harder (default 400)\n"
    "  --dead-ends K    one concept in K has no derivation at all; 0 for none (default 500)\n"
    "  --help, -h       this text\n";

[[noreturn]] void usage_error(const std::string &what) {
  std::fprintf(stderr, "genworld: %s\n%s", what.c_str(), kUsage);
  std::exit(1);
}

int64_t parse_int(const std::string &name, const std::string &text) {
  int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size())
    usage_error("--" + name + ": not an integer: '" + text + "'");
  return v;
}

Config parse_args(int argc, char **argv) {
  Config c;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      std::exit(0);
    }
    if (arg.rfind("--", 0) != 0) usage_error("unexpected argument '" + arg + "'");
    std::string name = arg.substr(2), value;
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    } else {
      if (i + 1 >= argc) usage_error("--" + name + " needs a value");
      value = argv[++i];
    }
    if (name == "dir") {
      c.dir = value;
      continue;
    }
    int64_t v = parse_int(name, value);
    if (name == "concepts")
      c.concepts = v;
    else if (name == "seed")
      c.seed = static_cast<uint64_t>(v);
    else if (name == "partitions")
      c.partitions = v;
    else if (name == "min-part")
      c.min_part = v;
    else if (name == "max-part")
      c.max_part = v;
    else if (name == "min-der")
      c.min_der = v;
    else if (name == "max-der")
      c.max_der = v;
    else if (name == "items")
      c.items = v;
    else if (name == "nhalf")
      c.nhalf = v;
    else if (name == "leaves")
      c.leaves = v;
    else if (name == "dead-ends")
      c.dead_ends = v;
    else
      usage_error("unknown option --" + name);
  }
  if (c.dir.empty()) usage_error("--dir is required");
  if (c.concepts < 2 || c.concepts > kMaxConcepts)
    usage_error("--concepts must be 2.." + std::to_string(kMaxConcepts));
  if (c.partitions < 0) usage_error("--partitions must not be negative");
  if (c.min_der < 0 || c.max_der < c.min_der) usage_error("need 0 <= --min-der <= --max-der");
  if (c.leaves < 0 || c.leaves > 1000) usage_error("--leaves must be 0..1000");
  if (c.dead_ends < 0) usage_error("--dead-ends must not be negative");
  if (c.items < 1 || c.items > 100000) usage_error("--items must be 1..100000");
  if (c.nhalf < 0 || c.nhalf > c.items) usage_error("--nhalf must be 0..items");
  if (c.min_part < 1 || c.max_part < c.min_part) usage_error("need 1 <= --min-part <= --max-part");
  if (c.partitions > 0 && c.min_part > c.items)
    usage_error("--min-part exceeds --items: a line splits the items into nonempty groups");
  if (c.partitions * c.min_part > c.concepts - 1)
    usage_error("--partitions x --min-part exceeds the " + std::to_string(c.concepts - 1) +
                " enumeration numbers");
  return c;
}

// One derivation as the tables describe it.
struct Derivation {
  int ncomp = 0;
  int64_t comp[2] = {0, 0};
  int cx = 0;
};

void write_options(const Config &c) {
  Writer sc(c.dir, "scorecomplexity.opt");
  sc.str("--enumindfile=enumind.txt\n--cxcfile=cxc.txt\n--depfile=dep.txt\n--cxfile=cx.txt\n")
      .str("--rmatfile=rmat.txt\n--partfile=partitions.txt\n--outfile=complexity.out\n");
  sc.close();
  Writer co(c.dir, "scorecost.opt");
  co.str("--needfile=need.txt\n--compexfile=compex.txt\n--nhalf=").num(c.nhalf);
  co.str("\n--partfile=partitions.txt\n--outfile=cost.out\n");
  co.close();
}

void generate(const Config &c) {
  Rng rng(c.seed);
  const int64_t n = c.concepts;

  // Enumeration numbers 1..n-1 name the concepts 1..n-1 in random order; concept 0 is left
  // unnamed, so a component or a partition never means it by accident.
  {
    std::vector<int64_t> named(static_cast<size_t>(n - 1));
    std::iota(named.begin(), named.end(), 1);
    shuffle(named, rng);
    Writer w(c.dir, "enumind.txt");
    for (int64_t v : named) w.num(v).ch('\n');
    w.close();
  }

  // Concepts without derivations, and reciprocal pairs among the others.
  std::vector<int64_t> order(static_cast<size_t>(n - 1));
  std::iota(order.begin(), order.end(), 1);
  shuffle(order, rng);
  std::vector<char> dead(static_cast<size_t>(n), 0);
  std::vector<int64_t> recip(static_cast<size_t>(n), 0);
  size_t next = 0;
  // At least one of each in every world of ten concepts or more, so small worlds exercise them.
  const int64_t ndead = n >= 10 && c.dead_ends > 0 ? (n + c.dead_ends - 1) / c.dead_ends : 0;
  const int64_t npairs = n >= 10 ? (n + kConceptsPerPair - 1) / kConceptsPerPair : 0;
  for (int64_t k = 0; k < ndead && next < order.size(); ++k)
    dead[static_cast<size_t>(order[next++])] = 1;
  std::vector<std::pair<int64_t, int64_t>> pairs;
  if (c.max_der >= 1) {
    for (int64_t k = 0; k < npairs && next + 1 < order.size(); ++k) {
      int64_t a = order[next++], b = order[next++];
      recip[static_cast<size_t>(a)] = b;
      recip[static_cast<size_t>(b)] = a;
      pairs.emplace_back(a, b);
    }
  }
  {
    Writer w(c.dir, "rmat.txt");
    for (auto [a, b] : pairs) w.num(a).ch(' ').num(b).ch('\n').num(b).ch(' ').num(a).ch('\n');
    w.close();
  }

  // Derivations, concept by concept, streamed into the three tables.
  {
    Writer wcxc(c.dir, "cxc.txt"), wcx(c.dir, "cx.txt"), wdep(c.dir, "dep.txt");
    std::vector<Derivation> ders;
    for (int64_t ci = 0; ci < n; ++ci) {
      const size_t cu = static_cast<size_t>(ci);
      int64_t nder = dead[cu] ? 0 : rng.range(c.min_der, c.max_der);
      // A concept of a pair needs its derivation from the reciprocal and at least one other.
      if (recip[cu] && nder < std::min<int64_t>(2, c.max_der))
        nder = std::min<int64_t>(2, c.max_der);
      int64_t from_recip = recip[cu] ? rng.range(0, nder - 1) : -1;
      ders.assign(static_cast<size_t>(nder), Derivation{});
      for (int64_t i = 0; i < nder; ++i) {
        Derivation &d = ders[static_cast<size_t>(i)];
        d.cx = static_cast<int>(rng.range(1, kMaxComplexity));
        if (i == from_recip) {
          d.ncomp = 1;
          d.comp[0] = recip[cu];
          continue;
        }
        // Concept 0 is never named, so it gets plain derivations.
        if (ci == 0 || rng.permille(static_cast<uint64_t>(c.leaves))) continue;
        int want = rng.permille(kTwoComponentPermille) ? 2 : 1;
        for (int s = 0; s < want; ++s) {
          int64_t m;
          if (ci > 1 && !rng.permille(kAnyComponentPermille)) {
            m = rng.range(1, ci - 1);  // a simpler concept
          } else {
            if (n < 3) break;
            m = rng.range(1, n - 2);  // any concept but ci and 0
            if (m >= ci) ++m;
          }
          if (s == 1 && m == d.comp[0]) continue;  // two equal components are one
          d.comp[d.ncomp++] = m;
        }
        // A paired concept has exactly one derivation from its reciprocal.
        if (d.ncomp == 1 && d.comp[0] == recip[cu]) d.ncomp = 0;
      }
      for (int64_t i = 0; i < nder; ++i) {
        const Derivation &d = ders[static_cast<size_t>(i)];
        wcx.num(ci).ch(' ').num(i).ch(' ').num(d.cx).ch('\n');
        wcxc.num(ci).ch(' ').num(i).ch(' ').num(d.cx + 10 * d.ncomp).ch('\n');
        wdep.num(ci).ch(' ').num(i).ch(' ');
        for (int s = 0; s < d.ncomp; ++s) wdep.num(d.comp[s]).ch(' ');
        wdep.ch('\n');
      }
    }
    wcxc.close();
    wcx.close();
    wdep.close();
  }

  // Partition lines and the categories they name.
  std::vector<std::vector<int>> compex(static_cast<size_t>(n));  // by enumeration number
  std::vector<int> items(static_cast<size_t>(c.items));
  std::iota(items.begin(), items.end(), 1);
  {
    std::vector<int64_t> fresh(static_cast<size_t>(n - 1));
    std::iota(fresh.begin(), fresh.end(), 1);
    shuffle(fresh, rng);
    std::vector<int64_t> cuts(static_cast<size_t>(c.items - 1));
    size_t used = 0;
    Writer w(c.dir, "partitions.txt");
    for (int64_t line = 0; line < c.partitions; ++line) {
      // Leave enough fresh numbers for the lines still to come.
      int64_t left = static_cast<int64_t>(fresh.size() - used);
      int64_t hi = std::min({c.max_part, c.items, left - c.min_part * (c.partitions - line - 1)});
      int64_t k = rng.range(c.min_part, hi);
      shuffle(items, rng);
      // k-1 distinct cut positions among 1..items-1, by a partial shuffle.
      std::iota(cuts.begin(), cuts.end(), 1);
      for (int64_t j = 0; j < k - 1; ++j)
        std::swap(cuts[static_cast<size_t>(j)],
                  cuts[static_cast<size_t>(rng.range(j, c.items - 2))]);
      std::sort(cuts.begin(), cuts.begin() + (k - 1));
      int64_t start = 0;
      for (int64_t g = 0; g < k; ++g) {
        int64_t end = g < k - 1 ? cuts[static_cast<size_t>(g)] : c.items;
        int64_t e = fresh[used++];
        auto &members = compex[static_cast<size_t>(e)];
        members.assign(items.begin() + start, items.begin() + end);
        std::sort(members.begin(), members.end());
        if (g) w.ch(' ');
        w.num(e);
        start = end;
      }
      w.ch('\n');
    }
    w.close();
  }

  // The other categories: random item subsets. A category of a partition has at least one
  // member, so an empty list marks the ones still to fill.
  {
    int64_t most = std::min<int64_t>(kMaxRandomCategory, c.items);
    Writer w(c.dir, "compex.txt");
    for (int64_t e = 1; e < n; ++e) {
      auto &members = compex[static_cast<size_t>(e)];
      if (members.empty()) {
        int64_t s = rng.range(1, most);
        for (int64_t j = 0; j < s; ++j)
          std::swap(items[static_cast<size_t>(j)],
                    items[static_cast<size_t>(rng.range(j, c.items - 1))]);
        members.assign(items.begin(), items.begin() + s);
        std::sort(members.begin(), members.end());
      }
      for (size_t j = 0; j < members.size(); ++j) {
        if (j) w.ch(' ');
        w.num(members[j]);
      }
      w.ch('\n');
      std::vector<int>().swap(members);
    }
    w.close();
  }

  // Need probabilities: whole multiples of 1/kNeedUnits that add up to exactly 1, written as
  // decimals; about one item in twenty has need 0.
  {
    std::vector<int64_t> weight(static_cast<size_t>(c.items));
    for (auto &x : weight) x = rng.permille(50) ? 0 : rng.range(1, 1000);
    if (std::all_of(weight.begin(), weight.end(), [](int64_t x) { return x == 0; })) weight[0] = 1;
    int64_t sum = std::accumulate(weight.begin(), weight.end(), int64_t{0});
    std::vector<int64_t> units(weight.size());
    int64_t given = 0;
    for (size_t i = 0; i < weight.size(); ++i) {
      units[i] = weight[i] * kNeedUnits / sum;
      given += units[i];
    }
    // The rounding remainder goes to the items of positive weight, one unit each, in order.
    for (size_t i = 0; given < kNeedUnits; i = (i + 1) % weight.size())
      if (weight[i]) ++units[i], ++given;
    Writer w(c.dir, "need.txt");
    char frac[8];
    for (int64_t u : units) {
      std::snprintf(frac, sizeof frac, "%06d", static_cast<int>(u % kNeedUnits));
      w.num(u / kNeedUnits).ch('.').str(frac).ch('\n');
    }
    w.close();
  }

  write_options(c);
}

}  // namespace

int main(int argc, char **argv) {
  Config c = parse_args(argc, argv);
  std::error_code ec;
  std::filesystem::create_directories(c.dir, ec);
  if (ec) {
    std::fprintf(stderr, "genworld: %s: %s\n", c.dir.c_str(), ec.message().c_str());
    return 1;
  }
  generate(c);
  return 0;
}
