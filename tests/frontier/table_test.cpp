// The joined table against a brute-force count of the rows that beat each row, for fixed
// tables (ties, identical rows, NA rows, one row, no rows) and random ones with heavy ties; the
// readers of plain, gzip-compressed and odd result files; and the messages of files that do
// not belong together.
#include "frontier/table.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// A folder of its own for the files of one test, removed afterwards.
class Folder {
 public:
  Folder() {
    char name[] = "/tmp/frontier-test.XXXXXX";
    path_ = mkdtemp(name);
  }
  ~Folder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string write(const std::string &name, const std::string &text, bool gzip = false) const {
    const std::string file = path_ + "/" + name;
    if (gzip) {
      gzFile gz = gzopen(file.c_str(), "wb");
      gzwrite(gz, text.data(), static_cast<unsigned>(text.size()));
      gzclose(gz);
    } else {
      std::FILE *fp = std::fopen(file.c_str(), "wb");
      std::fwrite(text.data(), 1, text.size(), fp);
      std::fclose(fp);
    }
    return file;
  }

 private:
  std::string path_;
};

std::string joined(const std::vector<std::string> &lines) {
  std::string s;
  for (const std::string &l : lines) s += l + "\n";
  return s;
}

// The table as the definition gives it: the values as written, NA for 999999 and for costs
// that are not finite numbers, and for every other row the number of rows at least as good on
// both scores and better on one.
std::string brute_table(const std::vector<std::string> &cx, const std::vector<std::string> &co,
                        bool frontier_only) {
  const std::size_t m = cx.size();
  std::vector<double> x(m), y(m);
  std::vector<std::string> best(m), size(m);
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t space = cx[i].find(' ');
    best[i] = cx[i].substr(0, space);
    size[i] = cx[i].substr(space + 1);
    x[i] = best[i] == "999999" ? NAN : std::strtod(best[i].c_str(), nullptr);
    y[i] = std::strtod(co[i].c_str(), nullptr);
    if (!std::isfinite(y[i])) y[i] = NAN;
  }
  std::vector<std::string> rows(m);
  std::vector<std::pair<double, std::size_t>> front;
  for (std::size_t i = 0; i < m; ++i) {
    std::string beaten = "NA", on = "0";
    if (!std::isnan(x[i]) && !std::isnan(y[i])) {
      int n = 0;
      for (std::size_t j = 0; j < m; ++j) {
        if (std::isnan(x[j]) || std::isnan(y[j])) continue;
        if (x[j] <= x[i] && y[j] <= y[i] && (x[j] < x[i] || y[j] < y[i])) ++n;
      }
      beaten = std::to_string(n);
      on = n == 0 ? "1" : "0";
      if (n == 0) front.emplace_back(x[i], i);
    }
    rows[i] = std::to_string(i + 1) + "\t" + (std::isnan(x[i]) ? "NA" : best[i]) + "\t" + size[i] +
              "\t" + (std::isnan(y[i]) ? "NA" : co[i]) + "\t" + beaten + "\t" + on + "\n";
  }
  std::string s = frontier::kHeader;
  if (frontier_only) {
    std::sort(front.begin(), front.end());
    for (const auto &f : front) s += rows[f.second];
  } else {
    for (const std::string &r : rows) s += r;
  }
  return s;
}

std::string table_of(const std::string &cx_file, const std::string &co_file, bool frontier_only,
                     std::string *error = nullptr) {
  frontier::Table table;
  const std::string message = frontier::load(cx_file, co_file, table);
  if (error != nullptr) *error = message;
  if (!message.empty()) return "";
  frontier::count(table);
  std::FILE *fp = std::tmpfile();
  EXPECT_TRUE(frontier::write(table, frontier_only, fp));
  std::rewind(fp);
  std::string s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) s.append(buf, n);
  std::fclose(fp);
  return s;
}

void expect_brute(const std::vector<std::string> &cx, const std::vector<std::string> &co,
                  const std::string &what) {
  Folder dir;
  const std::string a = dir.write("complexity.out", joined(cx));
  const std::string b = dir.write("cost.out", joined(co));
  for (const bool frontier_only : {false, true}) {
    std::string error;
    EXPECT_EQ(table_of(a, b, frontier_only, &error), brute_table(cx, co, frontier_only))
        << what << (frontier_only ? " (frontier only)" : "");
    EXPECT_EQ(error, "") << what;
  }
}

struct Case {
  const char *name;
  std::vector<std::string> cx, co;
};

const Case kCases[] = {
    {"no rows", {}, {}},
    {"one row", {"7 2"}, {"0.250000"}},
    {"all on the frontier", {"10 1", "20 1", "30 1"}, {"3.000000", "2.000000", "1.000000"}},
    {"only the first", {"10 1", "20 1", "30 1"}, {"1.000000", "2.000000", "3.000000"}},
    {"equal complexity", {"10 1", "10 1", "20 1"}, {"2.000000", "1.000000", "1.000000"}},
    {"identical rows on the frontier", {"10 1", "10 1", "20 1"}, {"1.0", "1.0", "0.5"}},
    {"identical rows beaten", {"10 1", "10 1", "5 1"}, {"1.0", "1.0", "1.0"}},
    {"equal cost", {"30 1", "20 1", "10 1"}, {"1.5", "1.5", "1.5"}},
    {"999999 with the lowest cost", {"999999 3", "10 2", "20 2"}, {"0.000000", "5.0", "4.0"}},
    {"only 999999", {"999999 1", "999999 2"}, {"1.0", "2.0"}},
    {"costs that are not finite", {"1 1", "2 1", "3 1", "4 1"}, {"nan", "-nan", "inf", "0.5"}},
    {"NA on both", {"999999 1", "5 1"}, {"nan", "2.0"}},
    {"empty partitions cost 0", {"0 0", "0 0", "3 1"}, {"0.000000", "0.000000", "0.000000"}},
    {"signed zero", {"1 1", "1 1"}, {"-0.000000", "0.000000"}},
    {"costs of many digits",
     {"1 1", "2 1", "3 1", "4 1", "5 1", "6 1"},
     {"123456789.123456", "100", "0.000001", "0.000000000000001", "99999999999999.9", "0.5"}},
    {"frontier out of line order", {"50 1", "10 1", "30 1", "10 1"}, {"1.0", "3.0", "2.0", "3.0"}},
};

TEST(Table, AgainstBruteForce) {
  for (const Case &c : kCases) expect_brute(c.cx, c.co, c.name);
}

TEST(Table, RandomAgainstBruteForce) {
  std::mt19937 rng(17);
  for (int trial = 0; trial < 60; ++trial) {
    const int m = trial == 59 ? 1500 : static_cast<int>(rng() % 60) + 1;
    std::vector<std::string> cx, co;
    for (int i = 0; i < m; ++i) {
      const int best = rng() % 7 == 0 ? 999999 : static_cast<int>(rng() % 7) * 10;
      cx.push_back(std::to_string(best) + " " + std::to_string(rng() % 30));
      char cost[32];
      std::snprintf(cost, sizeof cost, "%f", static_cast<double>(rng() % 6) / 4);
      co.push_back(rng() % 20 == 0 ? "nan" : cost);
    }
    expect_brute(cx, co, "random trial " + std::to_string(trial));
  }
}

// Values print as they were written, also in forms that printing the numbers would change;
// white space around them and a last line without a line end are fine.
TEST(Table, ValuesAsWritten) {
  Folder dir;
  const std::string a = dir.write("c", "+3 04\n  1\t2 \r\n-0 5\n999999 0\n12 1");
  const std::string b = dir.write("k", "1e0\n 2.50 \r\n0.1234567890123456789\n7\n+inf");
  EXPECT_EQ(table_of(a, b, false), std::string(frontier::kHeader) +
                                       "1\t+3\t04\t1e0\t1\t0\n"
                                       "2\t1\t2\t2.50\t1\t0\n"
                                       "3\t-0\t5\t0.1234567890123456789\t0\t1\n"
                                       "4\tNA\t0\t7\tNA\t0\n"
                                       "5\t12\t1\tNA\tNA\t0\n");
  EXPECT_EQ(table_of(a, b, true),
            std::string(frontier::kHeader) + "3\t-0\t5\t0.1234567890123456789\t0\t1\n");
}

TEST(Table, GzipAndPlainAlike) {
  Folder dir;
  const std::string cx = "125 13\n147 15\n17 4\n999999 25\n",
                    co = "1.684184\n1.705542\n3.594283\nnan\n";
  const std::string plain = table_of(dir.write("c", cx), dir.write("k", co), false);
  EXPECT_EQ(table_of(dir.write("c.gz", cx, true), dir.write("k.gz", co, true), false), plain);
  // Recognised by the content, not the name.
  EXPECT_EQ(table_of(dir.write("c2", cx, true), dir.write("k2.gz", co), false), plain);
  EXPECT_EQ(plain, std::string(frontier::kHeader) +
                       "1\t125\t13\t1.684184\t0\t1\n2\t147\t15\t1.705542\t1\t0\n"
                       "3\t17\t4\t3.594283\t0\t1\n4\tNA\t25\tNA\tNA\t0\n");
}

// Files that do not belong together or are not result files: the file and the line.
TEST(Table, Refused) {
  struct Bad {
    std::string cx, co, message;
  } const kBad[] = {
      {"1 1\n2 2\n3 3\n", "1.0\n",
       "%K ends after line 1, but %C goes on to line 3: the two result "
       "files must come from the same partition file\n"},
      {"1 1\n", "1.0\n2.0\n", "%C ends after line 1, but %K goes on to line 2"},
      {"", "1.0\n", "%C ends after line 0, but %K goes on to line 1"},
      {"1 1\n2\n", "1.0\n2.0\n",
       "%C line 2: not a scorecomplexity result line (two whole numbers: "
       "best total, size): \"2\"\n"},
      {"1 1 1\n", "1.0\n", "%C line 1: not a scorecomplexity result line"},
      {"1.5 1\n", "1.0\n", "%C line 1: not a scorecomplexity result line"},
      {"1 99999999999\n", "1.0\n", "%C line 1: not a scorecomplexity result line"},
      {"\n", "1.0\n",
       "%C line 1: not a scorecomplexity result line (two whole numbers: best "
       "total, size): \"\"\n"},
      {"1 1\n2 2\n", "1.0\nabc\x01\n",
       "%K line 2: not a scorecost result line (one number, the "
       "cost): \"abc\\x01\"\n"},
      {"1 1\n", "1.0 2.0\n", "%K line 1: not a scorecost result line"},
      {"1 1\n", "++1\n", "%K line 1: not a scorecost result line"},
  };
  for (const Bad &bad : kBad) {
    Folder dir;
    const std::string a = dir.write("C", bad.cx), b = dir.write("K", bad.co);
    std::string error;
    table_of(a, b, false, &error);
    // %C and %K stand for the two file names.
    std::string want = bad.message;
    for (std::size_t at; (at = want.find("%C")) != std::string::npos;) want.replace(at, 2, a);
    for (std::size_t at; (at = want.find("%K")) != std::string::npos;) want.replace(at, 2, b);
    EXPECT_NE(error.find("partscore-frontier: "), std::string::npos) << bad.message;
    EXPECT_NE(error.find(want), std::string::npos) << error;
  }
}

TEST(Table, CutGzipIsAReadError) {
  Folder dir;
  std::string cx;
  for (int i = 0; i < 2000; ++i) cx += std::to_string(i) + " 1\n";
  const std::string whole = dir.write("c.gz", cx, true);
  std::FILE *fp = std::fopen(whole.c_str(), "rb");
  std::string bytes(4096, '\0');
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), fp));
  std::fclose(fp);
  const std::string cut = dir.write("cut.gz", bytes.substr(0, bytes.size() / 2));
  std::string co;
  for (int i = 0; i < 2000; ++i) co += "1.0\n";
  std::string error;
  table_of(cut, dir.write("k", co), false, &error);
  EXPECT_NE(error.find("partscore-frontier: cannot read " + cut + " after line "),
            std::string::npos)
      << error;
  EXPECT_NE(error.find("the gzip data is cut short"), std::string::npos) << error;
}

}  // namespace
