// The tables of scorecost, the cost formula and the main loop, on small hand-made inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cost/driver.h"
#include "cost/tables.h"
#include "reference/drivers.h"
#include "temp_file.h"

using namespace cost;

namespace {

// Tables loaded from a need text and a compex text.
CostData load(const std::string &need, const std::string &compex, int32_t nhalf) {
  // The two temporary files live until load returns, which is long enough because the tables are
  // filled here and data is returned by value.
  CostData data;
  TempFile needfp(need), compexfp(compex);
  readneed(needfp.fp, &data);
  // The order matters: readcompex already sums the needs of each category by tree, so both the
  // need values and nhalf have to be in place before it runs. Set later, nhalf would leave the
  // sums split at the old boundary.
  data.nhalf = nhalf;
  readcompex(compexfp.fp, &data);
  return data;
}

// Items are numbered from 1 and need[0] is a filler entry, so the values of the file start at
// index 1. The vector must hold at least that filler, even after an empty file.
std::vector<double> needvalues(const CostData &data) {
  return std::vector<double>(data.need.begin() + 1, data.need.end());
}

std::vector<std::vector<int32_t>> categories(const CostData &data) {
  std::vector<std::vector<int32_t>> out;
  // Category numbers also start at 1, hence the inclusive upper bound.
  for (long c = 1; c <= data.ncategories(); ++c) {
    auto m = data.members(c);
    out.emplace_back(m.begin(), m.end());
    // Cross-checks the two ways of asking for a size. It has to be an EXPECT, as gtest's ASSERT
    // macros return without a value and do not compile in a function that returns one.
    EXPECT_EQ(data.nmembers(c), static_cast<int32_t>(m.size()));
  }
  return out;
}

TEST(Cost, HandComputedPartitions) {
  // Each member adds need * log2(sum / need), where sum is the need of its category's members in
  // the same tree; items up to nhalf are in the first tree, the others in the second. Two needs of
  // 0.25 together have sum 0.5, so each gives 0.25 * log2(2) = 0.25 and the total is 0.5. Split by
  // nhalf 1, each is its whole sum, log2(1) is 0 and so is the cost. With 0.25, 0.5 and -0.25 the
  // sum is 0.5: the first gives 0.25, the second 0.
  struct Case {
    const char *what;
    const char *need;
    const char *compex;
    int32_t nhalf;
    std::vector<int64_t> partition;
    double want;
  } cases[] = {
      {"empty partition", "0.5 0.5", "1 2\n", 0, {}, 0.0},
      {"one member of positive need", "0.3", "1\n", 0, {1}, 0.0},
      {"two members of 0.25 in one tree", "0.25 0.25", "1 2\n", 0, {1}, 0.5},
      {"the same two, nhalf 1 splits them", "0.25 0.25", "1 2\n", 1, {1}, 0.0},
      {"nhalf beyond the items: all in the first tree", "0.25 0.25", "1 2\n", 9, {1}, 0.5},
      {"negative nhalf: all in the second tree", "0.25 0.25", "1 2\n", -3, {1}, 0.5},
      {"ties: four equal needs cost 2 bits each", "0.25 0.25 0.25 0.25", "1 2 3 4\n", 0, {1}, 2.0},
      {"zero need contributes nothing", "0.25 0.25 0", "1 2 3\n", 0, {1}, 0.5},
      {"negative need adds only to the sum", "0.25 0.5 -0.25", "1 2 3\n", 0, {1}, 0.25},
      {"tokens 3 0 5 make members 3 and 5", "0.1 0.1 0.2 0.1 0.2", "3 0 5\n", 0, {1}, 0.4},
      {"empty compex line costs 0", "0.5 0.5", "1 2\n\n", 0, {2}, 0.0},
      {"an item listed twice counts twice", "0.25", "1 1\n", 0, {1}, 0.5},
      {"a category given twice counts twice", "0.25 0.25", "1 2\n", 0, {1, 1}, 1.0},
      {"both trees",
       "0.1 0.3 0.2 0.2",
       "1 2 3 4\n",
       2,
       {1},
       0.1 * 2 + 0.3 * std::log2(4.0 / 3.0) + 0.2 + 0.2},
      {"several categories add up",
       "0.25 0.25 0.125 0.125 0.25",
       "1 2\n3 4 5\n5\n",
       0,
       {1, 2, 3},
       0.5 + (0.125 * 2 + 0.125 * 2 + 0.25 * 1)},
      {"category numbers without a compex line count as empty",
       "0.25 0.25",
       "1 2\n",
       0,
       {0, -1, 2, 7, 1},
       0.5},
      {"an item without need value counts with need 0", "0.25 0.25", "1 2 3 -4\n", 0, {1}, 0.5},
  };
  for (const auto &c : cases) {
    // Several of these need texts do not sum to 1, so readneed warns on standard error; the
    // warnings play no part in the comparison.
    CostData data = load(c.need, c.compex, c.nhalf);
    EXPECT_DOUBLE_EQ(scorepartitioncost(c.partition, data), c.want) << c.what;
  }
}

TEST(Cost, SumsFollowTheTrees) {
  // With nhalf 2, items 1 and 2 give the first tree 0.1 + 0.3 = 0.4. Items 3, 4, 5 and 5 give the
  // second 0.2 + 0.2 + 0.05 + 0.05 = 0.5, the repeated item counting each time. The line holding
  // just 0 has no members but still takes category number 2.
  CostData data = load("0.1 0.3 0.2 0.2 0.05", "1 2 3 4 5 5\n0\n", 2);
  ASSERT_EQ(data.ncategories(), 2);
  EXPECT_DOUBLE_EQ(data.needsum[1][0], 0.4);
  EXPECT_DOUBLE_EQ(data.needsum[1][1], 0.5);
  EXPECT_EQ(data.needsum[2][0], 0.0);
  EXPECT_EQ(data.needsum[2][1], 0.0);
}

TEST(NeedFile, ReadAsFormattedInputReadsReals) {
  const double inf = HUGE_VAL;
  // Reading ends at the first text that is no number, but a number directly in front of such text
  // is kept: "0.5abc" gives 0.5. Numbers need no space between them, so "1.5.3" is 1.5 and then
  // .3. Hexadecimal reals count too: 0x1p-2 is 1 * 2^-2 = 0.25.
  struct Case {
    const char *text;
    std::vector<double> want;
  } cases[] = {
      {"", {}},
      {"0.5\n0.25\n", {0.5, 0.25}},
      {" \t\n\v\f\r0.5\t\t0.25\r\n", {0.5, 0.25}},
      {"+0.5 -0.25", {0.5, -0.25}},
      {"1e-2 2.5E+1 3E0", {0.01, 25.0, 3.0}},
      {".5 5. 7", {0.5, 5.0, 7.0}},
      {"0x1p-2 0X.8P1", {0.25, 1.0}},
      {"inf -INF infinity", {inf, -inf, inf}},
      {"0.5 abc 0.25", {0.5}},
      {"0.5abc 0.25", {0.5}},
      {"1.5.3 7", {1.5, 0.3, 7.0}},
      {"-.5e+1", {-5.0}},
      {"1e5x 2", {1e5}},
      {"-inf1", {-inf, 1.0}},
      {"+-1 2", {}},
      {"0.5,0.25", {0.5}},
      {"0.5 0.25 #comment 0.125", {0.5, 0.25}},
      {"x 0.5", {}},
  };
  for (const auto &c : cases) {
    CostData data;
    TempFile fp(c.text);
    readneed(fp.fp, &data);
    EXPECT_EQ(needvalues(data), c.want) << '"' << c.text << '"';
    // The filler entry is there and 0 even when the text gives no value.
    EXPECT_EQ(data.need[0], 0.0);
  }
}

TEST(NeedFile, NotANumberIsAValue) {
  CostData data;
  TempFile fp("nan 0.5 NAN");
  readneed(fp.fp, &data);
  // The filler and three values. An ASSERT, because the lines below index up to 3.
  ASSERT_EQ(data.need.size(), 4u);
  // NaN compares unequal even to itself, so needvalues against an expected vector would fail here.
  EXPECT_TRUE(std::isnan(data.need[1]));
  EXPECT_EQ(data.need[2], 0.5);
  EXPECT_TRUE(std::isnan(data.need[3]));
}

TEST(NeedFile, MoreThanSeventyNineValues) {
  std::string text;
  // Item k gets need k/1000, which ties each expected sum below to its item numbers.
  for (int k = 1; k <= 200; ++k) text += std::to_string(k) + "e-3\n";
  CostData data = load(text, "1 2\n150 200 199\n", 100);
  ASSERT_EQ(data.need.size(), 201u);
  EXPECT_DOUBLE_EQ(data.need[200], 0.2);
  // Items 150, 200 and 199 all lie beyond nhalf 100, so the second tree holds the whole sum.
  EXPECT_DOUBLE_EQ(data.needsum[2][1], 0.15 + 0.2 + 0.199);
}

TEST(CompexFile, LinesAreCategories) {
  // A token counts by its leading number, and one that comes to 0 leaves no member: "2x y 4" gives
  // 2 and 4. A line without members is still a category, so "\n" gives one and an empty text none.
  // The last line needs no newline.
  struct Case {
    const char *text;
    std::vector<std::vector<int32_t>> want;
  } cases[] = {
      {"", {}},
      {"\n", {{}}},
      {"1 2\n3\n", {{1, 2}, {3}}},
      {"1 2\n3", {{1, 2}, {3}}},
      {"3 0 5\n", {{3, 5}}},
      {"  2   4  \n", {{2, 4}}},
      {"1\t2 3\n", {{1, 2, 3}}},
      {"1\t2\r\n3\v4\f5\r\n", {{1, 2}, {3, 4, 5}}},
      {"\t\n", {{}}},
      {"2x y 4\n", {{2, 4}}},
      {"1 1 1\n\n\n2\n", {{1, 1, 1}, {}, {}, {2}}},
  };
  for (const auto &c : cases) {
    // Five need values cover the items used in the cases; an item beyond them would be stored as 0
    // and spoil the comparison.
    CostData data = load("0.1 0.1 0.1 0.1 0.1", c.text, 0);
    EXPECT_EQ(categories(data), c.want) << '"' << c.text << '"';
  }
}

TEST(CompexFile, ItemsWithoutNeedAreReportedAndKeptAsZero) {
  testing::internal::CaptureStderr();
  // The needs sum to 1, so that readneed adds no warning of its own to the captured text.
  CostData data = load("0.5 0.5", "1 2\n3 -1 2\n9999999999999\n", 1);
  std::string err = testing::internal::GetCapturedStderr();
  // Unlike a 0 written in the file, which is dropped, an item without a need value keeps its place
  // as member 0 and counts in the category's size.
  EXPECT_EQ(categories(data), (std::vector<std::vector<int32_t>>{{1, 2}, {0, 0, 2}, {0}}));
  EXPECT_EQ(err,
            "compexfile line 2: item 3 has no need value; counted with need 0 (1 occurrence)\n"
            "compexfile line 2: item -1 has no need value; counted with need 0 (1 occurrence)\n"
            "compexfile line 3: item 9999999999999 has no need value; counted with need 0 (1 "
            "occurrence)\n");
  EXPECT_DOUBLE_EQ(data.needsum[2][1], 0.5);
  EXPECT_EQ(data.needsum[2][0], 0.0);
}

TEST(CompexFile, ALongLineIsOneCategory) {
  std::string line;
  // 80000 characters on one line: reading it in pieces of a fixed size must not turn it into
  // several categories.
  for (int i = 0; i < 40000; ++i) line += "1 ";
  testing::internal::CaptureStderr();
  CostData data = load("1", line + "\n1\n", 0);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(data.ncategories(), 2);
  EXPECT_EQ(data.nmembers(1), 40000);
  EXPECT_EQ(data.nmembers(2), 1);
  EXPECT_EQ(err, "");
}

// What reading a need file of the given text writes on standard error.
std::string need_messages(const std::string &text) {
  CostData data;
  TempFile fp(text);
  testing::internal::CaptureStderr();
  readneed(fp.fp, &data);
  return testing::internal::GetCapturedStderr();
}

TEST(NeedFile, ValuesAboveOneAreReportedOnce) {
  struct Case {
    const char *text;
    const char *err;
  } cases[] = {
      {"0.5 1 0.25\n", "needfile: the 3 need values sum to 1.75, not 1\n"},
      {"0.5\n3 0.2\n12 4\n",
       "needfile line 2: 3 need values above 1, the first 3; need values "
       "are probabilities\nneedfile: the 5 need values sum to 19.7, not 1\n"},
      {"0.5 1.5\n",
       "needfile line 1: 1 need value above 1: 1.5; need values are probabilities\n"
       "needfile: the 2 need values sum to 2, not 1\n"},
      {"2 x\n",
       "needfile line 1: \"x\" is not a number; the reading stops there and the rest of "
       "the file is ignored\nneedfile line 1: 1 need value above 1: 2; need values are "
       "probabilities\nneedfile: the 1 need value sums to 2, not 1\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(need_messages(c.text), c.err) << c.text;
}

// Need values are probabilities: a sum other than 1 (beyond rounding) is warned about once, after
// the values are read; a file without a single value is named.
TEST(NeedFile, ASumOtherThanOneIsReportedOnce) {
  std::string tenths;
  for (int i = 0; i < 10; ++i) tenths += "0.1 ";
  // The cases enclose the tolerance: 0.9999995 is off by 5e-7 and passes, 0.999998 is off by 2e-6
  // and is reported. Without any value, the message about missing numbers takes the place of the
  // one on the sum.
  struct Case {
    std::string text;
    const char *err;
  } cases[] = {
      {"0.25 0.25\n0.5\n", ""},
      {tenths, ""},  // 0.1 ten times is not exactly 1 in binary
      {"0.5 0.4999995\n", ""},
      {"0.5 0.499998\n", "needfile: the 2 need values sum to 0.999998, not 1\n"},
      {"0.25 0.25\n", "needfile: the 2 need values sum to 0.5, not 1\n"},
      {"0.5 0.25 x 0.25\n",
       "needfile line 1: \"x\" is not a number; the reading stops there and the rest of the file "
       "is ignored\nneedfile: the 2 need values sum to 0.75, not 1\n"},
      {"", "needfile: the file holds no numbers\n"},
      {"x 1\n",
       "needfile line 1: \"x\" is not a number; the reading stops there and the rest of the file "
       "is ignored\nneedfile: the file holds no numbers\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(need_messages(c.text), c.err) << c.text;
}

TEST(CompexFile, BeyondTheOldCapacity) {
  std::string text;
  for (int c = 1; c <= 200000; ++c) text += std::to_string(c % 3 + 1) + " 3\n";
  CostData data = load("0.25 0.25 0.5", text, 0);
  ASSERT_EQ(data.ncategories(), 200000);
  // Category 200000 holds items 3 and 3.
  std::vector<int64_t> partition{199999, 200000};
  // Category 199999 holds items 2 and 3, as 199999 % 3 + 1 is 2: their sum 0.75 gives 0.25 *
  // log2(3) + 0.5 * log2(1.5). In category 200000 the two 3s sum to 1, and each gives 0.5 *
  // log2(2).
  EXPECT_DOUBLE_EQ(scorepartitioncost(partition, data),
                   0.25 * std::log2(3.0) + 0.5 * std::log2(1.5) + 1.0);
}

// Runs the main loop over a partition text with fixed tables.
struct Outcome {
  std::string out, err;
  bool written;
};

Outcome score(const std::string &partitions) {
  // Costs: category 1 0.5, 2 0.5, 3 1.0, 4 0, 5 1.5.
  CostData data = load("0.25 0.25 0.25 0.25 0.5", "1 2\n3 4\n1 2 3 4\n5\n3 4 5\n", 2);
  TempFile partfp(partitions), outfp;
  // Capturing starts after load: the needs there sum to 1.5, and readneed's warning about it would
  // otherwise end up in err.
  testing::internal::CaptureStderr();
  bool written = reference::scorepartitionfile(partfp.fp, "partitions.txt", outfp.fp, data);
  std::string err = testing::internal::GetCapturedStderr();
  return {outfp.contents(), err, written};
}

TEST(Driver, OneResultLinePerPartitionLine) {
  // Continues a message that breaks off after the quoted A, hence the closing quote at its start.
  const std::string a_line = "\" ends the partitions; the lines after it are not read\n";
  const std::string summary =
      "partfile partitions.txt: 1 of 1 lines refused (scored nan); see "
      "the messages above\n";
  // A line whose first character after blanks is A ends the partitions, with a message only if
  // something other than blanks follows it. An A further on in a line is a bad token, and the
  // whole line scores nan. An empty line is a partition of cost 0, and zeros add nothing: "0 3 0
  // 5" is 1.0 + 1.5.
  struct Case {
    std::string partitions, out, err;
  } cases[] = {
      {"", "", ""},
      {"A\n", "", ""},
      {"A\n1\n", "", "partfile partitions.txt line 1: a line beginning with \"A" + a_line},
      {"   Abc 1\n1\n", "", "partfile partitions.txt line 1: a line beginning with \"A" + a_line},
      {"1\n2\nA\n3\n", "0.500000\n0.500000\n",
       "partfile partitions.txt line 3: a line beginning with \"A" + a_line},
      {"1\n2\n\tA\n \n", "0.500000\n0.500000\n", ""},
      {"1 A\n", "nan\n",
       "partfile partitions.txt line 1: 'A' is not a whole number; scored nan\n" + summary},
      {"\n", "0.000000\n", ""},
      {"     \n", "0.000000\n", ""},
      {"x y\n", "nan\n",
       "partfile partitions.txt line 1: 'x' is not a whole number; scored nan\n" + summary},
      {"0 3 0 5\n", "2.500000\n", ""},
      {"3 3\n", "2.000000\n", ""},
      {"1 2 4\n3", "1.000000\n1.000000\n", ""},
      {"1\t2\n", "1.000000\n", ""},
      {"1\r\n", "0.500000\n", ""},
  };
  for (const auto &c : cases) {
    Outcome r = score(c.partitions);
    EXPECT_EQ(r.out, c.out) << '"' << c.partitions << '"';
    EXPECT_EQ(r.err, c.err) << '"' << c.partitions << '"';
    // Refused lines and an early end do not change the return value, which stays true in all these
    // cases.
    EXPECT_TRUE(r.written);
  }
}

}  // namespace
