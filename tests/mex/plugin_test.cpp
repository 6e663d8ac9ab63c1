// The dominancecount plug-in called through the test host: results and output shape,
// progress lines, the errors of bad calls, and random inputs against the m^2 definition.
// Every call must also keep the host contract (no faults).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dominance.hpp"
#include "mexhost.hpp"

namespace {

using mexhost::ClassId;
using mexhost::Session;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A list that is not empty must hold exactly m * n values, or Session::matrix aborts the test run.
struct Shape {
  std::size_t m, n;
  std::vector<double> values;  // column-major; empty: all 0
};

// One fault per line, for the message of a failed assertion.
std::string fault_text(const mexhost::CallResult &r) {
  std::string text;
  for (const std::string &f : r.faults) text += f + "\n";
  return text;
}

struct ResultCase {
  const char *name;
  Shape x, y;
  std::vector<double> want;  // the whole m-by-n output, column-major
};

// A row counts the rows that are no greater in x and y and smaller in at least one. In the case
// with NaN, Inf and signed zeros, row 4 is (Inf, 1) and counts rows 2 and 3, whose zeros are equal
// whatever their sign, so it gets 2. Rows 1 and 5 hold a NaN, so they count nothing and are not
// counted. Only the first output column carries counts.
const ResultCase kResults[] = {
    {"increasing", {3, 1, {1, 2, 3}}, {3, 1, {1, 2, 3}}, {0, 1, 2}},
    {"crossing", {2, 1, {1, 2}}, {2, 1, {2, 1}}, {0, 0}},
    {"equal x, greater y", {2, 1, {2, 2}}, {2, 1, {1, 3}}, {0, 1}},
    {"further columns of x are ignored and stay 0",
     {3, 2, {1, 2, 3, 9, -9, kNaN}},
     {3, 1, {1, 2, 3}},
     {0, 1, 2, 0, 0, 0}},
    {"only the first m values of y are read",
     {3, 1, {1, 2, 3}},
     {5, 1, {1, 2, 3, 0, 0}},
     {0, 1, 2}},
    {"y as a row", {3, 1, {1, 2, 3}}, {1, 3, {3, 2, 1}}, {0, 0, 0}},
    {"y as a matrix", {3, 1, {1, 2, 3}}, {2, 2, {1, 2, 3, -5}}, {0, 1, 2}},
    {"x as a row has one row", {1, 3, {5, 6, 7}}, {1, 1, {1}}, {0, 0, 0}},
    {"NaN, Inf and signed zeros",
     {5, 1, {kNaN, -0.0, 0.0, kInf, 1}},
     {5, 1, {1, 0.0, -0.0, 1, kNaN}},
     {0, 0, 0, 2, 0}},
    {"empty x", {0, 0, {}}, {0, 0, {}}, {}},
    {"empty x with columns", {0, 3, {}}, {0, 0, {}}, {}},
    {"x with rows but no columns", {3, 0, {}}, {0, 0, {}}, {}},
};

TEST(Plugin, ResultsAndShape) {
  for (const ResultCase &c : kResults) {
    Session s;
    const auto r =
        s.call(1, {s.matrix(c.x.m, c.x.n, c.x.values), s.matrix(c.y.m, c.y.n, c.y.values)});
    // Checked first because a fault ends the plug-in early, and the outputs may then be unset.
    ASSERT_TRUE(r.faults.empty()) << c.name << "\n" << fault_text(r);
    ASSERT_FALSE(r.error) << c.name << ": " << r.error->id;
    // rows() and cols() dereference the pointer, so a null output has to stop the test here.
    ASSERT_NE(r.outputs[0], nullptr) << c.name;
    EXPECT_EQ(mexhost::rows(r.outputs[0]), c.x.m) << c.name;
    EXPECT_EQ(mexhost::cols(r.outputs[0]), c.x.n) << c.name;
    EXPECT_EQ(mexhost::values(r.outputs[0]), c.want) << c.name;
  }
}

// An x of one row and several columns is one candidate: counted as now, with a warning that
// names the likely mistake. Every other shape, and every bad call, warns nothing.
TEST(Plugin, RowVectorXWarns) {
  // Only one row with at least two columns warns. 1-by-1 is a proper single candidate, and 1-by-0
  // has no values to mistake for candidates.
  struct Case {
    std::size_t m, n;
    bool warns;
  } cases[] = {{1, 2, true},  {1, 5, true},  {1, 1, false}, {1, 0, false},
               {0, 3, false}, {2, 3, false}, {3, 1, false}};
  for (const auto &c : cases) {
    Session s;
    // Both matrices are all zeros, so the rows are identical and none dominates another. The
    // expected output is therefore 0 for every shape.
    const auto r = s.call(1, {s.matrix(c.m, c.n), s.matrix(c.m, 1)});
    ASSERT_TRUE(r.faults.empty()) << c.m << "-by-" << c.n << "\n" << fault_text(r);
    ASSERT_FALSE(r.error) << c.m << "-by-" << c.n;
    EXPECT_EQ(mexhost::values(r.outputs[0]), std::vector<double>(c.m * c.n, 0.0));
    if (!c.warns) {
      // The streamed text is evaluated only when the expectation fails, so warnings[0] is not
      // touched while the list is empty.
      EXPECT_TRUE(r.warnings.empty()) << c.m << "-by-" << c.n << ": " << r.warnings[0].id;
      continue;
    }
    ASSERT_EQ(r.warnings.size(), 1u) << c.m << "-by-" << c.n;
    EXPECT_EQ(r.warnings[0].id, "dominancecount:rowVector");
    EXPECT_NE(r.warnings[0].message.find("candidates are rows, pass column vectors"),
              std::string::npos)
        << r.warnings[0].message;
    EXPECT_NE(r.warnings[0].message.find("1-by-" + std::to_string(c.n)), std::string::npos)
        << r.warnings[0].message;
    // The warning does not stop the call: the count still runs and prints its one progress line.
    EXPECT_EQ(r.printed, "0\n");
  }
}

// The answer variable: with no output requested the result is still handed back.
TEST(Plugin, NoOutputRequestedStillAnswers) {
  Session s;
  // With nlhs at 0 the host still provides one output slot, so outputs[0] can be examined. Row 2
  // exceeds row 1 in both coordinates, which gives 0 and 1.
  const auto r = s.call(0, {s.column({1, 2}), s.column({1, 2})});
  ASSERT_TRUE(r.faults.empty()) << fault_text(r);
  ASSERT_NE(r.outputs[0], nullptr);
  EXPECT_EQ(mexhost::values(r.outputs[0]), (std::vector<double>{0, 1}));
}

TEST(Plugin, FurtherInputsAreIgnored) {
  Session s;
  // The third input is a char matrix, which would raise notRealDouble in either of the first two
  // places, so success shows that its class is not checked.
  const auto r = s.call(1, {s.column({1, 2}), s.column({1, 2}), s.other(ClassId::Char, 1, 3)});
  ASSERT_TRUE(r.faults.empty()) << fault_text(r);
  ASSERT_FALSE(r.error);
  EXPECT_EQ(mexhost::values(r.outputs[0]), (std::vector<double>{0, 1}));
}

TEST(Plugin, ProgressLinesForEveryThousandBelowM) {
  // The lines are the multiples of 1000 from 0 that are below m: 1000 rows print only 0, and 1001
  // rows add 1000. The number of columns does not repeat them, as the 2001-by-2 case shows, but an
  // x without columns prints nothing even with five rows.
  struct Case {
    std::size_t m, n;
    const char *want;
  } cases[] = {
      {0, 1, ""},
      {0, 2, ""},
      {5, 0, ""},
      {1, 1, "0\n"},
      {999, 1, "0\n"},
      {1000, 1, "0\n"},
      {1001, 1, "0\n1000\n"},
      {2001, 2, "0\n1000\n2000\n"},
      {3000, 1, "0\n1000\n2000\n"},
      {3001, 1, "0\n1000\n2000\n3000\n"},
      {12345, 1, "0\n1000\n2000\n3000\n4000\n5000\n6000\n7000\n8000\n9000\n10000\n11000\n12000\n"},
  };
  for (const auto &c : cases) {
    Session s;
    const auto r = s.call(1, {s.matrix(c.m, c.n), s.matrix(c.m, 1)});
    ASSERT_TRUE(r.faults.empty()) << c.m << "\n" << fault_text(r);
    ASSERT_FALSE(r.error) << c.m;
    EXPECT_EQ(r.printed, c.want) << c.m << "-by-" << c.n;
  }
}

TEST(Plugin, BadCallsRaiseErrors) {
  // The inputs come from a function because each case gets its own session in the loop below, and
  // that session must own the matrices. A lambda without captures converts to the plain function
  // pointer.
  struct Case {
    const char *name;
    int nlhs;
    // Builds the inputs in the session.
    std::vector<const mxArray *> (*inputs)(Session &);
    const char *id;
    const char *in_message;
  } cases[] = {
      {"no inputs", 1, [](Session &) { return std::vector<const mxArray *>{}; },
       "dominancecount:notEnoughInputs", "0 given"},
      {"one input", 1, [](Session &s) { return std::vector<const mxArray *>{s.column({1})}; },
       "dominancecount:notEnoughInputs", "1 given"},
      {"two outputs", 2,
       [](Session &s) {
         // Both inputs are valid, so the requested number of outputs is the only reason for the
         // error.
         return std::vector<const mxArray *>{s.column({1}), s.column({1})};
       },
       "dominancecount:tooManyOutputs", "2 requested"},
      {"x single", 1,
       [](Session &s) {
         // The size fits the valid y, which leaves the class of x as the only reason for the
         // error. The following cases for x are built the same way.
         return std::vector<const mxArray *>{s.other(ClassId::Single, 2, 1), s.column({1, 2})};
       },
       "dominancecount:notRealDouble", "Input 1 (x)"},
      {"x char", 1,
       [](Session &s) {
         return std::vector<const mxArray *>{s.other(ClassId::Char, 2, 1), s.column({1, 2})};
       },
       "dominancecount:notRealDouble", "Input 1 (x)"},
      {"x logical", 1,
       [](Session &s) {
         return std::vector<const mxArray *>{s.other(ClassId::Logical, 2, 1), s.column({1, 2})};
       },
       "dominancecount:notRealDouble", "Input 1 (x)"},
      {"x cell", 1,
       [](Session &s) {
         return std::vector<const mxArray *>{s.other(ClassId::Cell, 2, 1), s.column({1, 2})};
       },
       "dominancecount:notRealDouble", "Input 1 (x)"},
      {"x complex", 1,
       [](Session &s) {
         // The fourth argument of other() makes the matrix complex; the sparse case passes false
         // there and true as the fifth.
         return std::vector<const mxArray *>{s.other(ClassId::Double, 2, 1, true),
                                             s.column({1, 2})};
       },
       "dominancecount:notRealDouble", "Input 1 (x)"},
      {"x sparse", 1,
       [](Session &s) {
         return std::vector<const mxArray *>{s.other(ClassId::Double, 2, 1, false, true),
                                             s.column({1, 2})};
       },
       "dominancecount:notRealDouble", "Input 1 (x)"},
      {"y int32", 1,
       [](Session &s) {
         // x is valid from here on, so the message has to name the second input.
         return std::vector<const mxArray *>{s.column({1, 2}), s.other(ClassId::Int32, 2, 1)};
       },
       "dominancecount:notRealDouble", "Input 2 (y)"},
      {"y complex", 1,
       [](Session &s) {
         return std::vector<const mxArray *>{s.column({1, 2}),
                                             s.other(ClassId::Double, 2, 1, true)};
       },
       "dominancecount:notRealDouble", "Input 2 (y)"},
      {"y sparse", 1,
       [](Session &s) {
         return std::vector<const mxArray *>{s.column({1, 2}),
                                             s.other(ClassId::Double, 2, 1, false, true)};
       },
       "dominancecount:notRealDouble", "Input 2 (y)"},
      {"y shorter than x", 1,
       [](Session &s) {
         return std::vector<const mxArray *>{s.column({1, 2, 3}), s.column({1, 2})};
       },
       "dominancecount:tooFewValues", "2 values"},
      {"y empty", 1,
       [](Session &s) {
         // x has six values but three rows, and the message must speak of the rows, since y needs
         // one value for each of them.
         return std::vector<const mxArray *>{s.matrix(3, 2), s.matrix(0, 0)};
       },
       "dominancecount:tooFewValues", "3 rows"},
      {"more rows than a row number can hold", 1,
       [](Session &s) {
         // 2147483648 is 2^31, one more than the largest std::int32_t. The matrices have a size
         // but no storage, so the plug-in must refuse the row count before it calls mxGetPr;
         // otherwise the host notes a fault and the case fails on that.
         return std::vector<const mxArray *>{s.unbacked(2147483648u, 1),
                                             s.unbacked(2147483648u, 1)};
       },
       "dominancecount:tooManyRows", "2147483648 rows"},
  };
  for (const auto &c : cases) {
    Session s;
    const auto r = s.call(c.nlhs, c.inputs(s));
    // An error raised on purpose is not a fault, so this holds for bad calls too.
    ASSERT_TRUE(r.faults.empty()) << c.name << "\n" << fault_text(r);
    ASSERT_TRUE(r.error) << c.name;
    EXPECT_EQ(r.error->id, c.id) << c.name;
    EXPECT_NE(r.error->message.find(c.in_message), std::string::npos)
        << c.name << ": " << r.error->message;
    // Nothing may be printed before the inputs are accepted, not even the progress line for 0.
    EXPECT_EQ(r.printed, "") << c.name;
    EXPECT_TRUE(r.warnings.empty()) << c.name;
  }
}

TEST(Plugin, MatchesDefinitionOnRandomInputs) {
  // Eight values for up to 2500 rows make ties and duplicate rows frequent. pick draws an index
  // from 0 to 7, so its upper bound must follow the length of this pool.
  const double pool[] = {kNaN, -kInf, -1, -0.0, 0.0, 1, 2, kInf};
  // The fixed seed, with one generator shared by all trials, makes a failing trial number
  // repeatable with the same standard library.
  std::mt19937_64 rng(2024);
  std::uniform_int_distribution<std::size_t> size(0, 2500), pick(0, 7), width(1, 3);
  for (int trial = 0; trial < 30; ++trial) {
    const std::size_t m = size(rng), n = width(rng);
    std::vector<double> x(m * n), y(m);
    // Every column is filled, including those the plug-in should ignore, so reading a wrong column
    // would be likely to change the counts.
    for (double &v : x) v = pool[pick(rng)];
    for (double &v : y) v = pool[pick(rng)];
    std::vector<double> want(m * n, 0.0);
    // The values are column-major, so x.data() starts with the m values of the first column. The
    // reference receives m as its row count, and the further columns of want keep their zeros, as
    // the plug-in's output must.
    dominance::count_quadratic(x.data(), y.data(), static_cast<std::int32_t>(m), want.data());

    Session s;
    // With m at 0 both value lists are empty, and the matrices become 0-by-n and 0-by-1.
    const auto r = s.call(1, {s.matrix(m, n, x), s.column(y)});
    ASSERT_TRUE(r.faults.empty()) << "trial " << trial << "\n" << fault_text(r);
    ASSERT_FALSE(r.error) << "trial " << trial;
    ASSERT_EQ(mexhost::values(r.outputs[0]), want) << "trial " << trial << ", " << m << " rows";
  }
}

}  // namespace
