// The tables loaded side by side against the one-thread reading, on random worlds with irregular
// and bad input: same tables, same messages in the same order, same exit status, at several
// thread counts and chunk sizes (same_loads.sh runs tables_dump_tool for each).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "scorer/tables.h"

using namespace scorer;

namespace fs = std::filesystem;

namespace {

// Each choice comes from the one generator, so a failing seed can be run again to make its tables;
// a pick added or moved changes what is drawn after it.
class RandomWorld {
 public:
  explicit RandomWorld(unsigned seed) : rng_(seed) {}

  // Writes the five tables into dir.
  void write(const fs::path &dir) {
    const int concepts = 1 + pick(60);
    // Entries of 0..4, shared by the loops below so that, before any damage, dep and cx name only
    // pairs (c, d) that cxc has too.
    std::vector<int> nder(static_cast<size_t>(concepts));
    std::string enumind, cxc, dep, cx, rmat;
    for (int k = 0, n = pick(80); k < n; ++k) enumind += number(pick(concepts)) + space();
    for (int c = 0; c < concepts; ++c) {
      nder[static_cast<size_t>(c)] = pick(5);
      for (int d = 0; d < nder[static_cast<size_t>(c)]; ++d) {
        cxc += number(c) + space() + number(d) + space() + number(pick(30)) + line_end();
      }
    }
    if (rare()) cxc += number(pick(concepts)) + " " + number(0) + "\n";  // shifts nothing: last
    for (int c = 0; c < concepts; ++c) {
      for (int d = 0; d < nder[static_cast<size_t>(c)]; ++d) {
        if (pick(6) == 0) continue;
        dep += dep_line(c, d, concepts);
        cx += number(c) + space() + number(d) + space() + number(pick(20)) + line_end();
        // A pair given twice gets a freshly drawn second line, so the two can differ and a loader
        // that keeps the wrong one can be told apart.
        if (pick(10) == 0) dep += dep_line(c, d, concepts);  // given again
        if (pick(10) == 0) cx += number(c) + " " + number(d) + " " + number(pick(9)) + "\n";
      }
      if (pick(8) == 0) dep += pick(2) ? "\n" : std::string(pick(900), ' ') + "\n";
      if (pick(40) == 0) dep += "7\n";
    }
    for (int k = 0, n = pick(20); k < n; ++k) {
      rmat += number(pick(concepts)) + space() + number(pick(concepts)) + line_end();
    }
    for (std::string *t : {&enumind, &cxc, &dep, &cx, &rmat}) damage(*t);
    const std::pair<const char *, std::string *> files[] = {{"enumind.txt", &enumind},
                                                            {"cxc.txt", &cxc},
                                                            {"dep.txt", &dep},
                                                            {"cx.txt", &cx},
                                                            {"rmat.txt", &rmat}};
    // Each stream is a temporary, closed at the end of its statement, so the tables are written
    // out before the command reads them.
    for (const auto &[name, text] : files) std::ofstream(dir / name, std::ios::binary) << *text;
  }

 private:
  // Gives 0..n-1, and 0 for an n of zero or less without drawing.
  int pick(int n) { return n > 0 ? static_cast<int>(rng_() % static_cast<unsigned>(n)) : 0; }
  bool rare() { return pick(25) == 0; }

  std::string number(int v) {
    std::string s;
    if (pick(30) == 0) s += '+';
    if (pick(30) == 0) s += "00";
    return s.append(std::to_string(v));
  }
  std::string space() {
    const char *spaces[] = {" ", " ", " ", "  ", "\t", "\n", " \r\n"};
    // The 7 must match the length of the array. A single blank comes 3 times in 7, and a line end
    // can fall between the numbers of one entry.
    return spaces[pick(7)];
  }
  std::string line_end() { return pick(10) == 0 ? " \n" : "\n"; }

  // Separators here are blanks or a tab, not space(), so that an entry stays on one line: c, d,
  // then 0 to 2 concepts. The 800 blanks make some lines long.
  std::string dep_line(int c, int d, int concepts) {
    std::string s = std::to_string(c);
    s.append(" ").append(std::to_string(d));
    for (int n = pick(3); n > 0; --n) s.append(" ").append(std::to_string(pick(concepts)));
    if (pick(30) == 0) s.append(" 12abc");
    if (pick(40) == 0) s.append("\t5");
    if (pick(20) == 0) s.append(800, ' ');
    return s.append(pick(4) ? " \n" : "\n");
  }

  // Now and then: a word that stops the reading, a number beyond 32 bits, an index out of range,
  // a zero byte.
  void damage(std::string &t) {
    if (t.empty()) return;
    // The place can fall inside a number: " x1 " put at 1 in "123" gives "1 x1 23".
    const size_t at = static_cast<size_t>(pick(static_cast<int>(t.size())));
    // Values 5 to 11 leave the table alone. The two large numbers also need rare(), so each comes
    // about once in 300 tables (12 * 25).
    switch (pick(12)) {
      case 0:
        t.insert(at, " x1 ");
        break;
      case 1:
        t.insert(at, " - ");
        break;
      case 2:
        if (rare()) t.insert(at, " 99999999999 ");
        break;
      case 3:
        if (rare()) t.insert(at, " 780000 ");
        break;
      case 4:
        t.insert(at, std::string(" \0 ", 3));
        break;
      default:
        break;
    }
  }

  std::mt19937 rng_;
};

TEST(ParallelLoader, SameAsOneThreadOnRandomWorlds) {
  const fs::path dir = fs::temp_directory_path() / ("loader_test_" + std::to_string(getpid()));
  for (unsigned seed = 1; seed <= 30; ++seed) {
    fs::create_directories(dir);
    RandomWorld(seed).write(dir);
    const std::string cmd = std::string("'") + SAME_LOADS + "' '" + dir.string() + "' '" +
                            DUMP_TOOL + "' enumind.txt cxc.txt dep.txt cx.txt rmat.txt";
    // EXPECT, not ASSERT, lets the later seeds run and the directory be removed after a failure.
    // Each seed overwrites the tables of the one before.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "seed " << seed;
  }
  fs::remove_all(dir);
}

}  // namespace
