// The generated worlds satisfy what the loaders of both programs check, and the seed alone
// decides their bytes. genworld runs as a process; its path comes from the build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr long kNConcepts = 780000;  // capacity of the concept tables of scorecomplexity
constexpr long kBigCost = 999999;

struct World {
  const char *name;
  // concepts counts concept 0 as well, so the enumeration numbers run from 1 to concepts - 1. Rows
  // that leave out the last two values get the defaults 400 and 500.
  long concepts, partitions, min_part, max_part, min_der, max_der, items, nhalf, seed;
  long leaves = 400, dead_ends = 500;  // per thousand; one concept without derivations in ...
};

// The column after nhalf is the seed.
const World kWorlds[] = {
    {"tiny", 30, 3, 4, 30, 2, 8, 79, 40, 1},
    {"small", 2000, 20, 4, 30, 2, 8, 79, 40, 2},
    {"few_items", 5000, 100, 1, 10, 0, 3, 10, 0, 3},
    {"one_derivation", 12, 2, 1, 3, 1, 1, 5, 5, 4},
    {"smallest", 2, 1, 1, 1, 0, 2, 1, 1, 5},
    // The benchmark's hard world in small: fewer derivations without components, no dead ends.
    {"hard", 3000, 30, 4, 30, 2, 8, 79, 40, 6, 260, 0},
    {"all_leaves", 500, 10, 1, 8, 1, 4, 20, 10, 7, 1000, 50},
    {"no_leaves", 500, 10, 1, 8, 1, 4, 20, 10, 8, 0, 50},
};

// GoogleTest finds this through the namespace of World and prints the name for a failed case;
// without it the raw bytes of the struct would be shown.
void PrintTo(const World &w, std::ostream *os) {
  *os << w.name;
}

fs::path run_genworld(const World &w, const std::string &tag) {
  // The process id keeps apart the folders of runs side by side (ctest -j, several build
  // trees): TempDir is /tmp for all of them.
  fs::path dir = fs::path(testing::TempDir()) /
                 ("tools_genworld_" + tag + "_" + w.name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  std::ostringstream cmd;
  cmd << '"' << GENWORLD_PATH << "\" --dir \"" << dir.string() << "\" --concepts " << w.concepts
      << " --partitions " << w.partitions << " --min-part " << w.min_part << " --max-part "
      << w.max_part << " --min-der " << w.min_der << " --max-der " << w.max_der << " --items "
      << w.items << " --nhalf " << w.nhalf << " --seed " << w.seed << " --leaves " << w.leaves
      << " --dead-ends " << w.dead_ends;
  EXPECT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();
  return dir;
}

std::string slurp(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const fs::path &p) {
  std::vector<std::string> lines;
  std::string text = slurp(p), line;
  // std::getline gives the same lines with or without a final line end, so a missing one has to be
  // looked for in the text itself.
  EXPECT_TRUE(text.empty() || text.back() == '\n') << p << " does not end with a newline";
  std::istringstream s(text);
  while (std::getline(s, line)) lines.push_back(line);
  return lines;
}

std::vector<long> numbers_of(const std::string &line) {
  std::vector<long> v;
  std::istringstream s(line);
  long x;
  while (s >> x) v.push_back(x);
  // The loop stops at the first token that is no number. Only a stop at the end of the line is
  // right: for "1 2 x" it stops at the x with eof not set, for "1 2 " at the end.
  EXPECT_TRUE(s.eof()) << "not a number in '" << line << "'";
  return v;
}

const char *const kFiles[] = {"enumind.txt",  "cxc.txt",        "cx.txt",
                              "dep.txt",      "rmat.txt",       "need.txt",
                              "compex.txt",   "partitions.txt", "scorecomplexity.opt",
                              "scorecost.opt"};

class GenWorld : public testing::TestWithParam<World> {};

// The checks build on each other: nder and comps are filled from the derivation tables and used
// for the reciprocal pairs and the share of leaves; members is filled from compex.txt and used for
// the partitions. Range checks made with ASSERT stop the test before a bad value can serve as an
// index.
TEST_P(GenWorld, FilesSatisfyTheLoaderChecks) {
  const World w = GetParam();
  fs::path dir = run_genworld(w, "check");
  const long n = w.concepts;

  // Enumeration numbers 1..n-1 name the concepts 1..n-1, each once.
  std::vector<long> enumind{0};
  for (const auto &line : lines_of(dir / "enumind.txt")) {
    auto v = numbers_of(line);
    ASSERT_EQ(v.size(), 1u) << line;
    enumind.push_back(v[0]);
  }
  ASSERT_EQ(static_cast<long>(enumind.size()), n);
  ASSERT_LE(n - 1, kNConcepts - 1);
  // n - 1 distinct numbers, each from 1 to n - 1 by the loop below, can only be those numbers in
  // some order.
  EXPECT_EQ(std::set<long>(enumind.begin() + 1, enumind.end()).size(), static_cast<size_t>(n - 1));
  for (size_t k = 1; k < enumind.size(); ++k) {
    EXPECT_GE(enumind[k], 1);
    EXPECT_LT(enumind[k], n);
  }

  // The three tables list the same derivations: per concept 0, 1, ... in increasing order.
  auto cxc = lines_of(dir / "cxc.txt"), cx = lines_of(dir / "cx.txt");
  auto dep = lines_of(dir / "dep.txt");
  ASSERT_EQ(cxc.size(), cx.size());
  ASSERT_EQ(cxc.size(), dep.size());
  std::vector<long> nder(static_cast<size_t>(n), 0);
  std::map<std::pair<long, long>, std::vector<long>> comps;
  long last = -1;
  for (size_t j = 0; j < cxc.size(); ++j) {
    auto t = numbers_of(cxc[j]), u = numbers_of(cx[j]), d = numbers_of(dep[j]);
    ASSERT_EQ(t.size(), 3u) << cxc[j];
    ASSERT_EQ(u.size(), 3u) << cx[j];
    ASSERT_TRUE(d.size() >= 2 && d.size() <= 4) << dep[j];
    ASSERT_TRUE(t[0] == u[0] && t[1] == u[1] && t[0] == d[0] && t[1] == d[1]) << "line " << j + 1;
    ASSERT_TRUE(t[0] >= 0 && t[0] < n) << cxc[j];
    ASSERT_TRUE(t[0] >= last) << "concepts out of order at line " << j + 1;
    // nder holds how many derivations of the concept came before, so the numbers must start at 0
    // and have no gaps. The index is within bounds thanks to the range check above.
    ASSERT_EQ(t[1], nder[static_cast<size_t>(t[0])]) << "derivations out of order: " << cxc[j];
    last = t[0];
    ++nder[static_cast<size_t>(t[0])];
    EXPECT_TRUE(u[2] >= 0 && u[2] < kBigCost) << cx[j];
    EXPECT_GE(t[2], u[2]) << cxc[j];
    // A space after every number, so that the newline is a token of its own.
    EXPECT_EQ(dep[j].back(), ' ') << dep[j];
    EXPECT_EQ(dep[j].find("  "), std::string::npos) << dep[j];
    for (size_t s = 2; s < d.size(); ++s) {
      EXPECT_TRUE(d[s] >= 1 && d[s] < n && d[s] != d[0]) << dep[j];
    }
    if (d.size() == 4) {
      EXPECT_NE(d[2], d[3]) << dep[j];
    }
    comps[{t[0], t[1]}].assign(d.begin() + 2, d.end());
  }
  long dead = 0;
  for (long c = 0; c < n; ++c) {
    long k = nder[static_cast<size_t>(c)];
    // A concept without derivations counts as a dead end only where min_der is above 0; with
    // min_der 0 it is an ordinary case. The upper limit is never below 2, so two derivations pass
    // even with max_der 1.
    if (k == 0 && w.min_der > 0)
      ++dead;
    else
      EXPECT_TRUE(k >= w.min_der && k <= std::max(w.max_der, 2L)) << "concept " << c;
  }
  if (n >= 10 && w.min_der > 0 && w.dead_ends > 0) {
    EXPECT_GE(dead, 1) << "no concept without derivations";
  }
  if (w.dead_ends == 0) {
    EXPECT_EQ(dead, 0) << "concepts without derivations in a world without dead ends";
  }

  // Reciprocal pairs go both ways; each partner has exactly one derivation from the other.
  std::map<long, long> recip;
  for (const auto &line : lines_of(dir / "rmat.txt")) {
    auto v = numbers_of(line);
    ASSERT_EQ(v.size(), 2u) << line;
    ASSERT_TRUE(v[0] >= 1 && v[0] < n && v[1] >= 1 && v[1] < n && v[0] != v[1]) << line;
    EXPECT_TRUE(recip.emplace(v[0], v[1]).second) << "concept named twice: " << line;
  }
  if (n >= 10) {
    EXPECT_FALSE(recip.empty());
  }
  for (auto [a, b] : recip) {
    EXPECT_EQ(recip.count(b), 1u);
    // Without this test recip[b] would add a missing b to the map while the loop runs over it.
    if (recip.count(b)) {
      EXPECT_EQ(recip[b], a);
    }
    int from = 0;
    for (long i = 0; i < nder[static_cast<size_t>(a)]; ++i)
      if (comps[{a, i}] == std::vector<long>{b}) ++from;
    EXPECT_EQ(from, 1) << "derivations of " << a << " from its reciprocal " << b;
  }

  // --leaves: the share of derivations without components. All of them: only those from the
  // reciprocal have components; none: only concept 0 and a few exceptions have none.
  long leaves = 0;
  for (const auto &[at, c] : comps) {
    if (c.empty()) {
      ++leaves;
    } else if (w.leaves == 1000) {
      // For a concept without a partner recip gives 0. Components are at least 1, so a derivation
      // of such a concept fails here if it has components.
      EXPECT_EQ(c, std::vector<long>{recip[at.first]})
          << "derivation " << at.second << " of " << at.first << " has components";
    }
  }
  if (w.leaves == 0) {
    // Less than one in twenty: of 1000 derivations at most 49 may be without components.
    EXPECT_LT(leaves * 20, static_cast<long>(comps.size())) << "too many without components";
  }

  // Need values: one per item, not negative, adding up to 1.
  double sum = 0;
  long nneed = 0;
  for (const auto &line : lines_of(dir / "need.txt")) {
    double p = std::stod(line);
    EXPECT_GE(p, 0.0) << line;
    sum += p;
    ++nneed;
  }
  EXPECT_EQ(nneed, w.items);
  EXPECT_NEAR(sum, 1.0, 1e-9);

  // Categories: one line per enumeration number, sorted distinct items in range.
  auto compex = lines_of(dir / "compex.txt");
  ASSERT_EQ(static_cast<long>(compex.size()), n - 1);
  std::vector<std::vector<long>> members{{}};
  for (const auto &line : compex) {
    auto v = numbers_of(line);
    EXPECT_FALSE(v.empty());
    // 798 characters and the line end make 799, the most that one piece of a table line holds.
    EXPECT_LT(line.size(), 799u);
    EXPECT_EQ(line.find("  "), std::string::npos) << line;
    for (size_t j = 0; j < v.size(); ++j) {
      EXPECT_TRUE(v[j] >= 1 && v[j] <= w.items) << line;
      if (j) {
        EXPECT_LT(v[j - 1], v[j]) << line;
      }
    }
    // members begins with an empty entry for 0, so members[e] is the category of enumeration
    // number e.
    members.push_back(v);
  }

  // Partition lines: fresh enumeration numbers whose categories split the items.
  auto parts = lines_of(dir / "partitions.txt");
  ASSERT_EQ(static_cast<long>(parts.size()), w.partitions);
  std::set<long> used;
  for (const auto &line : parts) {
    auto v = numbers_of(line);
    EXPECT_LT(line.size(), 799u);
    EXPECT_TRUE(static_cast<long>(v.size()) >= w.min_part &&
                static_cast<long>(v.size()) <= w.max_part)
        << line;
    std::vector<long> items;
    for (long e : v) {
      ASSERT_TRUE(e >= 1 && e < n) << line;
      EXPECT_TRUE(used.insert(e).second) << "enumeration number " << e << " used twice";
      items.insert(items.end(), members[static_cast<size_t>(e)].begin(),
                   members[static_cast<size_t>(e)].end());
    }
    std::sort(items.begin(), items.end());
    std::vector<long> all(static_cast<size_t>(w.items));
    for (long i = 0; i < w.items; ++i) all[static_cast<size_t>(i)] = i + 1;
    // Comparing the sorted items with 1..items shows both an item left out and an item in two
    // categories. With 5 items, {1, 4} and {2, 3, 5} pass; {1, 4} and {2, 3, 4, 5} give 4 twice
    // and fail.
    EXPECT_EQ(items, all) << "categories of '" << line << "' do not split the items";
  }

  // The options files name existing files of the world by bare name.
  for (const char *opt : {"scorecomplexity.opt", "scorecost.opt"}) {
    for (const auto &line : lines_of(dir / opt)) {
      ASSERT_EQ(line.rfind("--", 0), 0u) << line;
      auto eq = line.find('=');
      ASSERT_NE(eq, std::string::npos) << line;
      std::string value = line.substr(eq + 1);
      if (value.size() > 4 && value.substr(value.size() - 4) == ".txt") {
        EXPECT_TRUE(fs::exists(dir / value)) << line;
      }
    }
  }
  // A failed ASSERT returns before this and leaves the files in place; the next run removes them
  // at its start.
  fs::remove_all(dir);
}

TEST_P(GenWorld, SeedDecidesTheBytes) {
  World w = GetParam();
  fs::path a = run_genworld(w, "a"), b = run_genworld(w, "b");
  ++w.seed;
  fs::path c = run_genworld(w, "c");
  bool differs = false;
  for (const char *f : kFiles) {
    EXPECT_EQ(slurp(a / f), slurp(b / f)) << f;
    differs = differs || slurp(a / f) != slurp(c / f);
  }
  // The world of two concepts has one enumeration number and one item, so another seed may well
  // give the same bytes there.
  if (w.concepts > 2) {
    EXPECT_TRUE(differs) << "another seed gave the same world";
  }
  for (const auto &d : {a, b, c}) fs::remove_all(d);
}

// The names become part of the test names, so each row needs its own, made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Worlds, GenWorld, testing::ValuesIn(kWorlds),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
