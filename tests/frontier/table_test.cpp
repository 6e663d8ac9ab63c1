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

#include "frontier/attested.h"
#include "frontier/staircase.h"

namespace {

// A folder of its own for the files of one test, removed afterwards.
class Folder {
 public:
  // mkdtemp overwrites the X's in place, so the name has to be a writable array and not a pointer
  // to a literal.
  Folder() {
    char name[] = "/tmp/frontier-test.XXXXXX";
    path_ = mkdtemp(name);
  }
  // The files go with the folder, so paths returned by write() are good only while the Folder is
  // in scope.
  ~Folder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  // Writes the bytes unchanged, in binary mode, and returns the full path. The file is closed
  // before the return, which flushes it, so it can be read back at once.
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

// Ends every line, the last one included, with a line end. No lines give an empty file, which the
// case without rows relies on.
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
  std::string s = "line\tcomplexity\tsize\tcost\tbeaten_by\tfrontier\n";
  if (frontier_only) {
    std::sort(front.begin(), front.end());
    for (const auto &f : front) s += rows[f.second];
  } else {
    for (const std::string &r : rows) s += r;
  }
  return s;
}

std::string text_of(const frontier::Table &table, const frontier::WriteOptions &options) {
  std::FILE *fp = std::tmpfile();
  EXPECT_TRUE(frontier::write(table, options, fp));
  std::rewind(fp);
  std::string s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) s.append(buf, n);
  std::fclose(fp);
  return s;
}

std::string table_of(const std::string &cx_file, const std::string &co_file, bool frontier_only,
                     std::string *error = nullptr, int threads = 1) {
  frontier::Table table;
  const std::string message = frontier::load(cx_file, co_file, table);
  if (error != nullptr) *error = message;
  if (!message.empty()) return "";
  frontier::count(table, threads);
  frontier::WriteOptions options;
  options.frontier_only = frontier_only;
  options.threads = threads;
  return text_of(table, options);
}

std::vector<std::vector<std::string>> fields_of(const std::string &text) {
  std::vector<std::vector<std::string>> rows;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    std::vector<std::string> row;
    std::size_t f = at;
    for (;;) {
      const std::size_t tab = text.find('\t', f);
      if (tab == std::string::npos || tab > end) {
        row.push_back(text.substr(f, end - f));
        break;
      }
      row.push_back(text.substr(f, tab - f));
      f = tab + 1;
    }
    rows.push_back(row);
    at = end + 1;
  }
  return rows;
}

// The frontier's distinct points in increasing complexity, by the definition (m^2).
std::vector<std::pair<double, double>> brute_front(const std::vector<double> &x,
                                                   const std::vector<double> &y) {
  std::vector<std::pair<double, double>> front;
  for (std::size_t j = 0; j < x.size(); ++j) {
    if (std::isnan(x[j]) || std::isnan(y[j])) continue;
    bool beaten = false;
    for (std::size_t k = 0; k < x.size(); ++k) {
      if (std::isnan(x[k]) || std::isnan(y[k])) continue;
      beaten |= x[k] <= x[j] && y[k] <= y[j] && (x[k] < x[j] || y[k] < y[j]);
    }
    if (!beaten) front.emplace_back(x[j], y[j]);
  }
  std::sort(front.begin(), front.end());
  front.erase(std::unique(front.begin(), front.end()), front.end());
  return front;
}

// The four columns after the first six of row i as their definitions give them, by scanning
// every row and by geometry: the distance is the shortest to a segment of the staircase
// through front (with rays at its two ends).
std::vector<std::string> brute_measures(const std::vector<double> &x, const std::vector<double> &y,
                                        const std::vector<std::string> &size,
                                        const std::vector<std::pair<double, double>> &front,
                                        std::size_t i) {
  if (std::isnan(x[i]) || std::isnan(y[i])) return {"NA", "NA", "NA", "NA"};
  double low_cost = INFINITY, low_complexity = INFINITY;
  double xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
  int same = 0;
  for (std::size_t j = 0; j < x.size(); ++j) {
    if (std::isnan(x[j]) || std::isnan(y[j])) continue;
    if (x[j] <= x[i]) low_cost = std::min(low_cost, y[j]);
    if (y[j] <= y[i]) low_complexity = std::min(low_complexity, x[j]);
    xmin = std::min(xmin, x[j]);
    xmax = std::max(xmax, x[j]);
    ymin = std::min(ymin, y[j]);
    ymax = std::max(ymax, y[j]);
    if (size[j] == size[i] && x[j] <= x[i] && y[j] <= y[i] && (x[j] < x[i] || y[j] < y[i])) ++same;
  }
  const double sx = xmax > xmin ? xmax - xmin : 1, sy = ymax > ymin ? ymax - ymin : 1;
  const double px = (x[i] - xmin) / sx, py = (y[i] - ymin) / sy;
  auto to_segment = [&](double ax, double ay, double bx, double by) {
    // A horizontal or vertical segment from (ax, ay) to (bx, by), ax <= bx, ay >= by.
    const double cx = std::clamp(px, ax, bx), cy = std::clamp(py, by, ay);
    return std::hypot(px - cx, py - cy);
  };
  const std::size_t n = front.size();
  auto fx = [&](std::size_t k) { return (front[k].first - xmin) / sx; };
  auto fy = [&](std::size_t k) { return (front[k].second - ymin) / sy; };
  double d = to_segment(fx(0), 1e9, fx(0), fy(0));
  for (std::size_t k = 0; k + 1 < n; ++k) {
    d = std::min(d, to_segment(fx(k), fy(k), fx(k + 1), fy(k)));
    d = std::min(d, to_segment(fx(k + 1), fy(k), fx(k + 1), fy(k + 1)));
  }
  d = std::min(d, to_segment(fx(n - 1), fy(n - 1), 1e9, fy(n - 1)));
  char cost_gap[64], distance[64];
  std::snprintf(cost_gap, sizeof cost_gap, "%.17g", y[i] - low_cost);
  std::snprintf(distance, sizeof distance, "%.17g", d);
  return {cost_gap, std::to_string(static_cast<long long>(x[i] - low_complexity)), distance,
          std::to_string(same)};
}

// The table against brute_table (the first six columns, as text) and brute_measures (the
// others: the gaps within rounding of their printed decimals, the counts exactly).
void expect_brute_table(const std::vector<std::string> &cx, const std::vector<std::string> &co,
                        const std::string &table_text, bool frontier_only,
                        const std::string &what) {
  const auto got = fields_of(table_text);
  const auto want = fields_of(brute_table(cx, co, frontier_only));
  ASSERT_EQ(got.size(), want.size()) << what;
  std::vector<double> x(cx.size()), y(cx.size());
  std::vector<std::string> size(cx.size());
  for (std::size_t i = 0; i < cx.size(); ++i) {
    const std::size_t space = cx[i].find(' ');
    const std::string best = cx[i].substr(0, space);
    size[i] = cx[i].substr(space + 1);
    x[i] = best == "999999" ? NAN : std::strtod(best.c_str(), nullptr);
    y[i] = std::strtod(co[i].c_str(), nullptr);
    if (!std::isfinite(y[i])) y[i] = NAN;
  }
  const auto front = brute_front(x, y);
  for (std::size_t r = 0; r < got.size(); ++r) {
    ASSERT_EQ(got[r].size(), 10u) << what << " row " << r;
    EXPECT_EQ(std::vector<std::string>(got[r].begin(), got[r].begin() + 6), want[r])
        << what << " row " << r;
    if (r == 0) continue;
    const std::size_t i = static_cast<std::size_t>(std::stol(got[r][0]) - 1);
    const std::vector<std::string> m = brute_measures(x, y, size, front, i);
    for (const int c : {7, 9})
      EXPECT_EQ(got[r][static_cast<std::size_t>(c)], m[c - 6]) << what << " line " << i + 1;
    for (const int c : {6, 8}) {
      if (m[c - 6] == "NA") {
        EXPECT_EQ(got[r][static_cast<std::size_t>(c)], "NA") << what << " line " << i + 1;
      } else {
        EXPECT_NEAR(std::stod(got[r][static_cast<std::size_t>(c)]), std::stod(m[c - 6]), 6e-7)
            << what << " line " << i + 1 << " column " << c;
      }
    }
  }
}

void expect_brute(const std::vector<std::string> &cx, const std::vector<std::string> &co,
                  const std::string &what) {
  Folder dir;
  const std::string a = dir.write("complexity.out", joined(cx));
  const std::string b = dir.write("cost.out", joined(co));
  for (const bool frontier_only : {false, true}) {
    std::string error;
    const std::string text = table_of(a, b, frontier_only, &error);
    expect_brute_table(cx, co, text, frontier_only,
                       what + (frontier_only ? " (frontier only)" : ""));
    EXPECT_EQ(error, "") << what;
    // Any number of threads gives the same text.
    EXPECT_EQ(table_of(a, b, frontier_only, &error, 4), text) << what;
  }
}

// cx holds lines of "best size" and co the costs. They pair up by index, so both must have the
// same length: brute_table reads co[i] for every row of cx.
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
  // The fixed seed gives the same tables on every run, so the trial number in a failure message is
  // enough to find the table again.
  std::mt19937 rng(17);
  for (int trial = 0; trial < 60; ++trial) {
    // The last trial has 1500 rows, the others 1 to 60, which keeps the quadratic count cheap.
    const int m = trial == 59 ? 1500 : static_cast<int>(rng() % 60) + 1;
    std::vector<std::string> cx, co;
    for (int i = 0; i < m; ++i) {
      // About one row in seven is NA; the others take one of seven values from 0 to 60.
      const int best = rng() % 7 == 0 ? 999999 : static_cast<int>(rng() % 7) * 10;
      cx.push_back(std::to_string(best) + " " + std::to_string(rng() % 30));
      char cost[32];
      // Costs are multiples of 0.25 from 0 to 1.25. With seven complexities that makes at most 42
      // different pairs without NA, so the large table is full of identical rows.
      std::snprintf(cost, sizeof cost, "%f", static_cast<double>(rng() % 6) / 4);
      co.push_back(rng() % 20 == 0 ? "nan" : cost);
    }
    expect_brute(cx, co, "random trial " + std::to_string(trial));
  }
}

// The four columns after the first six, worked by hand: the gaps down and left to the
// staircase, the distance on axes scaled to [0, 1] by the scored rows' range, and the rows of
// the same size that beat the row.
TEST(Table, DistancesWorkedByHand) {
  struct Worked {
    const char *name;
    std::vector<std::string> cx, co;
    std::vector<std::string> measures;  // per row: cost_gap complexity_gap distance same_size
  } const kWorked[] = {
      {"a row equal to a frontier point",
       {"10 1", "10 1", "20 1"},
       {"2.0", "2.0", "1.0"},
       {"0.0\t0\t0.000000\t0", "0.0\t0\t0.000000\t0", "0.0\t0\t0.000000\t0"}},
      // On the staircase's vertical part: beaten, yet at distance 0.
      {"a tie on the complexity axis",
       {"10 1", "10 1", "30 1"},
       {"1.0", "3.0", "0.5"},
       {"0.0\t0\t0.000000\t0", "2.0\t0\t0.000000\t1", "0.0\t0\t0.000000\t0"}},
      {"a tie on the cost axis",
       {"10 1", "30 1", "40 1"},
       {"1.0", "1.0", "0.5"},
       {"0.0\t0\t0.000000\t0", "0.0\t20\t0.000000\t1", "0.0\t0\t0.000000\t0"}},
      {"a row at the staircase's inner corner",
       {"0 1", "4 1", "4 1"},
       {"4", "0", "4"},
       {"0\t0\t0.000000\t0", "0\t0\t0.000000\t0", "4\t4\t0.000000\t2"}},
      // Scaled, the row lies at (1, 1) and the corner at (10/12, 10/11): sqrt(1/36 + 1/121).
      {"a row nearest an inner corner",
       {"0 1", "10 1", "12 1"},
       {"10", "0", "11"},
       {"0\t0\t0.000000\t0", "0\t0\t0.000000\t0", "11\t12\t0.189848\t2"}},
      // Right of the frontier's lowest cost: 20 of a range of 110 to the left.
      {"a row right of the lowest frontier cost",
       {"10 1", "100 1", "120 1"},
       {"1.00", "0.05", "0.50"},
       {"0.00\t0\t0.000000\t0", "0.00\t0\t0.000000\t0", "0.45\t20\t0.181818\t1"}},
      {"other sizes do not count",
       {"10 1", "20 2", "30 1"},
       {"1.0", "2.0", "3.0"},
       {"0.0\t0\t0.000000\t0", "1.0\t10\t0.500000\t0", "2.0\t20\t1.000000\t1"}},
      {"one row", {"5 3"}, {"2.5"}, {"0.0\t0\t0.000000\t0"}},
      {"all NA", {"999999 1", "3 1"}, {"1.0", "nan"}, {"NA\tNA\tNA\tNA", "NA\tNA\tNA\tNA"}},
      {"negative costs",
       {"10 1", "20 1", "30 1"},
       {"-1.0", "-2.0", "-1.5"},
       {"0.0\t0\t0.000000\t0", "0.0\t0\t0.000000\t0", "0.5\t10\t0.500000\t1"}},
  };
  for (const Worked &w : kWorked) {
    Folder dir;
    const std::string text =
        table_of(dir.write("c", joined(w.cx)), dir.write("k", joined(w.co)), false);
    const auto rows = fields_of(text);
    ASSERT_EQ(rows.size(), w.measures.size() + 1) << w.name;
    for (std::size_t r = 0; r < w.measures.size(); ++r) {
      const auto &f = rows[r + 1];
      ASSERT_EQ(f.size(), 10u) << w.name;
      EXPECT_EQ(f[6] + "\t" + f[7] + "\t" + f[8] + "\t" + f[9], w.measures[r])
          << w.name << ", line " << r + 1;
    }
  }
}

// Costs at the limits of a double: gaps beyond them are printed from a wider type, never as
// inf, and the distances are those of the scaled plane.
TEST(Table, ExtremeCostsStayFinite) {
  Folder dir;
  const std::string text = table_of(dir.write("c", "10 1\n20 1\n30 1\n40 1\n"),
                                    dir.write("k", "1e308\n-1e308\n1e308\n1.5\n"), false);
  EXPECT_EQ(text.find("inf"), std::string::npos) << text;
  EXPECT_EQ(text.find("nan"), std::string::npos) << text;
  const auto rows = fields_of(text);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[3][8], "0.333333");
  EXPECT_EQ(rows[4][8], "0.500000");
  // 1e308 - (-1e308), beyond a double.
  EXPECT_EQ(rows[3][6], "2e+308") << text;
}

// The search over the corners that one point uses gives the distances of the envelopes that
// the table's sweep uses.
TEST(Table, SearchAgreesWithEnvelopes) {
  std::mt19937 rng(23);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<double> x, y;
    std::vector<std::int32_t> size;
    for (int i = 0; i < 400; ++i) {
      x.push_back(static_cast<double>(rng() % 200));
      y.push_back(static_cast<double>(rng() % 1000) / 7);
      size.push_back(1);
    }
    // Half the trials with costs at the limits of a double, so that the others' costs scale
    // to one value.
    if (trial % 2 == 1) {
      y[0] = -1e308;
      x[0] = 199;
      y[1] = 1e308;
      x[1] = 0;
    }
    frontier::Table table = frontier::from_columns(x, size, y);
    frontier::count(table);
    const frontier::Staircase stairs(table);
    for (std::size_t row = 0; row < table.rows(); ++row) {
      const dominance::Point &p = table.point(row);
      EXPECT_NEAR(stairs.of(p.x, p.y).distance, table.gaps_of(row).distance, 1e-12)
          << "trial " << trial << " row " << row;
    }
  }
}

// Names of attested rows in a column of their own, quoted in CSV as RFC 4180 asks; the
// attested rows alone; a three-column complexity file's proven column after it.
TEST(Table, NamesCsvAndProven) {
  Folder dir;
  const std::string a = dir.write("c", "10 1 1\n20 2 0\n30 3 1\n");
  const std::string b = dir.write("k", "3.0\n2.0\n1.0\n");
  frontier::Table table;
  ASSERT_EQ(frontier::load(a, b, table), "");
  ASSERT_EQ(frontier::attach_names(table, {{2, "Tok \"Pisin\", old"}, {0, "plain name"}}), "");
  frontier::count(table);
  frontier::WriteOptions options;
  EXPECT_EQ(text_of(table, options),
            std::string(frontier::kHeader) +
                "\tname\tproven\n"
                "1\t10\t1\t3.0\t0\t1\t0.0\t0\t0.000000\t0\tplain name\t1\n"
                "2\t20\t2\t2.0\t0\t1\t0.0\t0\t0.000000\t0\tNA\t0\n"
                "3\t30\t3\t1.0\t0\t1\t0.0\t0\t0.000000\t0\tTok \"Pisin\", old\t1\n");
  options.csv = true;
  options.attested_only = true;
  EXPECT_EQ(text_of(table, options),
            "line,complexity,size,cost,beaten_by,frontier,cost_gap,complexity_gap,distance,"
            "beaten_by_same_size,name,proven\n"
            "1,10,1,3.0,0,1,0.0,0,0.000000,0,plain name,1\n"
            "3,30,3,1.0,0,1,0.0,0,0.000000,0,\"Tok \"\"Pisin\"\", old\",1\n");
  // With the frontier alone too: the attested rows on it, in its order.
  const std::string c = dir.write("c2", "30 1 1\n20 2 0\n10 3 1\n40 3 1\n");
  const std::string k = dir.write("k2", "1.0\n2.0\n3.0\n4.0\n");
  frontier::Table both;
  ASSERT_EQ(frontier::load(c, k, both), "");
  ASSERT_EQ(frontier::attach_names(both, {{0, "first"}, {2, "third"}, {3, "beaten"}}), "");
  frontier::count(both);
  options = {};
  options.frontier_only = options.attested_only = true;
  const auto lines = fields_of(text_of(both, options));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1][0] + " " + lines[1][10], "3 third");
  EXPECT_EQ(lines[2][0] + " " + lines[2][10], "1 first");

  frontier::Table again;
  ASSERT_EQ(frontier::load(a, b, again), "");
  EXPECT_EQ(frontier::attach_names(again, {{3, "beyond"}}),
            "line 4 is outside the partition file's 3 lines");
  EXPECT_EQ(frontier::attach_names(again, {{1, "one"}, {1, "two"}}), "line 2 is named twice");
}

// The attested file: names to the end of the line, comments and empty lines skipped; what is
// wrong named with the file and the line.
TEST(Table, AttestedFile) {
  Folder dir;
  std::vector<std::pair<std::int32_t, std::string>> names;
  EXPECT_EQ(frontier::read_attested(
                dir.write("a", "# names\n\n3\tTok Pisin \r\n  1 Old  English\n20\tx, \"y\" z"), 20,
                names),
            "");
  const std::vector<std::pair<std::int32_t, std::string>> want = {
      {2, "Tok Pisin"}, {0, "Old  English"}, {19, "x, \"y\" z"}};
  EXPECT_EQ(names, want);
  struct Bad {
    std::string text, message;
  } const kBad[] = {
      {"1 a\nx b\n", "%A line 2: not an attested line (a line number, then its name): \"x b\"\n"},
      {"1a b\n", "%A line 1: not an attested line (a line number, then its name): \"1a b\"\n"},
      {"0 zero\n", "%A line 1: line 0 is outside the partition file's 5 lines\n"},
      {"# c\n6 six\n", "%A line 2: line 6 is outside the partition file's 5 lines\n"},
      {"99999999999999999999 big\n",
       "%A line 1: line 99999999999999999999 is outside the partition file's 5 lines\n"},
      {"2\n", "%A line 1: line 2 has no name\n"},
      {"2 \t \n", "%A line 1: line 2 has no name\n"},
      {"2 a\tb\n", "%A line 1: the name of line 2 holds a tab, which the table cannot hold\n"},
      {"2 a\n\n2 b\n", "%A line 3: line 2 is already named on line 1\n"},
  };
  for (const Bad &bad : kBad) {
    const std::string file = dir.write("bad", bad.text);
    std::vector<std::pair<std::int32_t, std::string>> got;
    std::string want = "partscore-frontier: " + bad.message;
    want.replace(want.find("%A"), 2, file);
    EXPECT_EQ(frontier::read_attested(file, 5, got), want) << bad.text;
  }
}

// The summary's share of the hypothetical rows each attested row beats, against a count by
// the definition, on random tables with many ties.
TEST(Table, SummaryAgainstBruteForce) {
  std::mt19937 rng(31);
  for (int trial = 0; trial < 30; ++trial) {
    const int m = static_cast<int>(rng() % 80) + 2;
    std::vector<double> x, y;
    std::vector<std::int32_t> size;
    for (int i = 0; i < m; ++i) {
      x.push_back(rng() % 9 == 0 ? NAN : static_cast<double>(rng() % 6));
      y.push_back(static_cast<double>(rng() % 5) / 2);
      size.push_back(1);
    }
    frontier::Table table = frontier::from_columns(x, size, y);
    std::vector<std::pair<std::int32_t, std::string>> names;
    std::vector<bool> named(static_cast<std::size_t>(m), false);
    for (int i = 0; i < m; ++i) {
      if (rng() % 4 != 0) continue;
      std::string name = "n";
      name += std::to_string(i);
      names.emplace_back(i, name);
      named[static_cast<std::size_t>(i)] = true;
    }
    ASSERT_EQ(frontier::attach_names(table, names), "");
    frontier::count(table);
    const auto rows = fields_of(frontier::summary(table));
    ASSERT_EQ(rows.size(), names.size() + 1);
    int hypothetical = 0;
    for (int j = 0; j < m; ++j) hypothetical += !std::isnan(x[j]) && !named[j];
    for (std::size_t r = 1; r < rows.size(); ++r) {
      const int i = std::stoi(rows[r][0]) - 1;
      if (std::isnan(x[static_cast<std::size_t>(i)])) {
        EXPECT_EQ(rows[r][11], "NA");
        continue;
      }
      int beats = 0;
      for (int j = 0; j < m; ++j) {
        if (std::isnan(x[j]) || named[j]) continue;
        beats += x[i] <= x[j] && y[i] <= y[j] && (x[i] < x[j] || y[i] < y[j]);
      }
      char want[32];
      std::snprintf(want, sizeof want, "%.6f", static_cast<double>(beats) / hypothetical);
      EXPECT_EQ(rows[r][11], hypothetical > 0 ? want : "NA")
          << "trial " << trial << " line " << i + 1;
    }
  }
}

// Values print as they were written, also in forms that printing the numbers would change;
// white space around them and a last line without a line end are fine.
TEST(Table, ValuesAsWritten) {
  Folder dir;
  const std::string a = dir.write("c", "+3 04\n  1\t2 \r\n-0 5\n999999 0\n12 1");
  const std::string b = dir.write("k", "1e0\n 2.50 \r\n0.1234567890123456789\n7\n+inf");
  const std::string header = std::string(frontier::kHeader) + "\n";
  // A cost gap from a cost kept as written is printed in its shortest form.
  EXPECT_EQ(table_of(a, b, false), header +
                                       "1\t+3\t04\t1e0\t1\t0\t0.8765432109876543\t3\t0.368831\t0\n"
                                       "2\t1\t2\t2.50\t1\t0\t2.3765432109876543\t1\t0.333333\t0\n"
                                       "3\t-0\t5\t0.1234567890123456789\t0\t1\t0\t0\t0.000000\t0\n"
                                       "4\tNA\t0\t7\tNA\t0\tNA\tNA\tNA\tNA\n"
                                       "5\t12\t1\tNA\tNA\t0\tNA\tNA\tNA\tNA\n");
  EXPECT_EQ(table_of(a, b, true),
            header + "3\t-0\t5\t0.1234567890123456789\t0\t1\t0\t0\t0.000000\t0\n");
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
                       "\n1\t125\t13\t1.684184\t0\t1\t0.000000\t0\t0.000000\t0\n"
                       "2\t147\t15\t1.705542\t1\t0\t0.021358\t22\t0.011182\t0\n"
                       "3\t17\t4\t3.594283\t0\t1\t0.000000\t0\t0.000000\t0\n"
                       "4\tNA\t25\tNA\tNA\t0\tNA\tNA\tNA\tNA\n");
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
      {"1 1 2\n", "1.0\n",
       "%C line 1: not a scorecomplexity result line (three whole numbers, as on line 1: best "
       "total, size, proven 0 or 1): \"1 1 2\"\n"},
      {"1 1 1\n2 2\n", "1.0\n2.0\n", "%C line 2: not a scorecomplexity result line (three"},
      {"1 1\n2 2 1\n", "1.0\n2.0\n", "%C line 2: not a scorecomplexity result line (two"},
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
  // Shrinks the buffer to the bytes actually read, so that the cut below is half of real data and
  // not of the zero padding.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), fp));
  std::fclose(fp);
  // Half of what was read is a true prefix of the compressed file, whether or not that file is
  // longer than 4096 bytes.
  const std::string cut = dir.write("cut.gz", bytes.substr(0, bytes.size() / 2));
  std::string co;
  // The cost file has all 2000 rows, so the complexity file is the only damaged one.
  for (int i = 0; i < 2000; ++i) co += "1.0\n";
  std::string error;
  table_of(cut, dir.write("k", co), false, &error);
  // The line number is left open, since it depends on how many lines can be unpacked before the
  // data stop.
  EXPECT_NE(error.find("partscore-frontier: cannot read " + cut + " after line "),
            std::string::npos)
      << error;
  EXPECT_NE(error.find("the gzip data is cut short"), std::string::npos) << error;
}

}  // namespace
